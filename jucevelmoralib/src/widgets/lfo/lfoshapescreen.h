#pragma once

// The waveform of an LFO whose shape morphs through a list of basic shapes ("sine", "square",
// "triangle", "sawup", "sawdown", "snh"), with a skew that moves its turning point and a
// unipolar switch (parameters 0, 1 and 2 of the element). Drawn in the root view's OpenGL pass:
// a thick curve, a translucent fill to the baseline (stencil method, skipped without a stencil
// buffer), a centre line when bipolar and a white step marker for the sample-and-hold shape.
// Without the root view's OpenGL context (none came up, or a software rasteriser is avoided)
// the same geometry is painted with JUCE graphics.
//
// Parameter changes arrive on the message thread and the render hook may run on the OpenGL
// thread: the shared state is handed over under a lock, the geometry belongs to the renderer.

#include "jucevelmoralib/src/dirovirarizov/glroutines.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <functional>
#include <mutex>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class LfoShapeScreen : public SmartComponent, public IViewControlled
{
public:
    enum Shape
    {
        kSine = 0,
        kSquare = 1,
        kTriangle = 2,
        kSawUp = 3,
        kSawDown = 4,
        kSampleAndHold = 5,
    };
    static constexpr std::size_t kMaxParams = 6;

    // What the geometry is built from.
    struct State
    {
        std::vector<int> mShapes;
        float mMorph = 0.0f; // 0 .. shape count - 1
        float mSkew = 0.5f;
        bool mUnipolar = false;
        bool mFill = true;
        int mWidth = 0;
        int mHeight = 0;
        float mScale = 1.0f;
        juce::uint32 mColour = 0xFFFFFFFFu; // foreground ARGB
    };
    struct Geometry
    {
        std::vector<GLPoint> mPoints;
        std::vector<float> mCurveStrip; // x, y pairs
        std::vector<float> mFill;       // x, y pairs
        std::vector<float> mStepStrip;  // x, y pairs
        float mStepAmplitude = 0.0f;    // pixels
    };

    LfoShapeScreen(const std::string& name, IParameterControllerGenerator* generator,
                   const std::vector<std::uint32_t>& paramIds, std::vector<int> shapes);

    // Factory of "lfoscreen".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // Shape codes of a comma-separated list; throws on an unknown name or fewer than two.
    static std::vector<int> ParseShapes(const std::string& text);
    // The shape's value at phase t in [0, 1) with skew p.
    static float ShapeValue(int shape, float t, float p);
    // Adds the weighted shape, scaled to the height, to the points' heights (nothing for weight
    // 0 or an unknown code).
    static void AddShape(int shape, std::vector<GLPoint>& points, float weight, float height, float skew);
    static Geometry BuildGeometry(const State& state);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    // Takes the values the parameters hold once the whole GUI is built.
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void Paint(juce::Graphics& graphics) override;
    void resizedChildren() override;
    void RenderOpenGL() override;

    // The render hook's hand-over: takes the state under the lock and rebuilds the geometry when
    // it changed; gives the state the frame draws.
    State PrepareFrame();
    // A copy of the state as the next render sees it, and whether it will rebuild.
    State GetState() const;
    bool IsDirty() const;
    // The geometry of the last render (render thread only, or after rendering stopped).
    const Geometry& GetRenderedGeometry() const { return mGeometry; }
    // Frames that drew the fill (the stencil buffer was there).
    int GetFilledFrames() const { return mFilledFrames; }
    bool DrawsGlow() const { return mGlow; }

private:
    void PaintWithoutOpenGL(juce::Graphics& graphics) const;
    void SetState(const std::function<bool(State&)>& change);

    std::vector<std::uint32_t> mParamIds;
    bool mGlow = true;
    mutable std::mutex mMutex; // guards mState and mDirty
    State mState;
    bool mDirty = false;
    Geometry mGeometry; // the renderer's
    int mFilledFrames = 0;
};

} // namespace Velmora::JuceVelmoraLib
