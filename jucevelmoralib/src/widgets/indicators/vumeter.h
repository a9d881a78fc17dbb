#pragma once

// A level meter bound to one parameter whose normalised value is a linear amplitude: the
// amplitude is mapped onto a dB-shaped scale and drawn as a bar (part of an image, a frame of
// an image strip or a filled rectangle), with an optional falling maximum or a peak marker.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class VuMeter : public SmartComponent, public IViewControlled, public juce::Timer
{
public:
    struct Settings
    {
        bool vertical = true;
        bool goBackToZero = true;
        int timeToZeroMs = 400;
        bool showPeak = false;
        int peakCursorSize = 3;
        int timeShowPeakMs = 400;
        std::string fgImage;
        int imageNb = 0;
        std::string peakImage; // empty: derived from the foreground image
        int peakImageOverlap = 0;
    };
    struct PeakSegment
    {
        juce::Image image;
        float position = 0.0f;
        float size = 0.0f;
    };

    static constexpr int kTimerMs = 40;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The element's settings; throws on exclusive ballistics.
    static Settings ReadSettings(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

    // Amplitude to display scale: 0 at -70 dB and below, 1 at 0 dB, linear in dB between anchors.
    static float MapAmplitude(float amplitude);
    // Index of the strip frame showing a level, for a frame count.
    static int FrameIndex(int imageCount, float level);

    VuMeter(const std::string& name, const Settings& settings, IParameterControllerGenerator* generator,
            std::uint32_t paramId);
    ~VuMeter() override;

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback() override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void Paint(juce::Graphics& graphics) override;

    // One step of the ballistics (timer tick or parameter change).
    void Update();

    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }
    int GetCounter() const { return mCounter; }
    int GetLevelFrame() const { return mLevelFrame; }
    int GetPeakFrame() const { return mPeakFrame; }
    int GetImageCount() const { return mImageCount; }
    const std::vector<PeakSegment>& GetPeakSegments() const { return mPeakSegments; }
    const std::string& GetPeakImagePath() const { return mPeakPath; }
    int GetRepaintRequests() const { return mRepaintRequests; }

private:
    void LoadImages(const Settings& settings);
    void RequestRepaint();
    float CurrentMappedValue();
    void DrawImagePart(juce::Graphics& graphics, const juce::Image& image, juce::Rectangle<int> area);

    bool mVertical = true;
    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    float mStep = 0.0f;
    bool mGoBackToZero = true;
    int mFallFrames = 10;
    int mCounter = 0;
    bool mShowPeak = false;
    int mPeakCursorSize = 3;
    int mHoldFrames = 10;
    int mImageCount = 0;
    int mLevelFrame = 1;
    float mPeakCursorFraction = 0.1f;
    std::vector<PeakSegment> mPeakSegments;
    int mPeakFrame = -1;
    std::string mPeakPath;
    bool mPeakIsStrip = false;
    int mRepaintRequests = 0;
};

} // namespace Velmora::JuceVelmoraLib
