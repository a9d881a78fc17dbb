#pragma once

// The sound store's panel: opens and closes the store on its controller, follows the pack
// list's selection and shows a busy mark while a pack downloads.

#include "jucevelmoralib/src/dirovirarizov/smartcomponent.h"
#include "jucevelmoralib/src/dirovirarizov/uibuildercontext.h"
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

#include "basictools/xmltools.h"

namespace Velmora::JuceVelmoraLib {

class SoundStore : public SmartComponent, public SoundStoreView
{
public:
    // Attaches itself to the controller (once per controller).
    SoundStore(const std::string& name, SoundStoreController* controller, PackInfoView* details);
    ~SoundStore() override;

    // Factory of "soundstore"; CException without a sound store controller.
    static std::unique_ptr<SmartComponent> Create(const XmlNode* node, const std::string& name,
                                                  DirovirarizOV::UIBuilderContext& context);
    // The browser controller of the builder's preset manager when it is the store's; null else.
    static SoundStoreController* FindController(DirovirarizOV::UIBuilderContext& context);

    // Slot "SoundStoreOpened": non-zero opens the store, zero closes it.
    void SoundStoreOpened(int value);
    // Slot "UpdateResultPurchasable".
    void UpdateResultPurchasable(int value);
    // Signal "PackDownloading".
    void PackDownloading(int value) override;
    bool IsDownloadShown() const { return mDownloading; }
    // Finds the details view and the new-packs icon below the root and shows the icon when the
    // catalogue holds more packs than the user has seen.
    void UpdateAfterChildrenLoading() override;
    juce::Component* GetNewPacksIcon() const { return mNewPacksIcon.getComponent(); }

private:
    SoundStoreController* mController;
    bool mDownloading = false;
    DirovirarizOV::SignalInt mPackDownloading;
    juce::Component::SafePointer<juce::Component> mNewPacksIcon;
    bool mChildrenLoaded = false;
};

} // namespace Velmora::JuceVelmoraLib
