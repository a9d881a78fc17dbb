#include "jucevelmoralib/src/widgets/containers/aboutpanel.h"

// The build gives the plug-in's version (the one its class info carries).
#ifndef HALX_VERSION_TEXT
#error "HALX_VERSION_TEXT is given by the build"
#endif

namespace Velmora::JuceVelmoraLib {

AboutPanel::AboutPanel(const std::string& name)
    : ATopLevelComponent(name, true, true, false, false, true)
{
    // The panel covers its parent, and with it the transparent panel behind: a click beside the
    // content is the panel's own.
    AddSmartComponentListener(this);
}

AboutPanel::~AboutPanel()
{
    RemoveSmartComponentListener(this);
    if (mContent != nullptr)
        mContent->RemoveSmartComponentListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->RemoveSmartComponentListener(this);
}

std::unique_ptr<SmartComponent> AboutPanel::Create(const XmlNode* /*node*/, const std::string& name,
                                                   DirovirarizOV::UIBuilderContext& /*context*/)
{
    return std::make_unique<AboutPanel>(name);
}

std::string AboutPanel::VersionText()
{
    return HALX_VERSION_TEXT;
}

void AboutPanel::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::string panel = SmartComponent::GetName();
    const std::pair<const char*, std::string> texts[] = {
        {"_Version", VersionText()}, {"_Name", "Halx V3"}, {"_BuildArch", "64"}, {"_BuildTime", "_DEVBUILD"}};
    for (const auto& [suffix, text] : texts)
        if (SmartComponent* child = FindSmartChild(panel + suffix, true); child != nullptr && child->GetText().empty())
            child->SetText(text);
    mContent = FindSmartChild("AboutPanel_Content", false);
    mScrollableContent = FindSmartChild("AboutPanel_ScrollableContent", true);
    if (mContent != nullptr)
        mContent->AddSmartComponentListener(this);
    if (mScrollableContent != nullptr)
        mScrollableContent->AddSmartComponentListener(this);
}

void AboutPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component == GetTransparentPanel())
    {
        ATopLevelComponent::onSmartComponentClicked(component, event);
        return;
    }
    CloseComponent(std::string());
}

} // namespace Velmora::JuceVelmoraLib
