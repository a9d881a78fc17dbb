// The sound-store glue of the edit controller: the catalogue refill after a GUI build or a
// changed product list, and the content service's callbacks.

#include "wrapperlib/src/vst3/controllerstore.h"

#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/gui/jucedviewcomp.h"
#include "wrapperlib/src/presets/presetmanager.h"
#include "wrapperlib/src/presets/storebrowser.h"
#include "wrapperlib/src/vst3/basecontroller.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"

namespace Velmora::WrapperLib {

// Copies the plain fields one to one and takes the rest from the properties map, where a missing
// key counts as empty text. product.type is not looked at, so the caller has to pick out the
// "PresetPack" records first, as ReloadStorePacks does.
JuceVelmoraLib::StorePackInfo MakeStorePackInfo(const StoreProductRecord& product)
{
    JuceVelmoraLib::StorePackInfo pack;
    pack.productId = product.productId;
    pack.name = product.name;
    pack.parents = product.parents;
    pack.baseline = product.baseline;
    pack.description = product.description;
    pack.price = product.price;
    pack.basePrice = product.basePrice;
    pack.isFree = product.isFree;
    pack.isCurrentlyFree = product.isCurrentlyFree;
    pack.iconsFolder = product.iconsFolder;
    pack.offerLabel = product.offerLabel;
    pack.discount = product.discount;
    const auto text = [&](const std::string& key) {
        const auto found = product.properties.find(key);
        return found == product.properties.end() ? std::string() : found->second;
    };
    pack.presetCount = JuceVelmoraLib::LeadingInteger(text("preset_count"));
    pack.titleColour = text("title_color");
    pack.backgroundColour = text("bg_color");
    // The rfind test with position 0 matches only at the start of a key. std::map walks its keys
    // in text order and previewNames follows it: "previewable.10" comes before "previewable.2".
    for (const auto& [key, value] : product.properties)
        if (key.rfind("previewable.", 0) == 0)
            pack.previewNames.push_back(value);
    return pack;
}

// A state must be mapped only once: service state 7 gives 5, but 5 put in again falls to the
// default and gives 1. The service's own 5 and 6 also end as 1, so a result of 5 or 6 comes from 7
// or 8 alone.
int MapStoreDownloadState(int serviceState)
{
    switch (serviceState)
    {
    case 0:
    case 2:
    case 3:
    case 4:
        return serviceState;
    case 7:
        return 5;
    case 8:
        return 6;
    default:
        return 1;
    }
}

namespace {

// Gives null when there is no manager, no browser controller yet, or one of another type, for
// which dynamic_cast yields null. The Has check must come first, because the getter returns a
// reference and cannot report a missing controller with null.
JuceVelmoraLib::SoundStoreController* StoreOf(PresetManager* manager)
{
    if (manager == nullptr || !manager->HasPresetBrowserController())
        return nullptr;
    return dynamic_cast<JuceVelmoraLib::SoundStoreController*>(&manager->GetPresetBrowserController());
}

} // namespace

// Tells the root view which slots hold an instrument, refills this instrument's pack rows, then
// refreshes the browser. A std::exception ends the run with a log line, so OnStoreSyncDone carries
// on after a failed reload.
void BaseController::ReloadStorePacks()
{
    try
    {
        if (mRootView != nullptr)
            for (std::uint32_t slot = 1; slot <= 2; ++slot)
            {
                // -1 stands for no instrument and stays when the proxy throws, so a failing slot
                // is reported as inactive and the loop goes on. Proxy slots count from 1, the
                // view's from 0: slot 2 goes out as index 1.
                std::int32_t instrument = -1;
                try
                {
                    instrument = mProxy.GetInstrumentIndexForSlot(slot);
                }
                catch (const std::exception&)
                {
                }
                mRootView->NotifySlotActivated(instrument != -1 ? 1 : 0, static_cast<int>(slot) - 1);
            }
        PresetManager* manager = GetPresetManager();
        if (manager == nullptr || !manager->HasPresetBrowserController())
        {
            VLOG("internal", kLogError, "The preset Browser Controller hasn't been created yet");
            return;
        }
        JuceVelmoraLib::PresetBrowserController& browser = manager->GetPresetBrowserController();
        JuceVelmoraLib::SoundStoreController* store = StoreOf(manager);
        // While a background update is pending the table is left as it is, but the browser refresh
        // below still runs.
        if (!browser.IsBackgroundUpdatePending() && store != nullptr)
        {
            CTiming timing("ActivatedProductsChanged", kLogNotice, true);
            VLOG("internal", kLogNotice, "Loading Purchasable Content into Sound Store Controller");
            // Old rows go before the inserts, so packs that left the product list don't linger and
            // repeated reloads don't pile up rows. The WHERE clause spares other instruments'
            // packs.
            store->GetDatabase().execute("DELETE FROM `Purchasable_Packs` WHERE instrument_id = ?",
                                         {std::int64_t{JuceVelmoraLib::GetProductInstrumentIndex()}});
            store->LoadTestPack();
            // A local pack source offers its own packs.
            if (auto* local = dynamic_cast<LocalContentService*>(manager->GetContentService()))
                for (const JuceVelmoraLib::StorePackInfo& pack : local->GetSource().GetCatalogue())
                    store->InsertPackRow(pack);
            for (const StoreProductRecord& product : mStoreProducts)
                if (product.type == "PresetPack")
                    store->InsertPackRow(MakeStorePackInfo(product));
        }
        browser.UpdateSmartFilledControllers(false);
        browser.filterResultList(true, true);
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "Reloading the store packs failed : ", error.what());
    }
}

// With a productId of 0 the store isn't even looked up, and the notification ends after the first
// log line.
void BaseController::OnStoreDownloadDone(std::int32_t productId, bool ok)
{
    VLOG("internal", kLogNotice, "VDX Download Done!");
    try
    {
        JuceVelmoraLib::SoundStoreController* store = productId != 0 ? StoreOf(GetPresetManager()) : nullptr;
        if (store == nullptr)
            return;
        VLOG("timing", kLogNotice, "[SoundStore] Download OK");
        store->OnDownloadDone(productId, ok);
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "Store download notification failed : ", error.what());
    }
}

void BaseController::OnStoreSyncDone(int flag)
{
    VLOG("internal", kLogNotice, "VDX Sync Done!");
    try
    {
        if (JuceVelmoraLib::SoundStoreController* store = StoreOf(GetPresetManager()))
        {
            // The rows are reloaded first so that RefreshStore finds the new catalogue. The flag
            // is inverted on the way: 0 is passed on as true, any other value as false.
            ReloadStorePacks();
            store->RefreshStore(flag == 0);
        }
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "Store synchronisation notification failed : ", error.what());
    }
}

void BaseController::OnStoreDownloadState(int serviceState, const StoreDownloadRecord& record)
{
    if (JuceVelmoraLib::SoundStoreController* store = StoreOf(GetPresetManager()))
        store->OnDownloadState(MapStoreDownloadState(serviceState), record.flag, record.first, record.second);
}

void BaseController::OnStoreMessage(int flag, std::int32_t instrumentIndex, const std::string& url,
                                    const std::vector<std::string>& urls)
{
    try
    {
        if (JuceVelmoraLib::SoundStoreController* store = StoreOf(GetPresetManager()))
            store->ShowStoreMessage(flag, instrumentIndex, url, urls);
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "Store message failed : ", error.what());
    }
}

// The slot counts from 0 here, as an index into mSlotActions, unlike the slots from 1 in
// ReloadStorePacks. One out of range or without a samples manager is skipped silently.
void BaseController::RegisterStorePackSamples(std::uint32_t slot)
{
    if (slot >= mSlotActions.size() || mSlotActions[slot].mSamplesManager == nullptr)
        return;
    try
    {
        if (JuceVelmoraLib::SoundStoreController* store = StoreOf(GetPresetManager()))
            mSlotActions[slot].mSamplesManager->RegisterSamplesFolder(store->GetCurrentPackPath().string());
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "Registering the store's pack samples failed : ", error.what());
    }
}

} // namespace Velmora::WrapperLib
