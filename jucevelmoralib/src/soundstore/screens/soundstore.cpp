/*
 * Connects the store's panel in the GUI to the store controller. The constructor attaches the
 * panel as the controller's view and registers its signal and slots; once the children exist,
 * loading gives the pack list its controller and items, finds the details view and decides on the
 * new-packs icon. From then on the slots pass opening and selection to the controller, which
 * reports downloads back through PackDownloading. Standard exceptions raised in loading and in the
 * slots are logged and go no further.
 */
#include "jucevelmoralib/src/soundstore/screens/soundstore.h"

#include "jucevelmoralib/src/dirovirarizov/uibuilder.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/soundstore/screens/packinfoviewer.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"

#include <vector>

namespace Velmora::JuceVelmoraLib {

namespace {

// The pack list below the panel: a smart child, or the content of a zoomable view (which takes
// its attached component out of its smart children into its viewport).
SmartFilledView* FindPackList(SmartComponent& panel, const std::string& name)
{
    // The quick way, which misses a list that a zoomable view has taken over; the walk below
    // covers the plain JUCE children instead.
    if (auto* list = dynamic_cast<SmartFilledView*>(panel.FindSmartChild(name, true)))
        return list;
    std::vector<juce::Component*> pending{&panel};
    while (!pending.empty())
    {
        juce::Component* component = pending.back();
        pending.pop_back();
        // A component with the right name but another type does not end the search; its children
        // are still visited.
        if (component != &panel && component->getName().toStdString() == name)
            if (auto* list = dynamic_cast<SmartFilledView*>(component))
                return list;
        for (int i = 0; i < component->getNumChildComponents(); ++i)
            pending.push_back(component->getChildComponent(i));
    }
    return nullptr;
}

} // namespace

SoundStore::SoundStore(const std::string& name, SoundStoreController* controller, PackInfoView* details)
    : SmartComponent(name)
    , mController(controller)
{
    // Only the first panel of a controller becomes its view. A later one still registers its
    // signal and slots.
    if (mController != nullptr && !mController->mPanelAttached)
    {
        mController->mPanelAttached = true;
        mController->SetPanelView(this);
        if (details != nullptr)
            mController->SetDetailsView(details);
    }
    RegisterSignalInt("PackDownloading", &mPackDownloading);
    RegisterSlotInt("SoundStoreOpened", [this](int value) { SoundStoreOpened(value); });
    RegisterSlotInt("UpdateResultPurchasable", [this](int value) { UpdateResultPurchasable(value); });
}

SoundStoreController* SoundStore::FindController(DirovirarizOV::UIBuilderContext& context)
{
    IPresetManager* manager = context.mBuilder != nullptr ? context.mBuilder->GetPresetManager() : nullptr;
    // The presence check comes first because the getter returns a reference and so has no null to
    // report.
    if (manager == nullptr || !manager->HasPresetBrowserController())
        return nullptr;
    return dynamic_cast<SoundStoreController*>(&manager->GetPresetBrowserController());
}

std::unique_ptr<SmartComponent> SoundStore::Create(const XmlNode* /*node*/, const std::string& name,
                                                   DirovirarizOV::UIBuilderContext& context)
{
    SoundStoreController* controller = FindController(context);
    if (controller == nullptr)
        throw CException("Can't use the SoundStore if there's no SoundStoreController !",
                         "Velmora::JuceVelmoraLib::SoundStore::Create", __LINE__);
    return std::make_unique<SoundStore>(name, controller, nullptr);
}

SoundStore::~SoundStore()
{
    // Clears the view only if it is still this panel, so that another panel set since then stays
    // attached. The controller is read here and must outlive the panel.
    if (mController != nullptr && mController->GetPanelView() == this)
        mController->SetPanelView(nullptr);
}

void SoundStore::UpdateAfterChildrenLoading()
{
    // A second call does nothing, which keeps the list from being filled again.
    if (mController == nullptr || mChildrenLoaded)
        return;
    mChildrenLoaded = true;
    try
    {
        // The pack list shows the store's packs column.
        if (SmartFilledView* list = FindPackList(*this, "Sound Banks List"))
        {
            PurchasablePacksController& packs = mController->GetStoreBanksColumn();
            list->SetController(&packs);
            // List and controller are linked in both directions before the items are set.
            packs.SetView(list);
            list->SetItems(packs.GetItems(), 0);
        }
        // The details view and the icon may lie outside this panel, so they are searched from the
        // top of the tree, or from the panel when the top is not a smart component.
        auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
        if (root == nullptr)
            root = this;
        if (auto* details = dynamic_cast<PackInfoViewer*>(root->FindSmartChild("Pack Info Viewer", true)))
            mController->SetDetailsView(details);
        mNewPacksIcon = root->FindSmartChild("Toolbar_SoundStore_New_Icon", true);
        const int count = mController->CountCatalogue();
        if (mController->GetBrowser() == nullptr)
            return;
        // Without a stored count, the present one is stored and the icon stays as it is. With 2
        // stored and 3 in the catalogue the icon appears, and the stored 2 is left alone here.
        float seen = 0.0f;
        if (!mController->GetStorePreference("Pref_SoundStore_PacksViewedCount", seen))
            mController->SetStorePreference("Pref_SoundStore_PacksViewedCount", static_cast<float>(count));
        else if (static_cast<int>(seen) < count && mNewPacksIcon != nullptr)
            mNewPacksIcon->setVisible(true);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "The sound store's panel failed to load : ", error.what());
    }
}

void SoundStore::SoundStoreOpened(int value)
{
    // Done before the controller is called, so the icon goes away even if opening fails.
    if (value != 0 && mNewPacksIcon != nullptr && mNewPacksIcon->isVisible())
        mNewPacksIcon->setVisible(false);
    try
    {
        mController->SetStoreOpened(value != 0);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Opening the sound store failed : ", error.what());
    }
}

void SoundStore::UpdateResultPurchasable(int value)
{
    try
    {
        mController->PurchasablePackSelected(value != 0);
    }
    catch (const std::exception& error)
    {
        VLOG("gui", kLogError, "Selecting a pack failed : ", error.what());
    }
}

void SoundStore::PackDownloading(int value)
{
    // The flag is set before the signal is sent, so a receiver that asks IsDownloadShown gets the
    // new state.
    mDownloading = value != 0;
    mPackDownloading(value);
    repaint();
}

} // namespace Velmora::JuceVelmoraLib
