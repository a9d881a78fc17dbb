#pragma once

// The draggable handle of the point editors: it turns mouse gestures into callbacks on its owner
// (which decides where the point goes), draws itself as a circle or a square and grows while
// hovered.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <juce_events/juce_events.h>

#include <string>

namespace Velmora::JuceVelmoraLib {

struct PointStyle
{
    std::int32_t shape = 0; // 0 circle, 1 square
    bool fill = false;
    juce::Colour colour{0xFFFFFFFF};
    bool circled = false;
    std::string image;
    bool displayImage = false;
    bool displayOnHover = false;
};

class DraggablePoint : public SmartComponent, public juce::Timer
{
public:
    static constexpr std::int32_t kShapeCircle = 0;
    static constexpr std::int32_t kShapeSquare = 1;
    static constexpr int kBaseSize = 26;
    static constexpr float kNormalRatio = 0.4f;
    static constexpr float kHoverRatio = 0.6f;
    static constexpr float kRingRatio = 0.9f;

    // The editor that places its points: it must also be a SmartComponent (the points' parent),
    // whose size bounds the positions the points report.
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                                  const juce::MouseEvent& e) = 0;
        virtual void PointReleased(DraggablePoint*, int, const juce::Point<int>&, const juce::MouseEvent&) {}
        virtual void PointPressed(DraggablePoint*, int, const juce::Point<int>&, const juce::MouseEvent&) {}
        virtual void PointDoubleClicked(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void PointEntered(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void PointExited(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual float GetLastPointPosition() { return 0.0f; }

        // Reads the "pt-*" attributes of the owning widget's node (and of its predefined style).
        void ReadPointStyle(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);

        PointStyle mPointStyle;
    };

    DraggablePoint(const std::string& name, Owner* owner, int index, const juce::Point<int>& position);
    ~DraggablePoint() override;

    void SetRelativePosition(int x, int y);
    void SetRelativeX(int x);
    void SetRelativeY(int y);
    void ApplyStyle(const PointStyle& style);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void Paint(juce::Graphics& g) override;
    void resizedChildren() override;
    void timerCallback() override;

    float GetDiameter() const { return mDiameter; }
    bool IsCircled() const { return mCircled; }
    void SetCircled(bool circled);
    std::int32_t GetShape() const { return mShape; }
    float GetPointScale() const { return static_cast<float>(getHeight()) / static_cast<float>(mBaseSize); }
    // The centre in the owner's coordinates (the width gives both offsets).
    juce::Point<int> GetCentre() const { return {getX() + getWidth() / 2, getY() + getWidth() / 2}; }

    int mIndex = 0;

private:
    juce::Point<int> ClampToOwner(juce::Point<int> position) const;

    Owner* mOwner = nullptr;
    juce::Point<int> mCentreAtPress;
    int mBaseSize = kBaseSize;
    float mDiameter = kBaseSize * kNormalRatio;
    juce::Colour mColour{0xFFFFFFFF};
    std::int32_t mShape = kShapeCircle;
    bool mFill = false;
    bool mCircled = false;
    bool mDisplayOnHover = false;
    bool mDisplayImage = false;
    bool mGrowing = false;
    bool mShrinking = false;
};

} // namespace Velmora::JuceVelmoraLib
