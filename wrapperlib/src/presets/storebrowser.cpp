#include "wrapperlib/src/presets/storebrowser.h"

#include "wrapperlib/src/actions/samplesmanager.h"
#include "wrapperlib/src/presets/presetserviceshost.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdataid.h"
#include "jucevelmoralib/src/timers/messagemultitimer.h"

#include "basictools/clog.h"
#include "basictools/pathtools.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

namespace Velmora::WrapperLib {

namespace {

// The store's timers run on JUCE's message thread.
class JuceStoreTimers final : public JuceVelmoraLib::StoreTimers, private JuceVelmoraLib::MessageMultiTimer
{
public:
    ~JuceStoreTimers() override
    {
        for (const int id : {2, 3, 4})
            MessageMultiTimer::stopTimer(id);
    }
    void SetController(JuceVelmoraLib::SoundStoreController* controller) { mController = controller; }
    void startTimer(int id, int milliseconds) override
    {
        StoreTimers::startTimer(id, milliseconds);
        MessageMultiTimer::startTimer(id, milliseconds);
    }
    void stopTimer(int id) override
    {
        StoreTimers::stopTimer(id);
        MessageMultiTimer::stopTimer(id);
    }

private:
    void timerCallback(int id) override
    {
        if (mController != nullptr)
            mController->timerCallback(id);
    }
    JuceVelmoraLib::SoundStoreController* mController = nullptr;
};

} // namespace

std::string StorePackSourceFolder()
{
    const char* folder = std::getenv("HALX_SOUND_STORE_PACKS");
    return folder != nullptr ? folder : "";
}

LocalContentService::LocalContentService(const std::string& folder, IPresetServicesHost& controller)
    : mSource(folder)
    , mController(controller)
{
}

LocalContentService::~LocalContentService()
{
    *mAlive = false;
}

bool LocalContentService::RequestDownload(const ContentRequest& request)
{
    if (!mSource.RequestPackDownload(request.mProductId, request.mDestination))
        return false;
    PostDelivery();
    return true;
}

bool LocalContentService::RequestSynchronisation()
{
    if (!mSource.RequestSynchronisation())
        return false;
    PostDelivery();
    return true;
}

void LocalContentService::PostDelivery()
{
    std::weak_ptr<bool> alive = mAlive;
    juce::MessageManager::callAsync([this, alive] {
        const auto held = alive.lock();
        if (held == nullptr || !*held)
            return;
        mSource.Deliver([this](std::int32_t id, bool ok) { mController.OnStoreDownloadDone(id, ok); },
                        [this](bool ok) { mController.OnStoreSyncDone(ok ? 0 : 1); });
    });
}

std::unique_ptr<JuceVelmoraLib::SoundStoreController>
MakeSoundStoreController(const std::string& databasePath, PresetManager& manager,
                         const std::vector<std::string>& instruments, JuceVelmoraLib::BrowserControllerOptions options)
{
    PresetManager* presets = &manager;
    JuceVelmoraLib::SoundStoreServices services;
    services.requestPackDownload = [presets](std::int32_t id, const std::string& destination) {
        return presets->StartContentDownload(id, destination);
    };
    services.requestSynchronisation = [presets] { return presets->StartContentSynchronisation(); };
    services.saveCurrentSound = [presets](const std::string& folder) -> std::string {
        JuceVelmoraLib::IPresetParamWrapper* wrapper = presets->GetPresetParamWrapper();
        if (wrapper == nullptr)
            return {};
        JuceVelmoraLib::PresetData preset = wrapper->FillPresetData(0);
        // The sound comes back under its own name and bank: a preset read takes them from its
        // file's name and folder.
        preset.mId = presets->mState.mPreset.mId;
        const bool named = JuceVelmoraLib::IsValidPresetFileName(preset.mId.mName)
                           && JuceVelmoraLib::IsValidPresetFileName(preset.mId.mPack);
        const std::string path = named ? folder + "/" + preset.mId.mPack + "/" + preset.mId.mName : folder + "/saved sound";
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        return JuceVelmoraLib::PresetData::WritePresetFile(path, preset) ? path : std::string();
    };
    services.isModified = [presets] { return presets->mState.mModified; };
    services.loadSound = [presets](const std::string& path, bool modified) {
        JuceVelmoraLib::PresetLoader& loader = presets->mPresetLoader;
        const int code =
            loader.InitPresetToLoad(0, path, 0, JuceVelmoraLib::GetProductInstrumentIndex(), true, modified);
        if (code == JuceVelmoraLib::PresetLoader::kPrepared)
            loader.GetTimer().Start(JuceVelmoraLib::PresetLoader::kPollMilliseconds);
    };
    services.getPreference = [presets](const std::string& name, float& value) {
        return presets->GetPreference(name, value);
    };
    services.setPreference = [presets](const std::string& name, float value) { presets->SetPreference(name, value); };
    JuceVelmoraLib::SoundStoreFolders folders;
    folders.temporaryBase = GetFolderOfPath(JuceVelmoraLib::GetPresetsFolder()) + "/tmp";
    folders.samplesRoot = SamplesManager::GetSamplesRootFolder("");
    auto timers = std::make_shared<JuceStoreTimers>();
    auto store = std::make_unique<JuceVelmoraLib::SoundStoreController>(databasePath, &manager, instruments,
                                                                       std::move(options), std::move(services),
                                                                       std::move(folders), timers);
    timers->SetController(store.get());
    return store;
}

} // namespace Velmora::WrapperLib
