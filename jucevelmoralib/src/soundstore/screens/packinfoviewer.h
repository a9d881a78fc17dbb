#pragma once

// The sound store's details view of the selected pack: name in its title colour, baseline,
// price or "Installed", preset count, the products it is made for, the action button
// ("Install", hidden once installed) and the pack's own description, drawn from its "gui.xml"
// with the restricted vocabulary or, without one, its plain description text. Its sizes are
// pixels of the GUI at 100 %: they follow the GUI size.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/soundstore/screens/packdescription.h"
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Velmora::JuceVelmoraLib {

class PackInfoViewer : public SmartComponent, public PackInfoView
{
public:
    PackInfoViewer(const std::string& name, SoundStoreController* controller);
    ~PackInfoViewer() override;

    // Factory of "pack-info-viewer"; CException without a sound store controller.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);

    void ShowPack(const StorePackInfo& pack) override;
    void ShowStatus(int state) override;
    void SetActionButtonState(int state) override;
    void UpdateDescription(const StorePackInfo& pack) override;
    void OpenView() override { ShowPack(mController->GetSelectedPack()); }
    void CloseView() override { mLastDescriptionFile.clear(); }

    void Paint(juce::Graphics& graphics) override;
    void resized() override;

    // The GUI size over 100 % (1 at 100 %, 2 at 200 %): the factor of every size drawn.
    float GetZoom() const;
    // The largest resolution's percentage, to which the GUI scale is relative (100 without one).
    void SetReferencePercent(int percent) { mReferencePercent = percent > 0 ? percent : 100; }
    // The width of the description, which gives the GUI scale in a tree without a root view.
    void SetDescriptionWidth(float width) { mDescriptionWidth = width; }

    const std::string& GetStatusText() const { return mStatusText; }
    const std::string& GetLastDescriptionFile() const { return mLastDescriptionFile; }
    juce::TextButton& GetActionButton() { return mActionButton; }
    const PackDescription& GetDescription() const { return mDescription; }

private:
    SoundStoreController* mController;
    StorePackInfo mShownPack;
    std::string mStatusText;
    std::string mLastDescriptionFile;
    PackDescription mDescription;
    juce::Colour mBackground = juce::Colour(0xFF1C2026);
    juce::Colour mTitleColour = juce::Colours::white;
    juce::TextButton mActionButton{"Install"};
    int mReferencePercent = 100;
    float mDescriptionWidth = 0.0f;
    DirovirarizOV::SignalString mBackgroundChanged;
};

} // namespace Velmora::JuceVelmoraLib
