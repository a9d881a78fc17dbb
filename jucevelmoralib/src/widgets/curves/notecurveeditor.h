#pragma once

// A multi-point envelope over the 128 MIDI notes, held in one data parameter (a fixed block of
// points and bends); every edit also sends the curve evaluated at the 128 notes to a second data
// parameter. Behind the curve: an octave grid and a fading glow for every played note.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/widgets/curves/imultipointenvelopeeditor.h"

#include <juce_events/juce_events.h>

#include <array>
#include <cstdint>

namespace Velmora::JuceVelmoraLib {

class NoteCurveEditor : public IMultiPointEnvelopeEditor, public IViewControlled, public juce::Timer
{
public:
    static constexpr int kMaxCurvePoints = 32;
    static constexpr int kNotes = 128;
    static constexpr std::uint32_t kBlockSize = 384;
    static constexpr std::uint32_t kProcessorBlockSize = 512;

    struct CurveData
    {
        std::int32_t count = 2;
        std::array<float, kMaxCurvePoints> x{};
        std::array<float, kMaxCurvePoints> y{};
        std::array<float, kMaxCurvePoints - 1> bend{};
    };
    // The little-endian block and back; FromBlock is false for a block of any other size.
    static std::array<std::uint8_t, kBlockSize> ToBlock(const CurveData& data);
    static bool FromBlock(const void* bytes, std::uint32_t size, CurveData& data);

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    NoteCurveEditor(const std::string& name, IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids);
    ~NoteCurveEditor() override;

    void ReadAttributes(const DirovirarizOV::ParametersAttributes& parameters, const XmlNode* node,
                        DirovirarizOV::UIBuilderContext& context) override;

    int GetInitialPointCount() override;
    float GetPointX(int i) override;
    float GetPointY(int i) override;
    float GetSegmentBend(int i) override;
    float PixelToPointX(int px, int previousIndex) override;
    float PixelToPointY(int py) override;
    int PointXToPixel(int i) override;
    int PointYToPixel(int i) override;
    void SendPoint(int) override { SendPointsFrom(0); }
    void SendSegmentBend(int) override { SendPointsFrom(0); }
    void SendPointsFrom(int i) override;
    void SendPointCount() override {}
    bool CanRemoveLastPoint() override { return false; }
    void NotifyPointMoved(int i) override;
    void PointDragged(DraggablePoint* point, int index, const juce::Point<int>& position,
                      const juce::MouseEvent& e) override;

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void timerCallback() override;
    void Paint(juce::Graphics& g) override;

    // The curve at the 128 notes (1 at the top, 0 at the bottom), as sent to the engine.
    std::array<float, kNotes> ComputeProcessorCurve() const;
    const CurveData& GetCurveData() const { return mCurve; }
    int GetNoteActivity(int note) const { return mActivity[static_cast<size_t>(note)]; }
    int GetNoteLevel(int note) const { return mLevel[static_cast<size_t>(note)]; }

private:
    IParameterController* Controller(std::uint32_t id);
    void ConsumeGuiData();
    void SendProcessorCurve();

    CurveData mCurve;
    std::vector<std::uint32_t> mNoteIds;
    std::array<int, kNotes> mActivity{};
    std::array<int, kNotes> mLevel{};
    std::uint32_t mCurveParamId = 0;
    std::uint32_t mProcessorParamId = 0;
    bool mSendToProcessor = true;
};

} // namespace Velmora::JuceVelmoraLib
