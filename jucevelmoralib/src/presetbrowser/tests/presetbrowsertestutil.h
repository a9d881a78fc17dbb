#pragma once

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdata.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"

#include "basictools/tests/testutil.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace BrowserTest {

namespace fs = std::filesystem;
using namespace Velmora::JuceVelmoraLib;
using BtTest::TempDir;

inline std::string Text(Database& db, const std::string& sql, const SqlParams& params = {})
{
    std::string text;
    db.executeText(sql, params, text);
    return text;
}

inline std::vector<std::string> Texts(Database& db, const std::string& sql, const SqlParams& params = {})
{
    std::vector<std::string> texts;
    db.execute(sql, params, CollectTexts, &texts);
    return texts;
}

inline int TableCount(Database& db)
{
    return std::stoi(Text(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"));
}

struct PresetFixture
{
    std::string name;
    std::string pack;
    bool factory = false;
    std::string type = "Lead";
    std::string designer = "Ada";
    std::vector<std::string> characteristics = {};
};

// Writes a preset of this product through the preset library into
// presets / "Halx V3" / kind / pack / name; returns its path.
inline std::string WritePreset(const std::string& presetsFolder, const PresetFixture& fixture,
                               const std::string& instrumentFolder = kProductDisplayName)
{
    PresetData preset;
    preset.mId.mName = fixture.name;
    preset.mId.mPack = fixture.pack;
    preset.mId.mIsFactory = fixture.factory;
    preset.mId.mType = fixture.type;
    preset.mId.mSoundDesigner = fixture.designer;
    preset.mId.mCharacteristics = fixture.characteristics;
    preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
    preset.mId.mInstrumentVersion = "3";
    preset.mValues["Cutoff"] = 0.5f;
    const std::string root = presetsFolder + "/" + instrumentFolder;
    EXPECT_TRUE(preset.SaveToFile(root)) << fixture.name;
    return preset.mId.GetFilePath(root);
}

// Runs the controller's timer 0 as the message thread would until its background update
// has been taken in.
inline void WaitForUpdate(PresetBrowserController& controller)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (controller.IsBackgroundUpdatePending() && std::chrono::steady_clock::now() < deadline)
    {
        controller.timerCallback(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(controller.IsBackgroundUpdatePending());
}

inline std::vector<std::string> Instruments()
{
    return {kProductDisplayName};
}

} // namespace BrowserTest
