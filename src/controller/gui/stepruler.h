#pragma once

// The bar and beat ruler over the sequencer's steps: one mark a step, its bars as long as the
// sequencer's quantize plays them (item k: k steps a bar of four beats, so the default 4 marks a
// step a beat, 1 a bar a step). A quantize the ruler cannot divide a bar into (not 1, 2, 3, 4,
// 6, 8, 12, 16, 24 or 32) hides it rather than mark bars the steps do not keep.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/widgets/rulers/syncedtimeruler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora::Halx {

class StepRuler : public JuceVelmoraLib::SyncedTimeRuler, public JuceVelmoraLib::IViewControlled
{
public:
    static constexpr const char* kElementName = "stepruler";

    // length: the steps shown, one a cell of the same width.
    StepRuler(const std::string& name, JuceVelmoraLib::IParameterControllerGenerator* generator,
              std::uint32_t quantizeParamId, int rulerHeight, int length);
    ~StepRuler() override;

    // Factory of "stepruler": "param" (the quantize), "ruler_height", "length".
    static std::unique_ptr<StepRuler> Create(const XmlNode* node, const std::string& name,
                                             JuceVelmoraLib::DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;

private:
    void ApplyQuantize();
};

} // namespace Velmora::Halx
