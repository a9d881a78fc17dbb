/*
 * Sets up a complete store in a temporary folder for tests: the constructor lays out files, Open
 * builds the controller over them, and LoadCatalogue fills the pack table from the local source.
 * Requests made by the controller go to that source, and their results come back when a test calls
 * Deliver. What the controller does to the outside is kept in plain members, such as the details
 * view's lists, loaded sounds and preferences, for the test to compare.
 */
#pragma once

// A data folder with a presets folder, the store's fixtures copied in, a local content service
// and a sound store controller over them; a recording details view.

#include "jucevelmoralib/src/presetbrowser/tests/presetbrowsertestutil.h"
#include "jucevelmoralib/src/preset/safefile.h"
#include "jucevelmoralib/src/soundstore/localpacksource.h"
#include "jucevelmoralib/src/soundstore/soundstorecontroller.h"

namespace StoreTest {

using namespace BrowserTest;

// Appends to a list on each call, so a test can check the order and number of calls as well as the
// values. Of a pack only the name is kept.
class RecordingDetails : public PackInfoView
{
public:
    void ShowPack(const StorePackInfo& pack) override { shown.push_back(pack.name); }
    void ShowStatus(int state) override { states.push_back(state); }
    void SetActionButtonState(int state) override { buttons.push_back(state); }
    void UpdateDescription(const StorePackInfo& pack) override { descriptions.push_back(pack.name); }
    void OpenView() override { ++opened; }
    void CloseView() override { ++closed; }

    std::vector<std::string> shown;
    std::vector<int> states;
    std::vector<int> buttons;
    std::vector<std::string> descriptions;
    int opened = 0;
    int closed = 0;
};

class StoreFixture
{
public:
    // The source gets its path before the folder exists; the copy in the body fills it. No
    // controller exists until Open is called, so a test can still change files or preferences
    // first.
    explicit StoreFixture(bool withTestPack = false) : source(dir / "source")
    {
        fs::create_directories(Presets());
        fs::copy(std::string(HALX_STORE_FIXTURE) + "/source", dir / "source", fs::copy_options::recursive);
        if (withTestPack)
            fs::copy(std::string(HALX_STORE_FIXTURE) + "/Shared", dir / "Velmora/Shared", fs::copy_options::recursive);
        // One user preset and one factory preset that already belongs to "Night Pads", the name of
        // a pack in the fixtures.
        userPreset = WritePreset(Presets(), {"My Lead", "Mine", false});
        factoryPreset = WritePreset(Presets(), {"Old Pad", "Night Pads", true});
    }
    std::string Presets() const { return dir / "Velmora/Presets"; }

    // The callbacks capture this fixture by pointer, so it must stay in place for as long as the
    // controller lives.
    void Open()
    {
        SoundStoreServices services;
        services.requestPackDownload = [this](std::int32_t id, const std::string& destination) {
            return source.RequestPackDownload(id, destination);
        };
        services.requestSynchronisation = [this] { return source.RequestSynchronisation(); };
        // Writes a small file whose content is the sound's name and returns its path; the counter
        // shows how often a save was asked for.
        services.saveCurrentSound = [this](const std::string& folder) {
            ++soundSaves;
            const std::string path = folder + "/" + currentSound;
            BtTest::WriteFile(path, currentSound);
            return path;
        };
        services.isModified = [] { return true; };
        // For a preference that was not set, the answer is false and the caller's value is left
        // untouched.
        services.getPreference = [this](const std::string& name, float& value) {
            const auto found = preferences.find(name);
            if (found == preferences.end())
                return false;
            value = found->second;
            return true;
        };
        services.setPreference = [this](const std::string& name, float value) { preferences[name] = value; };
        services.loadSound = [this](const std::string& path, bool modified) {
            // Records the file's content, with "*" added when the sound is loaded as modified:
            // "User Sound*".
            loadedSounds.push_back(BtTest::ReadFile(path) + (modified ? "*" : ""));
        };
        // The database file lies in the presets folder, and GetPresetsFolder derives its answer
        // from that, so the controller works on the folder returned by Presets().
        controller = std::make_unique<SoundStoreController>(Presets() + "/db.db3", nullptr, Instruments(),
                                                            BrowserControllerOptions{}, services,
                                                            SoundStoreFolders{dir / "Velmora/tmp", dir / "Samples"});
        WaitForUpdate(*controller);
        // Attached only after the first update has finished, so calls to the view begin from a
        // settled state.
        controller->SetViews(nullptr, &details);
    }
    // The catalogue-changed road of the edit controller.
    void LoadCatalogue()
    {
        // Only this instrument's rows go. They must be gone before the test pack and the source's
        // packs are inserted, or a second call would meet its own earlier rows.
        controller->GetDatabase().execute("DELETE FROM `Purchasable_Packs` WHERE instrument_id = ?",
                                          {std::int64_t{GetProductInstrumentIndex()}});
        controller->LoadTestPack();
        for (const StorePackInfo& pack : source.GetCatalogue())
            controller->InsertPackRow(pack);
        controller->UpdateSmartFilledControllers(true);
    }
    // Passes the source's answers to the controller: downloads to OnDownloadDone, synchronisation
    // to RefreshStore.
    void Deliver()
    {
        source.Deliver([this](std::int32_t id, bool ok) { controller->OnDownloadDone(id, ok); },
                       [this](bool ok) { controller->RefreshStore(ok); });
    }
    // The pack is selected before the store opens, so opening already finds it as the selection.
    // Open must have been called.
    void OpenOnPack(const std::string& name)
    {
        controller->GetStoreBanksColumn().SetSelectedItems({name}, false);
        controller->SetStoreOpened(true);
    }
    // Every file below the presets folder with its content.
    std::map<std::string, std::string> PresetFiles() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Presets()))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("db.db3", 0) != 0)
                files[fs::relative(entry.path(), Presets()).string()] = BtTest::ReadFile(entry.path().string());
        return files;
    }

    // Declared first because source is built from it; members are initialised in the order of
    // declaration.
    TempDir dir;
    LocalPackSource source;
    // Stands before the controller, which holds a pointer to it, and is therefore destroyed after
    // it.
    RecordingDetails details;
    std::unique_ptr<SoundStoreController> controller;
    std::string userPreset;
    std::string factoryPreset;
    std::string currentSound = "User Sound";
    int soundSaves = 0;
    std::vector<std::string> loadedSounds;
    std::map<std::string, float> preferences;
};

} // namespace StoreTest
