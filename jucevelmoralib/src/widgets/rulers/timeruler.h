#pragma once

// A horizontal time axis seen through a narrower window: its width is the visible width times
// the zoom and its x position (visible width - width .. 0) is the scroll. Dragging in the top
// strip sideways scrolls, vertically zooms around the grabbed point; a double click can reset
// the zoom. Every change is published as "ZoomChanged" (visible fraction, start fraction).

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <memory>
#include <string>

namespace Velmora::JuceVelmoraLib {

class TimeRuler : public SmartComponent
{
public:
    // Tick and label spacing in time units.
    struct Steps
    {
        float tick = 1.0f;
        float label = 1.0f;
        bool labelEveryTick = false;
    };

    TimeRuler(const std::string& name, float maxTime, int rulerHeight, float defaultZoom);
    ~TimeRuler() override;

    // Factory of "timeruler".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    // The time at the right end; with a min time interval the max zoom follows it.
    void SetMaxTime(float maxTime);
    // Multiplies the zoom (kept within 1 .. max zoom), the grabbed point staying in place.
    void SetZoom(float factor);
    void Pan(int dx);
    // The shift that brings a ruler position into the window with margin pixels to spare,
    // limited so that the ruler never leaves the window.
    int ClampScrollOffset(int position, int margin) const;
    void EmitZoomChanged();

    // Refuses a factor below 1 (CException).
    void SetMaxZoom(int maxZoom);
    // A positive interval makes the max zoom max time / interval; others remove it.
    void SetMinTimeInterval(float interval);
    void SetZoomReset(bool reset, bool automatic);

    float GetMaxTime() const { return mMaxTime; }
    float GetZoom() const { return mZoom; }
    int GetMaxZoom() const { return mMaxZoom; }
    float GetDefaultZoom() const { return mDefaultZoom; }
    int GetVisibleWidth() const { return mVisibleWidth; }
    int GetStripHeight() const;

    // Steps for a label width and a scale (pixels per unit).
    static Steps ChooseSteps(float labelWidth, float pixelsPerUnit);
    // "%.f" for whole numbers, "%.2f" for quarters, else "%.3f".
    static std::string FormatLabel(double time);

    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void Paint(juce::Graphics& graphics) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

protected:
    // zoom = 1, SetZoom(z), scrolled to the start.
    void ResetZoomTo(float zoom);

    DirovirarizOV::SignalDoubleDouble mSignalZoomChanged;
    float mMaxTime;
    float mStripRatio = 1.0f;
    int mRulerHeight;
    int mVisibleWidth = 0;
    float mZoom = 1.0f;
    float mGrabFraction = 0.0f;
    int mAnchor = 0;
    int mLastScreenX = 0;
    int mLastY = 0;
    bool mDragEngaged = false;
    int mLastHeight = 0;
    int mLastWidth = 0;
    bool mDragging = false;
    bool mZoomReset = false;
    bool mAutoZoomReset = false;
    float mDefaultZoom;
    int mMaxZoom = 256;
    float mMinTimeInterval = -1.0f;
    bool mLastDragZoomed = true;
    bool mResizing = false;
    DirovirarizOV::SignalVoid mSignalAutoZoomReset;
};

} // namespace Velmora::JuceVelmoraLib
