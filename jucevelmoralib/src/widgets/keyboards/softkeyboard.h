#pragma once

// The drawn keyboard: one component that lays out its white and black keys from its own size
// and four key images, binds key i to parameter first + i, writes a velocity when a key is
// played with the mouse and shows a key pressed while its parameter is above 0. Keys below the
// first active note are darkened and cannot be played.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/keyboards/keyboard.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class SoftKeyboard : public SmartComponent, public IViewControlled, public IKeyboard
{
public:
    using UIBuilderContext = DirovirarizOV::UIBuilderContext;

    struct KeySpan
    {
        int mLeft = 0;
        int mRight = 0;
    };

    // Builds a "soft-keyboard" element.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name, UIBuilderContext& context);
    // The attribute as a decimal number in the 32-bit range; a missing one is a description error.
    static int ReadIntAttribute(const XmlNode* node, const char* name);

    SoftKeyboard(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t firstParamId,
                 int nbKeys, int firstMidiNote, int firstActiveMidiNote, int whiteMargin);

    juce::Image GetKeyImage(int index);
    void LayoutKeys();
    // The key under a point: black keys first, then white keys; -1 for none. Keys that the
    // layout could not place (a black key at an end of the range) are never hit.
    int KeyAt(int x, int y) const;

    int GetVelocityFromPosition(bool isBlackKey, bool plainRatio, int y, int height) override;

    void Paint(juce::Graphics& graphics) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;

    int GetNbKeys() const { return static_cast<int>(mSpans.size()); }
    int GetWhiteCount() const { return mWhiteCount; }
    int GetBlackCount() const { return mBlackCount; }
    int GetBlackKeyHeight() const { return mBlackKeyHeight; }
    int GetHeldKey() const { return mHeldKey; }
    const KeySpan& GetSpan(int index) const { return mSpans[static_cast<std::size_t>(index)]; }
    bool IsPressed(int index) const { return mPressed[static_cast<std::size_t>(index)]; }
    bool IsBlackKey(int index) const { return IsBlackNote(mFirstMidiNote + index); }
    bool IsInactive(int index) const;

private:
    // A key picture made at the size it is drawn, once per picture and size.
    struct ScaledKey
    {
        juce::Image mSource;
        int mWidth = 0;
        int mHeight = 0;
        juce::Image mImage;
    };

    bool IsPlaced(int index) const;
    void SetKeyValue(int index, float value);
    // Draws a key picture into the span: from its scaled copy where the context draws pixel for
    // pixel (JUCE resamples a picture at every scaled draw, and a keyboard draws dozens of keys
    // from four pictures), else scaled as it is drawn.
    void DrawKey(juce::Graphics& graphics, const juce::Image& image, int x, int width, int height);

    float mWidthScale = 1.0f;
    int mLoadingWidth = 0;
    std::vector<std::uint32_t> mParamIds;
    int mFirstMidiNote;
    int mFirstActiveMidiNote;
    int mWhiteMargin;
    int mWhiteCount = 0;
    int mBlackCount = 0;
    std::vector<bool> mPressed;
    std::vector<KeySpan> mSpans;
    int mBlackKeyHeight = 0;
    int mHeldKey = -1;
    std::vector<ScaledKey> mScaledKeys;
};

} // namespace Velmora::JuceVelmoraLib
