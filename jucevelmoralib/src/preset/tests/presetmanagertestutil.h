/*
 * Stands in for the surroundings of a preset manager, so that tests need no plug-in, database or
 * real message thread. The parameter wrapper keeps values in memory, the browser access answers
 * from a folder on disk, and the message thread holds tasks back until a test runs them. Calls are
 * logged as plain strings or values in public vectors, in call order, which tests compare with
 * what they expect. Nothing here empties those vectors, so a test that checks a later phase has to
 * clear them itself.
 */
#pragma once

#include "presettestutil.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/ipresetmanager.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace PresetTest {

using namespace Velmora::JuceVelmoraLib;

// Parameters of a small instrument: name, child, live value, value applied when a preset has
// none. Every slot stores the same parameters, unless the wrapper is built with slot
// parameters: then each parameter belongs to its own slot and a preset stores the parameters
// of slot n under "_Slot<n>_" + name, as the plug-in's wrapper does.
class FakeParamWrapper : public IPresetParamWrapper
{
public:
    // A parameter's id is its index in the vector given to the constructor, so the order of that
    // vector matters.
    struct Param
    {
        std::string name;
        std::int32_t child = 0;
        float value = 0.0f;
        float reset = 0.0f;
        std::uint32_t slot = 0;
    };

    explicit FakeParamWrapper(std::vector<Param> params, bool slotParams = false)
        : mParams(std::move(params)), mSlotParams(slotParams)
    {
    }

    void BeforeLoad(const PresetData& preset, std::uint32_t slot) override
    {
        calls.push_back("BeforeLoad " + preset.mId.mName + " " + std::to_string(slot));
    }
    void BeforeSave(const PresetData& preset, std::uint32_t slot) override
    {
        calls.push_back("BeforeSave " + preset.mId.mName + " " + std::to_string(slot));
    }
    void ApplyParameter(const PresetData& preset, std::uint32_t id) override
    {
        // An id outside the vector makes at throw std::out_of_range instead of touching foreign
        // memory.
        Param& param = mParams.at(id);
        const auto found = preset.mValues.find(Key(param));
        // The reset value replaces whatever the previous preset left behind. With value 0.8, reset
        // 0.1 and no entry in the preset, the result is 0.1.
        param.value = found != preset.mValues.end() ? found->second : param.reset;
        // Samples the manager's applying flag at the moment a parameter is set, since after the
        // load it would be too late to see. Without a manager nothing is recorded.
        if (mManager() != nullptr)
            applyingSeen.push_back(mManager()->mApplying);
    }
    void FillParameter(PresetData& preset, std::uint32_t id) override
    {
        // Uses the same key as ApplyParameter, so a saved value is found again on load.
        preset.mValues[Key(mParams.at(id))] = mParams.at(id).value;
    }
    std::string GetParameterName(std::uint32_t id) override { return mParams.at(id).name; }
    std::int32_t GetParameterChild(std::uint32_t id) override { return mParams.at(id).child; }
    std::vector<std::uint32_t> GetParameterIds(std::uint32_t slot) override
    {
        slots.push_back(slot);
        std::vector<std::uint32_t> ids;
        // Without slot parameters the requested slot makes no difference and the full list of ids
        // comes back.
        for (std::uint32_t i = 0; i < mParams.size(); ++i)
            if (!mSlotParams || mParams[i].slot == slot)
                ids.push_back(i);
        return ids;
    }

    // Matches name and slot together, so parameters built without a slot are found under the
    // default slot 0.
    float Value(const std::string& name, std::uint32_t slot = 0) const
    {
        for (const Param& param : mParams)
            if (param.name == name && param.slot == slot)
                return param.value;
        // Marks the test as failed but lets it go on with 0.
        ADD_FAILURE() << "no parameter " << name;
        return 0.0f;
    }
    // Ignores the slot: parameters that share the name in several slots all get the value, and an
    // unknown name changes nothing.
    void Set(const std::string& name, float value)
    {
        for (Param& param : mParams)
            if (param.name == name)
                param.value = value;
    }

    std::vector<std::string> calls;
    std::vector<std::uint32_t> slots;
    std::vector<bool> applyingSeen;

private:
    // Asked for on each use and not kept, since the constructor receives no manager.
    IPresetManager* mManager() const { return GetPresetManager(); }
    std::string Key(const Param& param) const
    {
        // Slot 0 keeps the bare name even with slot parameters: Cutoff is stored as Cutoff for
        // slot 0 and as _Slot2_Cutoff for slot 2.
        return mSlotParams && param.slot != 0 ? "_Slot" + std::to_string(param.slot) + "_" + param.name : param.name;
    }
    std::vector<Param> mParams;
    bool mSlotParams = false;
};

// The database of a presets folder: every preset file under root / instrument / kind / pack.
class FolderBrowserAccess : public PresetBrowserAccess
{
public:
    explicit FolderBrowserAccess(std::string root) : mRoot(std::move(root)) {}

    std::string GetPresetFilePath(const PresetDataId& id) override
    {
        const std::string path =
            id.GetFilePath(mRoot + "/" + GetInstrumentDisplayName(static_cast<std::uint32_t>(id.mInstrumentIndex)));
        std::error_code error;
        // An empty string stands for a preset without a file.
        return fs::is_regular_file(path, error) ? path : std::string();
    }
    bool PresetNameExists(const std::string& name) override
    {
        // The whole file name has to match, extension included.
        for (const std::string& path : Files())
            if (fs::path(path).filename() == name)
                return true;
        return false;
    }
    bool PackExists(const std::string& name) override
    {
        // A pack is the folder that directly holds a file. An empty pack folder is not found,
        // because Files lists regular files only.
        for (const std::string& path : Files())
            if (fs::path(path).parent_path().filename() == name)
                return true;
        return false;
    }
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t, bool) override
    {
        // Logs the request and stores nothing else; the lookups above read the disk anew, so they
        // see a file as soon as it is there.
        added.push_back(id.mPack + "/" + id.mName + " -> " + path);
        return 0;
    }
    void UpdatePlaylist(const std::string& name, std::int32_t idx, bool) override
    {
        calls.push_back("UpdatePlaylist " + name + " " + std::to_string(idx));
    }
    void SetPlaylistEntry(const std::string& path, std::int32_t playlist, std::int32_t entry, bool) override
    {
        calls.push_back("SetPlaylistEntry " + path + " " + std::to_string(playlist) + " " + std::to_string(entry));
    }
    void UpdateSmartFilledControllers(bool first) override
    {
        calls.push_back(std::string("UpdateSmartFilledControllers ") + (first ? "1" : "0"));
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        std::error_code error;
        // The recursive iterator would throw on a missing root, which is a normal state before the
        // first save.
        if (!fs::exists(mRoot, error))
            return files;
        for (const auto& entry : fs::recursive_directory_iterator(mRoot))
            if (entry.is_regular_file())
                files.push_back(entry.path().string());
        // Directory order is unspecified; sorting makes the results repeatable.
        std::sort(files.begin(), files.end());
        return files;
    }

    std::vector<std::string> added;
    std::vector<std::string> calls;

private:
    std::string mRoot;
};

// A message thread that is never the caller's: posted tasks wait until Run.
class QueuedMessageThread : public PresetMessageThread
{
public:
    bool IsMessageThread() override { return onMessageThread; }
    void Post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void Run()
    {
        // Runs until the queue is empty, including tasks that were posted by the tasks it runs. A
        // task that keeps posting itself would not let it end.
        while (!tasks.empty())
        {
            auto task = std::move(tasks.front());
            // The task leaves the queue before it runs, so it can post new ones without disturbing
            // the entry in use.
            tasks.pop_front();
            task();
        }
    }
    // A test sets this to true to play the case where the caller is on the message thread.
    bool onMessageThread = false;
    std::deque<std::function<void()>> tasks;
};

struct RecordingListener : IPresetManager::IListener
{
    void OnCurrentPresetChanged() override { events.push_back("changed"); }
    void OnPresetLoadRequested(const PresetDataId& id, int slot, int index) override
    {
        // Gives texts such as "load Deep 0 3": name, slot, index.
        events.push_back("load " + id.mName + " " + std::to_string(slot) + " " + std::to_string(index));
    }
    std::vector<std::string> events;
};

// Fills the identifier fields a test usually needs and leaves the others at their defaults. The
// values are taken by copy and moved in, so a caller's map stays usable.
inline PresetData MakeHalxPreset(const std::string& name, const std::string& pack,
                                 std::map<std::string, float> values = {})
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = pack;
    preset.mId.mInstrumentIndex = kHalxInstrumentIndex;
    preset.mValues = std::move(values);
    return preset;
}

} // namespace PresetTest
