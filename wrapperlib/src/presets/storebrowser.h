#pragma once

// The sound store's browser controller for the edit controller: its services bound to the
// preset manager, its timers on JUCE's message thread, and the local content service that
// serves packs from the folder named by the setting HALX_SOUND_STORE_PACKS.

#include "jucevelmoralib/src/soundstore/localpacksource.h"
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"
#include "wrapperlib/src/presets/presetmanager.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

class IPresetServicesHost;

// The folder of the local pack source; empty when the setting is not given (no store).
std::string StorePackSourceFolder();

// A content service over a local pack folder: its answers reach the edit controller on the
// message thread.
class LocalContentService final : public IContentService
{
public:
    LocalContentService(const std::string& folder, IPresetServicesHost& controller);
    ~LocalContentService() override;
    bool RequestDownload(const ContentRequest& request) override;
    bool RequestSynchronisation() override;
    void SendUsageEvent(const std::string&, const std::map<std::string, std::string>&) override {}
    void SendUsageReport(const std::string&, const std::string&, const std::string&) override {}
    JuceVelmoraLib::LocalPackSource& GetSource() { return mSource; }

private:
    void PostDelivery();

    JuceVelmoraLib::LocalPackSource mSource;
    IPresetServicesHost& mController;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

std::unique_ptr<JuceVelmoraLib::SoundStoreController>
MakeSoundStoreController(const std::string& databasePath, PresetManager& manager,
                         const std::vector<std::string>& instruments, JuceVelmoraLib::BrowserControllerOptions options);

} // namespace Velmora::WrapperLib
