#pragma once

// A playable keyboard drawn entirely from pictures, for keyboards seen in perspective where a
// key's look depends on its neighbours. The image folder ("info.txt" plus one sub-folder
// key_<note> per key) holds up to eight pictures per key, files pos_<N>_x_<X> (upper part,
// drawn at x = X) and lower_pos_<N>_x_<X> (lower part of a white key). Pressing a key writes
// velocity / 127 into its parameter, releasing writes 0; dragging moves the note.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class EightPositionsKeyboardKey;

class EightPositionsKeyboard : public SmartComponent, public DirovirarizOV::ISmartComponentListener, public IKeyboard
{
public:
    static constexpr int kPositions = 8;

    struct KeyInfos
    {
        std::array<std::string, kPositions> lowerPaths;
        std::array<std::string, kPositions> upperPaths;
        std::array<int, kPositions> xStart{};
        std::array<int, kPositions> width{};
        std::array<int, kPositions> lowerHeight{};
        std::array<int, kPositions> upperHeight{};
        EightPositionsKeyboardKey* lowerKey = nullptr; // owned by the transformed child
        EightPositionsKeyboardKey* upperKey = nullptr;
    };

    // Scans the image folder; a folder without exactly nbKeys notes from midiFirst on throws.
    EightPositionsKeyboard(const std::string& name, const std::string& imageFolder, std::int32_t firstParamId,
                           int midiFirst, int nbKeys, IParameterControllerGenerator* generator, float positionScale,
                           bool transparency);
    ~EightPositionsKeyboard() override;

    // Factory of "eight-positions-keyboard".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The keys map from the key folders of a folder, in name order, for notes first .. first + count - 1.
    void FillMapKeysInfos(const std::string& folder, int first, int count);
    void NoteOnMouse(int inKeyNum, int velocity);
    void NoteOffMouse();
    // The widget-pixel height that counts as a black key's full velocity range.
    void SetBlackKeyHeight(int height);
    void CreateKeys();
    void LayoutKey(int note);
    void Relayout();

    // With a black-key ratio r: trunc(clamp(y / height / r, 1/127, 1) x 127) for black keys,
    // without r for white keys or with plainRatio.
    int GetVelocityFromPosition(bool isBlackKey, bool plainRatio, int y, int height) override;

    void UpdateAfterChildrenLoading() override;
    void InitAsynchronouslyAtTheEnd() override;
    void resizedChildren() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentStateChanged(SmartComponent* component) override;

    const std::map<int, KeyInfos>& GetKeys() const { return mKeys; }
    int GetCurrentKey() const { return mCurrentKey; }
    int GetKeyExtent() const { return mKeyExtent; }
    float GetFittedScale() const { return mFittedScale; }
    float GetBlackKeyRatio() const { return mBlackKeyRatio; }
    bool IsBlackKeyRatioKnown() const { return mBlackKeyRatioKnown; }
    SmartComponent* GetTransformedChild() const { return mTransformed.get(); }
    const std::string& GetScannedFolder() const { return mScannedFolder; }
    static bool IsWhite(int note);

private:
    void MeasureBlackKeyRatio(const EightPositionsKeyboardKey& key);
    int VelocityOf(bool black, double ratio) const;
    void SetNeighbourBit(int neighbour, bool blackBelow, bool down);
    void BringToFront(int note, bool upper);

    IParameterControllerGenerator* mGenerator;
    std::map<int, KeyInfos> mKeys;
    int mCurrentKey = -1;
    std::int32_t mFirstParamId;
    int mFirstMidiNote;
    bool mTransparency;
    float mFittedScale = 1.0f;
    float mPositionScale;
    int mKeyExtent = 0;
    std::unique_ptr<SmartComponent> mTransformed; // JUCE child of the widget, parent of the keys
    int mLastDragX = 0;
    int mLastDragY = 0;
    float mBlackKeyRatio = 1.0f;
    bool mBlackKeyRatioKnown = false;
    int mBlackKeyHeight = 0;
    std::string mScannedFolder;
    std::vector<std::unique_ptr<EightPositionsKeyboardKey>> mOwnedKeys; // JUCE children of mTransformed
};

} // namespace Velmora::JuceVelmoraLib
