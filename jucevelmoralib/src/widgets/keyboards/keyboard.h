#pragma once

// The image keyboard: one parameter-bound key per note, each drawn from a key-up and a key-down
// picture of a key image folder ("info.txt" plus key_<up|down>_<note>_bounds_<x>_<x2>.<ext>).
// Playing a key with the mouse writes a velocity into the key's parameter; a key looks pressed
// whenever its parameter is above 0, whoever set it.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

// Shared by the keyboards: the velocity of a click at height y in a key.
class IKeyboard
{
public:
    virtual ~IKeyboard() = default;
    // r = y / height (2 y / height for a black key unless plainRatio); 127 r truncated, kept
    // within 1..127 (a ratio that is not a number plays 1).
    virtual int GetVelocityFromPosition(bool isBlackKey, bool plainRatio, int y, int height);

    static bool IsBlackNote(int note);
    // 127 r truncated, kept within 1..127.
    static int VelocityFromRatio(double ratio);
    // The normalised parameter value that carries a velocity 0..127: velocity / 127.
    static float VelocityToValue(int velocity);
};

// One key: a parameter-bound toggle whose state only its parameter sets (pressed while the value
// is above 0); it never toggles itself on a click.
class KeyboardKey : public SmartComponent, public IViewControlled
{
public:
    KeyboardKey(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t paramId, int note);

    int GetNote() const { return mNote; }
    bool GetState() const { return mState; }
    // Writes velocity / 127 into the key's parameter inside a gesture.
    void SendVelocity(int velocity);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void Paint(juce::Graphics& graphics) override;
    // With alpha hit testing (the default), only the opaque pixels of the shown image are the key.
    bool hitTest(int x, int y) override;

private:
    int mNote;
    bool mState = false;
};

class Keyboard : public SmartComponent, public DirovirarizOV::ISmartComponentListener, public IKeyboard
{
public:
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    struct KeyRecord
    {
        std::string mDownPath;
        int mDownX = 0;
        std::string mUpPath;
        int mUpX = 0;
        KeyboardKey* mKey = nullptr; // owned by the keyboard's children
        int mPressedX = 0, mReleasedX = 0;
        int mPressedW = 0, mPressedH = 0;
        int mReleasedW = 0, mReleasedH = 0;
    };

    // Builds a "keyboard" element.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name, UIBuilderContext& context);

    Keyboard(const std::string& name, const std::string& folder, std::uint32_t firstParamId, int midiFirst, int nbKeys,
             float scaleKeysPosX, IParameterControllerGenerator* generator, bool transparency, bool adjustSpacing);
    ~Keyboard() override;

    // The records of the image files of a folder for the notes [midiFirst, midiFirst + nbKeys).
    void ReadKeyImageFolder(const std::string& folder, int nbKeys, int midiFirst);
    // Creates the keys (again, when called a second time) and lays them out.
    void BuildKeys();
    void LayoutKeys();
    void ApplyKeyBounds(int note, bool pressed);
    void NoteOnMouse(int note, int velocity);
    void NoteOffMouse();

    // The end-of-build hook: the keys are built once the whole description exists.
    void InitAsynchronouslyAtTheEnd() override;
    void resizedChildren() override;

    // ---- the keys' listener ----
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentStateChanged(SmartComponent* component) override;

    const std::map<int, KeyRecord>& GetRecords() const { return mRecords; }
    KeyboardKey* GetKey(int note) const;
    int GetCurrentKey() const { return mCurrentKey; }
    int GetXOrigin() const { return mXOrigin; }
    const std::string& GetFolder() const { return mFolder; }

private:
    void LoadKeysImages();

    IParameterControllerGenerator* mGenerator; // not owned
    std::map<int, KeyRecord> mRecords;
    int mCurrentKey = -1;
    std::uint32_t mFirstParamId;
    int mMidiFirst;
    int mXOrigin = 0;
    bool mTransparency;
    bool mAdjustSpacing;
    float mScaleKeysPosX;
    std::string mFolder;
};

} // namespace Velmora::JuceVelmoraLib
