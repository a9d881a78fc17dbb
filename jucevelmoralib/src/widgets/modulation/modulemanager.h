#pragma once

// A container of interchangeable modules: each parameter is a slot whose discrete index selects
// one module; the chosen modules are shown side by side in slot order, a module sits in one slot
// only, and "ModuleChanged" (module, shown) reports what is shown.

#include "jucevelmoralib/src/dirovirarizov/iviewcontrolled.h"
#include "jucevelmoralib/src/dirovirarizov/signals.h"
#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

class ModuleManager : public SmartComponent, public IViewControlled
{
public:
    ModuleManager(const std::string& name, IParameterControllerGenerator* generator,
                  const std::vector<std::uint32_t>& paramIds, int emptyIndex);
    ~ModuleManager() override;

    // Factory of "modulemanager".
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(SmartComponent* root) override;
    void UpdateViewFromModel(std::uint32_t paramId) override;

    const std::vector<SmartComponent*>& GetModules() const { return mModules; }
    const std::vector<int>& GetModulePerSlot() const { return mModulePerSlot; }

private:
    int IndexOfSlot(std::size_t slot);
    bool IsShownBySlot(int module);
    void EmitModuleChanged(int module, int shown);

    int mEmptyIndex;
    float mSlotWidthRatio = 0.0f;
    std::vector<std::uint32_t> mIds;
    std::vector<SmartComponent*> mModules;
    std::vector<int> mModulePerSlot;
    std::unique_ptr<DirovirarizOV::SignalIntInt> mSignalModuleChanged;
};

} // namespace Velmora::JuceVelmoraLib
