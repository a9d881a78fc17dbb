/*
 * Connects the plug-in's controller with the preset manager, the preset browser, the start preset
 * and the preferences file. The start preset is loaded into a member first, the manager is made
 * next, and the database check then prepares the browser and applies the preset; without a manager
 * no browser is prepared. Values coming from presets are set at once when the calling thread holds
 * the message thread, and otherwise go through the controller's own calls or its queue. Files that
 * every instance reads are cached for the process under a stamp of the file's state. Trouble with
 * files is mostly logged and the plug-in goes on, while a parameter description or database
 * setting with a wrong instrument name throws.
 */
#include "wrapperlib/src/presets/controllerpresetservices.h"

#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/jucepresetservices.h"
#include "jucevelmoralib/src/presetbrowser/presetbrowsercontroller.h"
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/internalparamvalues.h"
#include "wrapperlib/src/presets/factoryinstall.h"
#include "wrapperlib/src/presets/jucebrowsertimers.h"
#include "wrapperlib/src/presets/storebrowser.h"
#include "jucevelmoralib/src/presetbrowser/playlistfile.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/xmltools.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <public.sdk/source/vst/vstparameters.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace Velmora::WrapperLib {

namespace fs = std::filesystem;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;

namespace {

// Position in the controller's table of common controls; CheckParamXmlInstrumentIds looks up slot
// 0's id with it.
constexpr std::size_t kCommonSlotChoice1 = 2;
constexpr std::size_t kReservedFilterDisplay = 4;

// Set once a browser controller of the process has been made (and with it the presets folder's
// scan started).
std::atomic<bool> sBrowserMadeInProcess{false};

// Reads the file twice: the strict reader only decides whether it is acceptable, and JUCE's parser
// builds the tree that callers get. A missing, refused or rootless file gives null, so callers
// need one check for all of these.
std::unique_ptr<juce::XmlElement> ParseXml(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return nullptr;
    // A file that the strict reader refuses counts as not parsed.
    try
    {
        XmlDocument strict;
        std::string buffer;
        if (!XmlTools::ParseFile(path.string(), strict, buffer, true) || strict.first_node() == nullptr)
            return nullptr;
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "[XML] Error on parse file ", path.string(), " : ", error.what());
        return nullptr;
    }
    juce::XmlDocument document(juce::File(juce::String(path.string())));
    // This call does the parsing, so the error text asked for below is meaningful only after it.
    auto xml = document.getDocumentElement();
    if (!document.getLastParseError().isEmpty())
        return nullptr;
    return xml;
}

// What the database set-up reads from the editor's description: a file of the installed
// product, parsed once per process while its path, size, times and inode stay the same.
struct GuiDatabaseSettings
{
    bool mRootNode = false;     // the file parsed and its root is "rootnode"
    bool mDatabase = false;     // it has a "database" element
    // Tells a missing attribute, which stands for the product's own instrument, from one that is
    // present and gets split into names.
    bool mInstrumentsSet = false;
    std::string mInstruments;   // that element's "instruments" attribute
};

// A file's identity and version as the file system gives them: two equal stamps name the same
// unchanged file.
struct FileStamp
{
    std::string mPath;
    // In the order that StampOf fills them: size, modification seconds and nanoseconds,
    // change-time nanoseconds, inode, device.
    std::array<std::uint64_t, 6> mFields{};
    bool operator==(const FileStamp& other) const { return mPath == other.mPath && mFields == other.mFields; }
};

// Returns false and leaves the stamp as it was when the file cannot be examined; callers then
// neither use nor fill their cache.
bool StampOf(const std::string& path, FileStamp& stamp)
{
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0)
        return false;
    stamp.mPath = path;
    // Size and modification time alone could match after a replacement; inode and change time help
    // to tell the two files apart.
    stamp.mFields = {static_cast<std::uint64_t>(status.st_size), static_cast<std::uint64_t>(status.st_mtim.tv_sec),
                     static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
                     static_cast<std::uint64_t>(status.st_ctim.tv_nsec), static_cast<std::uint64_t>(status.st_ino),
                     static_cast<std::uint64_t>(status.st_dev)};
    return true;
}

// Gives the default settings, with every flag false, when the file is missing, unreadable or has
// another root. The cache has one entry, so a different path or a changed file replaces what was
// there.
GuiDatabaseSettings ReadGuiDatabaseSettings(const std::string& path)
{
    static std::mutex mutex;
    static std::optional<std::pair<FileStamp, GuiDatabaseSettings>> cached;
    FileStamp stamp;
    // Taken before the parse and compared with a second stamp after it, so that settings are
    // stored only under a state the file kept throughout.
    const bool stamped = StampOf(path, stamp);
    {
        // Held for the look-up alone. Parsing runs unlocked, so two instances may read the same
        // file at once, and the later one to finish sets the cache.
        std::lock_guard<std::mutex> lock(mutex);
        if (stamped && cached && cached->first == stamp)
            return cached->second;
    }
    GuiDatabaseSettings settings;
    if (const auto root = ParseXml(path); root != nullptr && root->hasTagName("rootnode"))
    {
        settings.mRootNode = true;
        if (const juce::XmlElement* database = root->getChildByName("database"))
        {
            settings.mDatabase = true;
            settings.mInstrumentsSet = database->hasAttribute("instruments");
            settings.mInstruments = database->getStringAttribute("instruments").toStdString();
        }
    }
    FileStamp after;
    std::lock_guard<std::mutex> lock(mutex);
    // A file that changed while it was read is read again next time.
    if (stamped && StampOf(path, after) && after == stamp)
        cached.emplace(stamp, settings);
    else
        cached.reset();
    return settings;
}

// Keeps empty parts: "a,,b" gives "a", "", "b", and an empty text gives one empty part. The result
// therefore has at least one element, which FindInitPresetPath relies on when it calls front().
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

void LogInitPresetFailure(const std::string& message, const std::string& relative, const std::string& full)
{
    VLOG("init", kLogError, message, "\n[LOG] ## initPresetPath = ", relative, "\n[LOG] ## path = ", full);
}

// The preferences file in the user's data folder, beside the user's MIDI-learn file: the
// bundle's own folder may be read-only or shared.
class UserPreferences final : public Preferences
{
public:
    explicit UserPreferences(const IPresetServicesHost& host) : mHost(host) {}
    // Worked out anew at each call from the host's path: "/u/data/learn.xml" gives
    // "/u/data/plugin.pref.xml".
    std::string GetFilePath() const override
    {
        return (fs::path(mHost.UserMidiLearnPath()).parent_path() / "plugin.pref.xml").string();
    }

private:
    // Not owned: the host has to outlive this object.
    const IPresetServicesHost& mHost;
};

} // namespace

// Works in two passes. The text pass refuses absolute paths, backslashes, null characters and
// empty, "." or ".." parts, so "a/../b" and "a//b" both fail. The second pass resolves links on
// disk, so a link inside the folder that leads out of it is refused as well.
bool IsContainedRelativePath(const std::string& folder, const std::string& relative)
{
    if (relative.empty() || relative.front() == '/' || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos)
        return false;
    for (const std::string& part : Split(relative, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    std::error_code error;
    // The weak form accepts a path whose last parts do not exist yet, so a missing file is not an
    // error here.
    const fs::path root = fs::weakly_canonical(fs::path(folder), error);
    if (error)
        return false;
    const fs::path target = fs::weakly_canonical(fs::path(folder) / relative, error);
    if (error)
        return false;
    // Compares whole path components: "/p/presets2/x" shares its first letters with "/p/presets",
    // but not its second component. A target shorter than the root stops early and is refused.
    const auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return mismatch.first == root.end();
}

// Brings the shared featured file up to date, then returns the product's first featured preset, or
// else a file of its factory folder. The result is relative to the presets folder, and empty when
// nothing was found.
std::string FindInitPresetPath(const std::string& productName, const std::string& presetsFolder,
                               const std::string& featuredFileName)
{
    if (productName.empty())
        return std::string();
    const fs::path productCopy = fs::path(presetsFolder) / productName / featuredFileName;
    const fs::path sharedCopy = fs::path(presetsFolder) / featuredFileName;
    try
    {
        const auto product = ParseXml(productCopy);
        std::error_code error;
        // A missing shared file is copied over even if the product's copy did not parse; an
        // existing one is replaced only after a version comparison.
        if (!fs::exists(sharedCopy, error))
        {
            if (fs::is_regular_file(productCopy, error))
                fs::copy_file(productCopy, sharedCopy);
        }
        else if (product != nullptr)
        {
            const auto shared = ParseXml(sharedCopy);
            // A missing version attribute counts as 0. With shared 2 and product 3 the file is
            // replaced; equal versions keep the shared file, and so does a shared file that does
            // not parse.
            if (shared != nullptr && shared->getIntAttribute("version") < product->getIntAttribute("version"))
            {
                // copy_file without options fails on an existing target, so the old file is
                // removed first.
                fs::remove(sharedCopy);
                fs::copy_file(productCopy, sharedCopy);
            }
        }
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogWarning, "featured presets file not updated: ", error.what());
    }

    // Parsed here again because the step above may have created or replaced the file.
    const auto shared = ParseXml(sharedCopy);
    if (shared == nullptr)
        return std::string();
    for (auto* item : shared->getChildWithTagNameIterator("item"))
    {
        std::string path = item->getStringAttribute("path").toStdString();
        // The browser's database reads the same file and writes its paths below the presets
        // folder with a leading separator: both forms name a file below the presets folder.
        if (!path.empty() && path.front() == '/')
            path.erase(0, 1);
        // An empty path gives an empty first part, which cannot equal the product name since that
        // was checked at the start.
        if (Split(path, '/').front() != productName)
            continue;
        if (!IsContainedRelativePath(presetsFolder, path))
        {
            VLOG("init", kLogError, "featured preset path refused (outside the presets folder): ", path);
            // A refused entry does not end the search: a later item of the same product can still
            // be chosen.
            continue;
        }
        return path;
    }

    const fs::path factory = fs::path(presetsFolder) / productName / "Factory" / "Factory";
    std::error_code error;
    if (!fs::is_directory(factory, error))
        return std::string();
    // The order of a directory listing is not defined, so which factory preset comes first depends
    // on the file system.
    for (const auto& entry : fs::directory_iterator(factory, error))
    {
        const std::string name = entry.path().filename().string();
        // Passes over hidden files, whose names start with a dot.
        if (entry.is_regular_file(error) && (name.size() < 2 || name[0] != '.'))
            return productName + "/Factory/Factory/" + name;
    }
    return std::string();
}

// Fills the preset only on success; on any failure the caller's object keeps its content and the
// reason is logged.
bool ReadInitPresetFile(const std::string& relativePath, const std::string& presetsFolder, PresetData& preset)
{
    // Without a folder the relative path is used as it stands.
    const std::string full = presetsFolder.empty() ? relativePath : presetsFolder + "/" + relativePath;
    if (relativePath.empty() || !std::ifstream(full, std::ios::binary).good())
    {
        LogInitPresetFailure("Load preset failed [File not found] ", relativePath, full);
        return false;
    }
    // Every instance starts from this file, twice: it is read once while it stays the same.
    static std::mutex mutex;
    static std::optional<std::pair<FileStamp, PresetData>> cached;
    FileStamp stamp;
    const bool stamped = StampOf(full, stamp);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stamped && cached && cached->first == stamp)
        {
            preset = cached->second;
            return true;
        }
    }
    try
    {
        // Read into a local object, so that an exception halfway leaves the caller's preset alone.
        PresetData read;
        std::ifstream file(full, std::ios::binary);
        PresetData::LoadFromStream(read, file);
        // Done before the preset goes into the cache, so that cached copies need no refresh.
        PresetData::RefreshAllSlots(read);
        FileStamp after;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stamped && StampOf(full, after) && after == stamp)
                cached.emplace(stamp, read);
            else
                cached.reset();
        }
        // Moved only now, after the cache has taken its copy.
        preset = std::move(read);
        return true;
    }
    catch (const std::exception& error)
    {
        LogInitPresetFailure(std::string("Read preset failed : ") + error.what() + " ", relativePath, full);
        return false;
    }
}

// --- browser access ------------------------------------------------------------------------

std::string BrowserControllerAccess::GetPresetFilePath(const PresetDataId& id)
{
    return mBrowser.GetPresetFilePath(id);
}

bool BrowserControllerAccess::PresetNameExists(const std::string& name)
{
    return mBrowser.PresetNameExists(name);
}

bool BrowserControllerAccess::PackExists(const std::string& name)
{
    return mBrowser.PackExists(name);
}

int BrowserControllerAccess::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, std::uint64_t time,
                                               bool useTransaction)
{
    return mBrowser.AddOrUpdatePreset(id, path, time, useTransaction);
}

void BrowserControllerAccess::UpdatePlaylist(const std::string& name, std::int32_t idx, bool notify)
{
    mBrowser.UpdatePlaylist(name, idx, notify);
}

void BrowserControllerAccess::SetPlaylistEntry(const std::string& path, std::int32_t playlistIdx,
                                               std::int32_t entryIdx, bool notify)
{
    mBrowser.SetPlaylistEntry(path, playlistIdx, entryIdx, notify);
}

void BrowserControllerAccess::UpdateSmartFilledControllers(bool first)
{
    mBrowser.UpdateSmartFilledControllers(first);
}

// --- the controller's values ----------------------------------------------------------------

float ControllerParameters::GetVstParameterValue(std::uint32_t id)
{
    // The host's parameter object comes first; the controller's stored value serves ids that have
    // none.
    if (Steinberg::Vst::Parameter* param = mController.HostParameterObject(id))
        return static_cast<float>(param->getNormalized());
    return mController.GetVstValue(id);
}

namespace {

// True on the message thread or while the calling thread holds it (a host call).
bool HoldsMessageThread()
{
    // Asks without creating: with no message manager in the process, no thread can hold it and the
    // answer is false.
    juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->currentThreadHasLockedMessageManager();
}

} // namespace

// Has two ways. With the message thread held and the parameter known, the value is set at once and
// that call's result is returned; otherwise the controller takes it and the result is true.
bool ControllerParameters::SetVstValue(std::uint32_t id, float value, std::int32_t kind)
{
    if (HoldsMessageThread() && mController.FindParam(id) != nullptr)
        return mController.SetParamFromX(kind, id, ParamValue(value));
    mController.SetVstValue(id, value, kind);
    return true;
}

bool ControllerParameters::GetInternalValue(std::uint32_t id, const void*& data, std::uint64_t& size)
{
    std::uint32_t bytes = 0;
    const bool found = mController.GetInternalValue(id, bytes, data);
    // Written even when the id was not found, so callers have to look at the result before the
    // size.
    size = bytes;
    return found;
}

// Sets at once under the same conditions as SetVstValue, with one more: the size must fit the
// descriptor's value unless the parameter may vary in size. For a fixed 10-byte parameter, 3 bytes
// can go this way, while 11 are left to the controller's own call and its answer.
bool ControllerParameters::SetInternalValue(std::uint32_t id, const void* data, std::uint64_t size, std::int32_t kind)
{
    const ParamDescriptor& desc = mController.GetParamDescProxy().GetDescriptor(id);
    if (HoldsMessageThread() && mController.FindParam(id) != nullptr &&
        (desc.HasFlag(kVariableSize) || size <= desc.mData.GetDataSize()))
    {
        ParamValue value;
        if (desc.mData.IsFloat())
        {
            // Fewer than four bytes, or no data at all, set the float to zero.
            float f = 0.0f;
            if (data != nullptr && size >= 4)
                std::memcpy(&f, data, 4);
            value.SetFloat(f);
        }
        else
            value.SetData(data, size);
        mController.SetParamFromX(kind, id, value);
        return true;
    }
    return mController.SetInternalValue(id, static_cast<std::uint32_t>(size), data, kind);
}

// For internal parameters, -1 stands for no usable value: unknown id, null data or a size other
// than four. Host parameters do not get this check.
float ControllerParameters::GetParamValueAsFloat(std::uint32_t id)
{
    if (!InternalParamIds::IsInternalParam(id))
        return GetVstParameterValue(id);
    const void* data = nullptr;
    std::uint64_t size = 0;
    if (!GetInternalValue(id, data, size) || data == nullptr || size != 4)
        return -1.0f;
    float value = 0.0f;
    // Copied and not cast, because the bytes need not be aligned for a float.
    std::memcpy(&value, data, 4);
    return value;
}

// --- the services ----------------------------------------------------------------------------

ControllerPresetServices::ControllerPresetServices(IPresetServicesHost& controller)
    : mController(controller), mParameters(controller), mPreferences(std::make_unique<UserPreferences>(controller))
{
}

ControllerPresetServices::~ControllerPresetServices()
{
    // Done here so that the manager's parts are taken down in their fixed order and not in the
    // order of the members.
    DeletePresetManager();
}

// Installs the bundle's factory presets if needed, then finds and reads the start preset.
// Exceptions end here as a log entry and false, so a broken preset does not stop the plug-in from
// starting.
bool LoadProductInitPreset(const std::string& paramXml, PresetData& preset)
{
    try
    {
        const std::string folder = JuceVelmoraLib::GetPresetsFolder();
        // The bundle's factory presets (and the product's featured file) reach the user's folder
        // first, where the browser and the featured-file rules look for them. They lie beside
        // the processor contents file, in the bundle's resources folder.
        if (!paramXml.empty())
        {
            // Every instance starts here, twice (component and controller): once the process
            // has found or made a complete copy of the bundle's presets, it looks no more while
            // the copy's product folder is there.
            static std::mutex mutex;
            // Pairs of bundle and user folder whose copy had no failures; a pair that is absent is
            // installed again.
            static std::set<std::pair<std::string, std::string>> complete;
            // "/b/Resources/params.xml" gives "/b/Resources/presets".
            const std::string bundle = (fs::path(paramXml).parent_path() / "presets").string();
            // Held during the whole installation, so that two instances of the process do not copy
            // the same files at once.
            const std::lock_guard<std::mutex> lock(mutex);
            std::error_code error;
            // When the product's folder has been deleted since, the pair is forgotten and the
            // presets are copied again.
            if (!fs::is_directory(fs::path(folder) / ControllerPresetServices::kProductName, error))
                complete.erase({bundle, folder});
            // One failed file keeps the pair out of the set, so the next instance tries again.
            if (complete.count({bundle, folder}) == 0 && InstallFactoryPresets(bundle, folder).mFailed == 0)
                complete.insert({bundle, folder});
        }
        return ReadInitPresetFile(FindInitPresetPath(ControllerPresetServices::kProductName, folder,
                                                     ControllerPresetServices::kFeaturedFileName),
                                  folder, preset);
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "init preset not loaded: ", error.what());
        return false;
    }
}

void ControllerPresetServices::LoadInitPreset()
{
    // Emptied first, so that after a failed load no earlier preset is left to be applied.
    mInitPreset = PresetData();
    LoadProductInitPreset(mController.GetParamXml(), mInitPreset);
}

// Compares the instrument names listed in the parameter description with the built-in catalogue
// and throws at the first difference, since a choice would otherwise select another instrument
// than the one it shows.
void ControllerPresetServices::CheckParamXmlInstrumentIds()
{
    const std::int32_t first = mController.GetCommonControlId(kCommonSlotChoice1, 0);
    // -1 means that there is no such control, and so nothing to compare.
    if (first == -1)
        return;
    // The two choice parameters have neighbouring ids, so the second is the first plus one.
    for (std::uint32_t id : {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first) + 1})
    {
        const ParamDescriptor& desc = mController.GetParamDescProxy().GetDescriptor(id);
        for (std::size_t i = 0; i < desc.mDiscreteValues.size(); ++i)
        {
            // Without a processor value of its own, a choice stands for its position: with names
            // A, B, C and processor values 4, 7, the indices are 4, 7 and 2.
            const std::int32_t index =
                i < desc.mDiscreteProcessorValues.size() ? desc.mDiscreteProcessorValues[i] : static_cast<std::int32_t>(i);
            // An index outside the catalogue gives an empty name, which then differs from any name
            // in the description.
            const std::string name = index >= 0 && static_cast<std::uint32_t>(index) < JuceVelmoraLib::kInstrumentCatalogueSize
                                         ? JuceVelmoraLib::GetInstrumentName(static_cast<std::uint32_t>(index))
                                         : std::string();
            if (name != desc.mDiscreteValues[i])
                VTHROW("Error in " + mController.GetParamXml() + ":\ninstrument id " + std::to_string(index) +
                       " corresponds to name '" + name + "', but the name in the param xml is '" +
                       desc.mDiscreteValues[i] + "'.\n" +
                       "Please modify the param xml to match the content of InstrumentIds.\n");
        }
    }
}

void ControllerPresetServices::CreatePresetManager(const std::string& /*presetsFolder*/)
{
    // An earlier manager is taken down in order before its replacement is made.
    DeletePresetManager();
    // The manager gets plain pointers to this object and its parameters, so it must be deleted
    // before they go.
    mPresetManager = std::make_unique<PresetManager>(&mParameters, this);
    mPresetManager->mPresetsRoot = JuceVelmoraLib::GetPresetsFolder();
    mPresetManager->GetParamWrapper().SetExcludedIds(mController.RunningInstanceIds());
    JuceVelmoraLib::InstallJucePresetServices(*mPresetManager);
}

// Chooses the database path and instrument list from the editor's description, prepares the
// browser and then applies the start preset. An unknown instrument name throws before either of
// the last two steps.
void ControllerPresetServices::CheckInstrumentsDatabase()
{
    const std::string gui = mController.GetGuiXml();
    // The defaults have no root node, so an empty path and an unreadable file both take the
    // fallback below.
    GuiDatabaseSettings settings;
    if (!gui.empty())
        settings = ReadGuiDatabaseSettings(gui);
    if (!settings.mRootNode)
    {
        VLOG("init", kLogError, "GUI XML file not found for database initialization ", gui);
        // Presets still load and save without the editor's description.
        PrepareBrowser((fs::path(JuceVelmoraLib::GetPresetsFolder()) / "db.db3").string(),
                       {JuceVelmoraLib::GetInstrumentName(
                           static_cast<std::uint32_t>(JuceVelmoraLib::GetProductInstrumentIndex()))},
                       false);
        ApplyInitPreset();
        return;
    }
    std::string databasePath = (fs::path(JuceVelmoraLib::GetPresetsFolder()) / "db.db3").string();
    const auto product = static_cast<std::uint32_t>(JuceVelmoraLib::GetProductInstrumentIndex());
    const std::string own = JuceVelmoraLib::GetInstrumentName(product);
    // Accepts a catalogue name or a display name. Index 0 counts as unknown, since only values
    // above zero pass.
    const auto known = [](const std::string& name) {
        return JuceVelmoraLib::GetInstrumentIndexFromName(name) > 0 ||
               JuceVelmoraLib::GetInstrumentIndexFromDisplayName(name) > 0;
    };
    std::vector<std::string> instruments;
    if (settings.mDatabase)
    {
        if (settings.mInstrumentsSet)
        {
            // Names are taken exactly as written, without trimming: "A, B" asks for "A" and " B".
            for (const std::string& name : Split(settings.mInstruments, ','))
            {
                if (!known(name))
                    VTHROW("Error: Unknown instrument name '" + name + "' in gui xml. ");
                instruments.push_back(name);
            }
        }
        else
        {
            if (JuceVelmoraLib::GetInstrumentIndexFromName(own) <= 0)
                VTHROW("Error: Unknown default instrument name '" + own + "' for browser config. ");
            instruments.push_back(own);
        }
    }
    else
    {
        // Without a database element the product's own instrument is used; if that has no name,
        // the database path is emptied too.
        instruments.push_back(own);
        if (own.empty())
            databasePath.clear();
    }
    // The sound store is asked for only when the product's index is 1.
    PrepareBrowser(databasePath, instruments, product == 1);
    ApplyInitPreset();
}

// Makes the browser now or leaves the manager a function that makes it later. Does nothing without
// a manager, so CreatePresetManager has to come first.
void ControllerPresetServices::PrepareBrowser(const std::string& databasePath, const std::vector<std::string>& instruments,
                                              bool store)
{
    if (mPresetManager == nullptr)
        return;
    mDatabaseInstruments = instruments;
    mDatabasePath = databasePath;
    // The process's first browser is made at once, so that its scan of the presets folder runs
    // from the start; a later one is made when first needed and takes that scan's result.
    if (!sBrowserMadeInProcess.load())
    {
        // The process flag is set only by a successful creation, so after a failure the next
        // instance again makes its browser at once.
        CreatePresetBrowserController(databasePath, instruments, store);
        return;
    }
    // Path and instrument list are captured by value, because the function runs after the caller's
    // variables are gone.
    mPresetManager->SetPresetBrowserMaker([this, databasePath, instruments, store] {
        CreatePresetBrowserController(databasePath, instruments, store);
        // Creation logs its failures and returns normally, so the result is checked here before
        // the browser is used.
        if (mPresetManager == nullptr || !mPresetManager->IsPresetBrowserControllerMade())
            return;
        JuceVelmoraLib::PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
        // A database already up to date is taken in now: the list is there for whatever asked.
        browser.timerCallback(0);
        browser.SelectCurrentPresetInList(false);
    });
}

// Replaces the manager's browser. Any exception is logged, and the manager is then left without
// the browser that was to be made.
void ControllerPresetServices::CreatePresetBrowserController(const std::string& databasePath,
                                                             const std::vector<std::string>& instruments, bool store)
{
    if (mPresetManager == nullptr)
        return;
    // The manager lets go of the access object before it is destroyed, and that object goes before
    // the browser it refers to.
    mPresetManager->SetPresetBrowserAccess(nullptr);
    mBrowserAccess.reset();
    mPresetManager->SetPresetBrowserController(nullptr);
    try
    {
        JuceVelmoraLib::BrowserControllerOptions options;
        // The functions below keep this plain pointer. They belong to the browser, which
        // DeletePresetManager releases before the manager.
        PresetManager* manager = mPresetManager.get();
        options.loadPreset = [manager](int slot, const std::string& path, int multiMode) {
            JuceVelmoraLib::PresetLoader& loader = manager->mPresetLoader;
            // Only a prepared preset starts the poll timer; any other code goes straight back to
            // the browser.
            const int code =
                loader.InitPresetToLoad(slot, path, multiMode, JuceVelmoraLib::GetProductInstrumentIndex(), true, false);
            // The loader polls the preload, then loads.
            if (code == JuceVelmoraLib::PresetLoader::kPrepared)
                loader.GetTimer().Start(JuceVelmoraLib::PresetLoader::kPollMilliseconds);
            return code;
        };
        options.presetParamName = [manager](const std::string& name) { return manager->GetPresetParamName(name); };
        // Stays null when a maker supplies other timers, and the JUCE set-up further down is then
        // skipped.
        std::shared_ptr<JuceBrowserTimers> juceTimers;
        if (mBrowserTimersMaker)
            options.timers = mBrowserTimersMaker();
        else
            options.timers = juceTimers = std::make_shared<JuceBrowserTimers>();
        JuceVelmoraLib::GetPlaylistFilePath();
        options.playlists = JuceVelmoraLib::PlaylistFile::MakeHooks();
        std::unique_ptr<JuceVelmoraLib::PresetBrowserController> browser;
        // The sound store only where the product has it or a local pack source is set.
        const std::string packSource = StorePackSourceFolder();
        if (store || !packSource.empty())
        {
            if (!packSource.empty())
            {
                // Made before the store controller and kept in a member, because the manager is
                // given just a plain pointer to it.
                mLocalContent = std::make_unique<LocalContentService>(packSource, mController);
                manager->SetContentService(mLocalContent.get());
            }
            browser = MakeSoundStoreController(databasePath, *manager, instruments, std::move(options));
        }
        else
            browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(databasePath, manager, instruments,
                                                                                std::move(options));
        if (juceTimers != nullptr)
        {
            // The timers exist before the browser, as its options need them, so they learn of it
            // only here.
            juceTimers->SetController(browser.get());
            // A browser made late may find the editor already open, so the remembered state is
            // passed on.
            juceTimers->SetWatching(mEditorShown);
            mJuceBrowserTimers = juceTimers;
        }
        // Refers to the browser object itself, whose address does not change when its ownership
        // moves to the manager.
        mBrowserAccess = std::make_unique<BrowserControllerAccess>(*browser);
        mPresetManager->SetPresetBrowserController(std::move(browser));
        mPresetManager->SetPresetBrowserAccess(mBrowserAccess.get());
        sBrowserMadeInProcess.store(true);
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "preset browser controller not created (", databasePath, "): ", error.what());
    }
}

// Remembers the state for a browser that is made later, and passes it on when JUCE timers exist.
// They are held weakly, so this does nothing more once they are gone.
void ControllerPresetServices::SetEditorShown(bool shown)
{
    mEditorShown = shown;
    if (auto timers = mJuceBrowserTimers.lock())
        timers->SetWatching(shown);
}

void ControllerPresetServices::ApplyInitPreset()
{
    // A preset without a name or pack counts as not loaded, which is what a failed LoadInitPreset
    // leaves.
    if (mInitPreset.mId.mName.empty() || mInitPreset.mId.mPack.empty())
        return;
    // The audio component starts on the same preset in its own initialize. Applied within this
    // call, so a value the host sets once the instance exists is never overwritten.
    VLOG("description", kLogNotice, "[Controller] Preset Initialization");
    try
    {
        mController.setStateFromPresetData(mInitPreset, true, false);
    }
    catch (const std::exception& error)
    {
        VLOG("init", kLogError, "init preset not selected in the browser: ", error.what());
    }
    // Applied once: the controller's own state holds it from here.
    mInitPreset = PresetData();
}

// Posts the saved values to the message thread and sets nothing directly. When loading reports
// failure nothing is posted, not even entries that were read before the error.
void ControllerPresetServices::ApplyPreferences()
{
    if (!mPreferences->Load())
        return;
    InstrumentParamDescProxy& proxy = mController.GetParamDescProxy();
    std::uint32_t id = 0;
    // Names that slot 0 does not know are skipped, and so is a float saved for a parameter that
    // now holds data.
    for (const auto& [name, value] : mPreferences->GetFloatPrefs())
        if (FindParamIdByName(0, name, id) && proxy.GetDescriptor(id).mData.IsFloat())
            mController.PostParamToMessageThread(IPresetServicesHost::kPostSetParam, 2, id, ParamValue(value));
    for (const auto& [name, bytes] : mPreferences->GetDataPrefs())
        if (FindParamIdByName(0, name, id))
        {
            ParamValue value;
            value.SetData(bytes.data(), bytes.size());
            mController.PostParamToMessageThread(IPresetServicesHost::kPostSetParam, 2, id, value);
        }
}

void ControllerPresetServices::FinishPresetManagerSetUp()
{
    if (mPresetManager != nullptr)
        mPresetManager->UpdateSlotModeParameter(0);
}

void ControllerPresetServices::ResetHardwareFilterDisplay()
{
    const std::int32_t id = mController.GetReservedInternalId(kReservedFilterDisplay, 0);
    // -1 means that the slot has no such parameter.
    if (id != -1)
        mController.PostParamToMessageThread(IPresetServicesHost::kPostStore, 2, static_cast<std::uint32_t>(id),
                                             ParamValue(0.0f));
}

void ControllerPresetServices::SendUsageReport()
{
    // No usage agent runs in this product.
    VLOG("init", kLogInfo, "usage report: ", JuceVelmoraLib::kProductVersionText);
}

void ControllerPresetServices::SavePreferences()
{
    SavePreferences(IPresetServicesHost::kNoId);
}

// With kNoId, collects the slot 0 parameters marked for the file; with an id, takes that one
// parameter without looking at its flag. Both ways then write the whole preferences file, and the
// result tells whether that worked.
bool ControllerPresetServices::SavePreferences(std::uint32_t id)
{
    InstrumentParamDescProxy& proxy = mController.GetParamDescProxy();
    if (id == IPresetServicesHost::kNoId && (proxy.GetNbInternalParams(0) > 0 || proxy.GetNbVstParams(0) > 0))
    {
        // Few parameters are saved in the file: the flag is looked at first.
        const InstrumentParamDesc& description = proxy.GetInstrumentParamDesc(0);
        const auto internalCount = static_cast<std::uint32_t>(description.mInternalParamDescriptors.size());
        for (std::uint32_t i = 0; i < internalCount; ++i)
        {
            const ParamDescriptor& desc = description.mInternalParamDescriptors[i];
            if (!desc.HasFlag(kSavedInPrefFile))
                continue;
            // The descriptor's position is the index within slot 0, so the id follows from it.
            const std::uint32_t internal = InternalParamIds::MakeParamId(0, i, true);
            const ParamValue value = mController.GetInternalValue(internal);
            // The sweep saves four-byte values only, and only for parameters that the controller
            // really has.
            if (mController.FindParam(internal) == nullptr || value.GetDataSize() != 4)
                continue;
            if (desc.mData.IsFloat())
            {
                // A float marked kOptimizeSave is not recorded while it equals its default.
                if (!(desc.HasFlag(kOptimizeSave) && value.GetFloat() == desc.mData.GetFloat()))
                    mPreferences->SetFloat(desc.mName, value.GetFloat());
            }
            else
                mPreferences->SetData(desc.mName, value.GetBytes(), 4);
        }
        const auto hostCount = static_cast<std::uint32_t>(description.mVstParamDescriptors.size());
        for (std::uint32_t i = 0; i < hostCount; ++i)
        {
            const ParamDescriptor& desc = description.mVstParamDescriptors[i];
            const std::uint32_t host = InternalParamIds::MakeParamId(0, i, false);
            if (desc.HasFlag(kSavedInPrefFile) && mController.FindParam(host) != nullptr)
                mPreferences->SetFloat(desc.mName, mController.GetVstValue(host));
        }
    }
    else if (BaseParameter* param = mController.FindParam(id))
    {
        const ParamDescriptor& desc = proxy.GetDescriptor(id);
        const ParamValue* value = param->GetValue();
        // A parameter may have no value; the file is still saved, with the preferences as they
        // are.
        if (value != nullptr)
        {
            if (value->IsFloat())
                mPreferences->SetFloat(desc.mName, value->GetFloat());
            else
                mPreferences->SetData(desc.mName, value->GetBytes(), static_cast<std::size_t>(value->GetDataSize()));
        }
    }
    // Saving makes no folder itself. An error here is not looked at, because the save then fails
    // and reports it.
    std::error_code error;
    fs::create_directories(fs::path(mPreferences->GetFilePath()).parent_path(), error);
    return mPreferences->Save();
}

// Can be called repeatedly: without a manager it returns at once. The order matters, since the
// browser's functions point at the manager and the loader's timer works on it.
void ControllerPresetServices::DeletePresetManager()
{
    if (mPresetManager == nullptr)
        return;
    mPresetManager->SetPresetBrowserAccess(nullptr);
    // The loader is emptied and its timer stopped before the browser goes, so that no further poll
    // finds parts that are already gone.
    mPresetManager->mPresetLoader.Clear();
    mPresetManager->mPresetLoader.GetTimer().Stop();
    mPresetManager->SetPresetBrowserController(nullptr);
    // Already detached from the manager above, so nothing calls it between the browser's end and
    // this line.
    mBrowserAccess.reset();
    mPresetManager.reset();
}

// Throws without a manager, whereas SelectBank answers false for the same state.
bool ControllerPresetServices::SelectPreset(std::int32_t presetNumber)
{
    if (mPresetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return mPresetManager->GetPresetBrowserController().SelectPresetViaCC(presetNumber);
}

bool ControllerPresetServices::SelectBank(std::int32_t bank)
{
    // A bank change that arrives before there is a browser is simply not handled.
    if (mPresetManager == nullptr || !mPresetManager->HasPresetBrowserController())
        return false;
    return mPresetManager->GetPresetBrowserController().SelectPlaylistViaCC(bank);
}

bool ControllerPresetServices::IsPreloading() const
{
    return mPresetManager != nullptr && mPresetManager->IsPreloadPending();
}

bool ControllerPresetServices::IsLoadingPreset() const
{
    return mPresetManager != nullptr && mPresetManager->IsPresetLoading();
}

// --- IPresetManagerHost ----------------------------------------------------------------------

void ControllerPresetServices::PostParam(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    // In order with the values that the wrapper sets at once while a host call holds the
    // message thread.
    if (kind == IPresetServicesHost::kPostSetParam && HoldsMessageThread())
    {
        mController.SetParamFromX(changeKind, id, value);
        return;
    }
    // Other kinds, such as kPostStore, go through the queue even when the message thread is held.
    mController.PostParamToMessageThread(kind, changeKind, id, value);
}

std::int32_t ControllerPresetServices::GetCommonControlId(std::size_t index, std::uint32_t slot)
{
    return mController.GetCommonControlId(index, slot);
}

std::int32_t ControllerPresetServices::GetReservedVstId(std::size_t index, std::uint32_t slot)
{
    return mController.GetReservedVstId(index, slot);
}

// Turns a name into the full id for a slot. The id is written before the last check, so it may
// have changed even when the result is false.
bool ControllerPresetServices::FindParamIdByName(std::uint32_t slot, const std::string& name, std::uint32_t& id)
{
    std::uint32_t index = 0;
    if (!mController.GetParamDescProxy().GetParamIdFromName(slot, name, index))
        return false;
    const bool internal = InternalParamIds::IsInternalParam(index);
    // The look-up gives an index within the slot, perhaps with the internal flag. The flag is
    // taken off and the id rebuilt: internal index 5 in slot 2 becomes 0x80000000 | (2 * 60000 +
    // 5).
    id = InternalParamIds::MakeParamId(slot, index & ~kInternalParamFlag, internal);
    return mController.FindParam(id) != nullptr;
}

bool ControllerPresetServices::ReadInternalValue(std::uint32_t id, ParamValue& value)
{
    BaseParameter* param = mController.FindParam(id);
    if (param == nullptr || param->GetValue() == nullptr)
        return false;
    // Copied, so the caller's value does not follow later changes; on false it is left untouched.
    value = *param->GetValue();
    return true;
}

void ControllerPresetServices::SetInternalValue(std::uint32_t id, std::uint32_t size, const void* data,
                                                std::int32_t kind)
{
    mController.SetInternalValue(id, size, data, kind);
}

// Counts slot 0 only, and GetHostParamNames takes its index in that same slot, from 0 to this
// count less one.
std::uint32_t ControllerPresetServices::GetHostParamCount()
{
    return mController.GetParamDescProxy().GetNbVstParams(0);
}

void ControllerPresetServices::GetHostParamNames(std::uint32_t index, std::string& name, std::string& displayName)
{
    const ParamDescriptor& desc =
        mController.GetParamDescProxy().GetDescriptor(InternalParamIds::MakeParamId(0, index, false));
    name = desc.mName;
    displayName = desc.mDisplayName;
}

} // namespace Velmora::WrapperLib
