#pragma once

// The product's GUI description as the bundle installs it, built in this process through the
// product builder over the parameters of the bundle's contents file (a fake parameter manager
// in place of the edit controller), with the editor's look and feel and image sets. Shared by
// the description's tests and benchmarks.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "src/controller/gui/halxuibuilder.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/parammappingmgr.h"
#include "wrapperlib/tests/fakeparammanager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ProductGui {

// The fake controller with the MIDI learn parameters of the contents file, as the edit
// controller names them to the MIDI learn dialog and the configuration menu.
class ProductParams : public WrapperTest::FakeParamManager
{
public:
    std::uint32_t GetMidiLearnParamId() override { return Id("MIDI Assign"); }
    std::uint32_t GetMidiAssignmentParamId() override { return Id("ParamIdMidiAssignmentChanged"); }
    // Renames the parameter as the edit controller does, so that views read the new name.
    void SetParamTitle(std::uint32_t id, const std::string& title) override
    {
        FakeParamManager::SetParamTitle(id, title);
        if (auto* parameter = dynamic_cast<Velmora::WrapperLib::BaseParameter*>(GetParamInterface(id)))
            parameter->SetName(title);
    }
};

class ProductBuilder : public Velmora::Halx::HalxUIBuilder
{
public:
    ProductBuilder(ProductParams& params, Velmora::WrapperLib::ParamMappingMgr& mapping,
                   Velmora::JuceVelmoraLib::SmartComponent* root,
                   Velmora::JuceVelmoraLib::IPresetManager* presetManager = nullptr);
    float Scale() const { return mContext.mScale; }
};

// The four pages of the editor, by component name.
const std::vector<std::string>& Pages();

// The bundle's resources folder, GUI description and contents file.
std::string ResourcesFolder();
std::string GuiFile();
std::string ContentsFile();

// Calls visit on every smart component below component, depth first.
void Walk(Velmora::JuceVelmoraLib::SmartComponent& component,
          const std::function<void(Velmora::JuceVelmoraLib::SmartComponent&)>& visit);

// One build of the description. Load() reads the contents file once per process and sets the
// process-wide builder services (put back by the destructor); then each MakeBuilder() gives a
// fresh root and builder.
class ProductGuiBuild
{
public:
    ProductGuiBuild();
    ~ProductGuiBuild();

    // False when the contents file does not load.
    bool Load();
    // A new root of the largest resolution's size and a builder with strict parameter names,
    // without the preset browser unless a preset manager is given.
    void MakeBuilder(Velmora::JuceVelmoraLib::IPresetManager* presetManager = nullptr);
    bool Build(const std::string& file);
    // Shows the one page, hides the others.
    void ShowOnly(const std::string& page);

    ProductParams mParams;
    Velmora::WrapperLib::ParamMappingMgr mMapping{&mParams, &mParams.mProxy};
    std::unique_ptr<Velmora::JuceVelmoraLib::SmartComponent> mRoot;
    std::unique_ptr<ProductBuilder> mBuilder;

private:
    Velmora::JuceVelmoraLib::DirovirarizOV::UIBuilderServices mSaved;
    bool mServicesSet = false;
};

// A view that shows parameters without taking a pointer edit of its own: it lets the pointer
// through (the LFO's wave), or it frames controls that edit them (the step row's sliders) or
// draws what a knob edits (the effect screens).
bool ShowsWithoutEditing(Velmora::JuceVelmoraLib::SmartComponent& component);

// A view bound to parameters that shows none of their values: it names them (an effect knob's
// label) or lays itself out by one (the step ruler by the quantize); its own tests follow it.
bool ShowsNoValue(Velmora::JuceVelmoraLib::SmartComponent& component);

} // namespace ProductGui
