#pragma once

// A piano keyboard of consecutive MIDI keys. As a range selector it shows and edits an active
// zone (first and last key) and a root key with the mouse; as a playable keyboard it presses one
// key at a time and shows the keys the engine reports pressed, one parameter per key.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolledwithparamlist.h"
#include "jucevelmoralib/src/dirovirarizov/parameteredit.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

namespace DirovirarizOV {
struct UIBuilderContext;
}

struct KeyboardSelectorAttributes
{
    std::uint8_t keyCount = 0;
    std::uint8_t firstKey = 0;
    float blackHeight = 0.5f;
    float blackWidth = 0.7f;
    bool fillBlack = true;
    bool blackContour = true;
    juce::Colour whiteInactive, whiteActive, blackInactive, blackActive;
    juce::Colour whitePressedActive, whitePressedInactive, blackPressedActive, blackPressedInactive;
    juce::Colour rootInactive, rootActive;
    bool playable = false;
    bool hideWhenAllInZone = false;
};

class KeyboardSelector : public SmartComponent, public DirovirarizOV::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kFirstNote,
        kLastNote,
        kRootNote,
        kNotePressed,
        kRoleCount
    };
    enum Target
    {
        kZoneStart = 0,
        kZoneEnd = 1,
        kRoot = 2,
        kZoneMove = 3
    };
    static constexpr std::uint8_t kNoKey = 255;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // Throws CException for a key range or colour the keyboard cannot show.
    static KeyboardSelectorAttributes ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context,
                                                     const std::string& name);

    KeyboardSelector(const std::string& name, IParameterControllerGenerator* generator,
                     DirovirarizOV::ParamListAttributes parameters, const KeyboardSelectorAttributes& attributes);
    ~KeyboardSelector() override;

    // Number of white keys among count keys from start (8-bit key arithmetic).
    static std::uint8_t CountWhiteKeys(std::uint8_t start, std::uint8_t count);
    static bool IsWhite(int key);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;

    // Keys are clamped to 0..127; each written note is one edit gesture.
    void SetActiveZone(int first, int last);
    // The key under x; past the last key F + n (127 when that is 128).
    int KeyAtX(float x) const;
    // Cut the keys first..last outside (or inside) the zone, less the black keys of the other
    // side, out of the clip region.
    void ExcludeOutOfZoneKeys(juce::Graphics& g, int first, int last) const;
    void ExcludeInZoneKeys(juce::Graphics& g, int first, int last) const;

    int GetZoneFirst() const { return mZoneFirst; }
    int GetZoneLast() const { return mZoneLast; }
    int GetRoot() const { return mRoot; }
    Target GetTarget() const { return mTarget; }
    int GetHeldKey() const { return mHeldKey; }
    bool IsPressed(int key) const { return key >= 0 && key < 128 && mPressed[static_cast<std::size_t>(key)]; }
    juce::Rectangle<int> GetKeyBounds(int key) const { return mKeys[static_cast<std::size_t>(key & 127)]; }
    juce::Rectangle<int> GetRootMarker() const { return mRootMarker; }

private:
    IParameterController* RoleController(std::size_t role);
    IParameterController* KeyController(int key);
    static int KeyOfValue(float value);
    bool InZone(int key) const { return mZoneFirst <= key && key <= mZoneLast; }
    int LastKey() const { return mAttributes.firstKey + mAttributes.keyCount - 1; }
    void LayOutKeys();
    void UpdateRootMarker();
    void HandleZoneMouse(const juce::MouseEvent& event, bool dragging);
    void HandlePlayableMouse(const juce::MouseEvent& event);
    void ReleaseHeldKey();
    void SetRoleNote(std::size_t role, int key, bool dragging);
    // The other end of a zone whose ends crossed, written to follow the moved one.
    void DragAlong(IParameterController& controller, float value);
    void ExcludeKeys(juce::Graphics& g, int first, int last, bool inZone) const;
    void PaintRootMarker(juce::Graphics& g);
    void PaintBlackKeys(juce::Graphics& g);
    void PaintBlackKey(juce::Graphics& g, int key, bool inZone);
    void PaintZoneEdgeFrame(juce::Graphics& g, int key, bool activeSide, bool left);
    void PaintWhiteKeys(juce::Graphics& g);

    KeyboardSelectorAttributes mAttributes;
    std::uint8_t mZoneFirst = 0;
    std::uint8_t mZoneLast = 127;
    std::uint8_t mRoot = kNoKey;
    std::uint8_t mWhiteCount = 0;
    Target mTarget = kZoneStart;
    bool mZoneMoving = false;
    bool mSettingZone = false;
    std::uint8_t mMoveOrigin = 0;
    std::bitset<128> mPressed;
    std::uint8_t mHeldKey = kNoKey;
    juce::MouseCursor mRootCursor; // the dragging hand over the root marker
    std::array<juce::Rectangle<int>, 128> mKeys{};
    juce::Rectangle<int> mRootMarker;
    std::uint32_t mNotePressedId = 0;

    DirovirarizOV::SignalIntInt mZoneSignal;
    DirovirarizOV::SignalInt mRootSignal;
    GestureEdits mEdits; // of the notes and keys a press and its drag write
};

} // namespace Velmora::JuceVelmoraLib
