#pragma once

// Spreads one source parameter over target parameters: a data parameter cut into consecutive
// byte blocks, one per target (and gathered back from them when asked), or one value copied to
// one other parameter.

#include "basictools/xmltools.h"
#include "jucevelmoralib/src/dirovirarizov/ismartcomponentlistener.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::JuceVelmoraLib {

class DataDispatcher : public IViewControlled, public DirovirarizOV::ISmartComponentListener
{
public:
    struct DataBlock
    {
        std::int32_t paramId = -1; // -1: skipped
        std::int32_t size = 4;     // bytes
    };

    struct Settings
    {
        std::uint32_t sourceId = 0;
        bool blockMode = false;
        std::vector<DataBlock> blocks;
        float ifDestEquals = -1.0f;
        float destOffset = 0.0f;
        bool buildDataWhenChildrenChanged = false;
    };

    DataDispatcher(const std::string& name, IParameterControllerGenerator* generator, Settings settings);

    static std::unique_ptr<DataDispatcher> Create(const XmlNode* node, const std::string& title,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateViewFromModel(std::uint32_t paramId) override;
    void UpdateViewWhenChildrenChange(std::uint32_t paramId);

    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}

    const Settings& GetSettings() const { return mSettings; }

private:
    static std::vector<std::uint32_t> AttachedIds(const Settings& settings);
    IParameterController* Controller(std::uint32_t paramId);
    void DispatchBlocks();
    void DispatchSingle();

    Settings mSettings;
    bool mBusy = false;
};

} // namespace Velmora::JuceVelmoraLib
