#pragma once

// Lets one set of widgets edit one of several identical blocks of parameters: the value index
// of a selector parameter is the block number, and every target's bindings move by the id
// distance between the old and the new block.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class ParamBlockSelector : public DirovirarizOV::ISmartComponentListener,
                           public IViewControlled,
                           public DirovirarizOV::Signals
{
public:
    struct BlockKind
    {
        std::uint32_t firstId = 0;
        std::int32_t size = 0;
        std::string firstName;
        std::string nextName;
    };

    ParamBlockSelector(const std::string& name, IParameterControllerGenerator* generator, std::uint32_t selectorId,
                       std::vector<BlockKind> kinds);

    static std::unique_ptr<ParamBlockSelector> Create(const XmlNode* node, const std::string& title,
                                                      DirovirarizOV::UIBuilderContext& context);

    void CheckBlockParams(const std::string& targetName, IViewControlled* target);
    void SelectBlock(int block);
    void SetLastAllowedBlock(int block) { mLastAllowedBlock = block; }

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    int GetCurrentBlock() const { return mCurrentBlock; }
    std::size_t GetTargetCount() const { return mTargets.size(); }

private:
    struct TargetEntry
    {
        IViewControlled* target;
        std::vector<std::size_t> kinds;
    };
    void AddChildrenTargets(juce::Component* component, const std::vector<std::string>& excluded);

    std::uint32_t mSelectorId;
    DirovirarizOV::SignalVoid mBlockUpdated;
    std::vector<BlockKind> mKinds;
    int mCurrentBlock = 0;
    int mLastAllowedBlock = -1;
    std::vector<TargetEntry> mTargets;
};

} // namespace Velmora::JuceVelmoraLib
