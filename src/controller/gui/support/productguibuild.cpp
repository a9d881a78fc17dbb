#include "src/controller/gui/support/productguibuild.h"

#include "basictools/resources.h"
#include "jucevelmoralib/src/alookandfeel.h"
#include "jucevelmoralib/src/velmoraimagemanager.h"
#include "jucevelmoralib/src/widgets/labels/paramnamedisplay.h"
#include "jucevelmoralib/src/widgets/screens/distortionscreen.h"
#include "jucevelmoralib/src/widgets/screens/reverbscreen.h"
#include "jucevelmoralib/src/widgets/steps/stepsequencer.h"
#include "src/controller/gui/stepruler.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

namespace ProductGui {

using namespace Velmora::JuceVelmoraLib;
using namespace Velmora::JuceVelmoraLib::DirovirarizOV;

namespace {

bool sLoaded = false;
Velmora::WrapperLib::InstrumentParamDesc sDescription;

} // namespace

ProductBuilder::ProductBuilder(ProductParams& params, Velmora::WrapperLib::ParamMappingMgr& mapping, SmartComponent* root,
                               IPresetManager* presetManager)
    : HalxUIBuilder(presetManager, &params, root, 0, &params, &params.mProxy, &mapping)
{
    mMidiAssignmentManager = &params;
    mContext.mMidiAssignmentManager = &params;
    SetRootComponent(root);
}

const std::vector<std::string>& Pages()
{
    static const std::vector<std::string> pages = {"PageSynth", "PageMod", "PageSeq", "PageFx"};
    return pages;
}

std::string ResourcesFolder() { return HALX_BUNDLE_RESOURCES; }
std::string GuiFile() { return ResourcesFolder() + "/halcyonx_vst3_gui.xml"; }
std::string ContentsFile() { return ResourcesFolder() + "/halcyonx_vst3.xml"; }

void Walk(SmartComponent& component, const std::function<void(SmartComponent&)>& visit)
{
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        if (auto* child = dynamic_cast<SmartComponent*>(component.getChildComponent(i)))
        {
            visit(*child);
            Walk(*child, visit);
        }
}

ProductGuiBuild::ProductGuiBuild() = default;

ProductGuiBuild::~ProductGuiBuild()
{
    mBuilder.reset();
    mRoot.reset();
    if (mServicesSet)
        UIBuilderServices::Get() = mSaved;
}

bool ProductGuiBuild::Load()
{
    // Read as the plug-in reads it (instrument 0), then copied into the fake's own instrument.
    if (!sLoaded)
    {
        Velmora::WrapperLib::ContentLoader loader(0, {});
        sLoaded = loader.Load(ContentsFile(), "") == Velmora::WrapperLib::ContentLoader::kReadOk;
        if (sLoaded)
            sDescription = Velmora::WrapperLib::InstrumentParamDescArray::GetInstance()->At(0);
    }
    if (!sLoaded)
        return false;
    Velmora::Resources::GetInstance()->AddNewResourcesPath(ResourcesFolder() + "/");
    // The process-wide services as the editor has them: the real look and feel and image sets.
    mSaved = UIBuilderServices::Get();
    mServicesSet = true;
    UIBuilderServices& services = UIBuilderServices::Get();
    services.initLookAndFeel = [](Velmora::XmlNode* element, UIBuilderContext& context) {
        return ALookAndFeel::GetInstance()->InitFromXML(element, context);
    };
    services.getImageSize = [] { return VelmoraImageManager::GetInstance()->GetSize(); };
    services.setImageSize = [](const std::string& size) {
        VelmoraImageManager::GetInstance()->SetSize(size);
        VelmoraImageManager::GetInstance()->ReloadAllImages();
    };
    services.setSkin = [](const std::string& skin) { VelmoraImageManager::GetInstance()->SetSkin(skin); };
    services.getDisplayScale = [](juce::Point<int>) { return 1.0f; };
    *mParams.mDesc = sDescription;
    mParams.BuildParams();
    MakeBuilder();
    return true;
}

void ProductGuiBuild::MakeBuilder(IPresetManager* presetManager)
{
    mBuilder.reset();
    mRoot = std::make_unique<SmartComponent>("root");
    mRoot->setSize(2400, 1560);
    mBuilder = std::make_unique<ProductBuilder>(mParams, mMapping, mRoot.get(), presetManager);
    // Without a preset manager the browser's page is a plain component.
    mBuilder->SetBuildFlags(UIBuilder::kBuildFlagStrictParamIds
                            | (presetManager == nullptr ? UIBuilder::kBuildFlagNoPresetBrowser : 0u));
}

bool ProductGuiBuild::Build(const std::string& file) { return mBuilder->BuildUI(file, "", true); }

void ProductGuiBuild::ShowOnly(const std::string& page)
{
    for (const std::string& name : Pages())
        if (SmartComponent* component = mBuilder->FindComponent(name))
            component->setVisible(name == page);
}

bool ShowsWithoutEditing(Velmora::JuceVelmoraLib::SmartComponent& component)
{
    using namespace Velmora::JuceVelmoraLib;
    bool clicks = true;
    bool childClicks = true;
    component.getInterceptsMouseClicks(clicks, childClicks);
    return !clicks || dynamic_cast<StepSequencer*>(&component) != nullptr ||
           dynamic_cast<DistortionScreen*>(&component) != nullptr || dynamic_cast<ReverbScreen*>(&component) != nullptr;
}

bool ShowsNoValue(Velmora::JuceVelmoraLib::SmartComponent& component)
{
    return dynamic_cast<Velmora::JuceVelmoraLib::ParamNameDisplay*>(&component) != nullptr ||
           dynamic_cast<Velmora::Halx::StepRuler*>(&component) != nullptr;
}

} // namespace ProductGui
