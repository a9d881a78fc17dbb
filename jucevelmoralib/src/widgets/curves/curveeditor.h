#pragma once

// The editable curve view: the mouse redraws the curve parameter with one of eight tools
// (freehand, line, exponential, sine, random, square, erase, curvature), with a preview of the
// shape until the release, and whole curve states can be undone and redone. Slots: "SetActive"
// (tool 0..7), "Undo", "Redo".

#include "jucevelmoralib/src/widgets/curves/curvesmallview.h"

#include <deque>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class CurveEditor : public CurveSmallView
{
public:
    enum Tool
    {
        kDraw = 0,
        kLine,
        kExponential,
        kSine,
        kRandom,
        kSquare,
        kErase,
        kCurvature
    };
    // States kept in each history; older ones are dropped.
    static constexpr std::size_t kMaxHistory = 200;

    struct Attributes
    {
        juce::Colour colour{0xFFFFFFFFu};
        float glowSize = 1.0f;
        float alphaValue = 1.0f;
    };

    static Attributes ReadAttributes(const XmlNode* node, DirovirarizOV::UIBuilderContext& context);
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    CurveEditor(const std::string& name, const std::vector<std::uint32_t>& ids, const std::vector<std::string>& names,
                const Attributes& attributes, IParameterControllerGenerator* generator);
    ~CurveEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void Paint(juce::Graphics& g) override;
    void UpdateAfterChildrenLoading() override;
    void resizedChildren() override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    void SetTool(int tool) { mTool = tool; }
    int GetTool() const { return mTool; }
    void Undo();
    void Redo();
    void PushUndoState();
    void BuildPaths();

    const juce::Path& GetPreviewPath() const { return mPreviewPath; }
    const juce::Path& GetAreaPath() const { return mAreaPath; }
    const std::vector<float>& GetWorkingBuffer() const { return mWorking; }
    std::size_t GetUndoCount() const { return mUndo.size(); }
    std::size_t GetRedoCount() const { return mRedo.size(); }
    float GetCurvature() const { return mCurvature; }
    bool IsPreviewActive() const { return mPreviewActive; }

private:
    juce::Point<float> Normalised(const juce::MouseEvent& e) const;
    int IndexOf(float x) const;
    // The curve bytes as stored (written in place by some tools), or null when not valid.
    float* CurveData();
    void WriteCurve(bool notify);
    void ApplyTool(float x, float y);
    void LineFill(float* v, float xa, float ya, float xb, float yb) const;
    void ExponentialFill(float amplitude);
    static void PushBounded(std::deque<std::vector<float>>& history, std::vector<float> state);

    juce::Path mPreviewPath;
    juce::Path mAreaPath;
    int mTool = kDraw;
    float mCurvature = 1.0f;
    juce::Colour mPreviewColour{0xFFFF00FFu};
    bool mPreviewActive = false;
    bool mDrawing = false;
    bool mUndoRedoInProgress = false;
    juce::Point<float> mLastPoint;
    juce::Point<float> mPressPoint;
    std::vector<float> mWorking;
    std::vector<float> mScratch; // the curve as sent, so the stored bytes are never the source
    std::deque<std::vector<float>> mUndo;
    std::deque<std::vector<float>> mRedo;
    float mLeftX = 0.0f, mRightX = 0.0f, mLeftY = 0.0f, mRightY = 0.0f;
    std::int32_t mSeed = 0;
    float mSavedLeftX = 0.0f, mSavedRightX = 0.0f, mReleaseX = 0.0f, mReleaseY = 0.0f;
    bool mChildrenLoaded = false;
    float mGlowSize = 1.0f;
    float mAlphaValue = 1.0f;
};

} // namespace Velmora::JuceVelmoraLib
