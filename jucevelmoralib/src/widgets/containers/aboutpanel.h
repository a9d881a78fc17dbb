#pragma once

// The about box ("aboutpanel"): an overlay that fills in the version texts of its children
// and closes when it is clicked, on its content or beside it.

#include "jucevelmoralib/src/widgets/containers/atoplevelcomponent.h"

namespace Velmora::JuceVelmoraLib {

class AboutPanel : public ATopLevelComponent
{
public:
    explicit AboutPanel(const std::string& name);
    ~AboutPanel() override;

    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // Four dot-separated numbers of the build.
    static std::string VersionText();

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;

    SmartComponent* GetContent() const { return mContent; }
    SmartComponent* GetScrollableContent() const { return mScrollableContent; }

private:
    SmartComponent* mContent = nullptr;           // not owned
    SmartComponent* mScrollableContent = nullptr; // not owned
};

} // namespace Velmora::JuceVelmoraLib
