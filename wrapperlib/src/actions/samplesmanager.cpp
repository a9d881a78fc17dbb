/*
 * Ties sample files to instrument parameters through an index of folders that is itself stored in
 * parameters. A sample parameter holds a name with a record id and a folder node, and the
 * processor parameter at the same list position holds the full path for the engine.
 * OnParamValueChanged carries a change of one over to the other, with mApplying stopping the
 * object's own processor writes from coming back. LoadIndexers must have filled mIndexers before
 * paths are resolved, and SaveIndexerChain writes records back. For preset bundles,
 * CollectSampleFiles prepares the export, while ImportBundleSamples chooses the targets that
 * WriteBundleSampleEntries then writes.
 */
#include "wrapperlib/src/actions/samplesmanager.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/platform/knownfolders.h"
#include "basictools/resources.h"
#include "jucevelmoralib/src/preset/instrumentcatalogue.h"
#include "jucevelmoralib/src/preset/presetdataid.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace Velmora::WrapperLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceFile = "wrapperlib/src/actions/samplesmanager";
constexpr const char* kLocationParse = "Velmora::WrapperLib::GetAllParametersAndExtensions";
constexpr const char* kLocationCreate = "Velmora::WrapperLib::SamplesManager::Create";
constexpr const char* kLocationCtor = "Velmora::WrapperLib::SamplesManager::SamplesManager";
constexpr std::size_t kMaxSampleNameBytes = 255;
constexpr int kMaxCopyNumber = 10000;

bool Exists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::exists(fs::path(path), error);
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::path(path), error);
}

// By the rule of the path operator, an absolute name replaces the folder: "/s" with "/x/a.wav"
// gives "/x/a.wav". The bundle methods therefore pass relative names through IsSafeRelativePath
// before they join them.
std::string Join(const std::string& folder, const std::string& name)
{
    return (fs::path(folder) / fs::path(name)).generic_string();
}

// A bundle or preset path that stays below the folder it is joined to.
bool IsSafeRelativePath(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos || IsAbsolutePath(path))
        return false;
    // Dots are resolved before the parts are tested: "a/../b.wav" becomes "b.wav" and passes,
    // while "a/../../b.wav" becomes "../b.wav" and is refused.
    const fs::path normal = fs::path(WidePathToGenericUtf8(path)).lexically_normal();
    for (const fs::path& part : normal)
        if (part == ".." || part.has_root_name() || part.has_root_directory())
            return false;
    return !normal.empty() && normal != ".";
}

bool IsInside(const std::string& folder, const std::string& target)
{
    const std::string base = NormalizePath(folder);
    const std::string full = NormalizePath(target);
    // The size test keeps full[base.size()] in range and rules out the folder itself. The
    // character after the prefix has to be a separator, so "/s/foobar/x.wav" is not inside
    // "/s/foo".
    return full.size() > base.size() && full.compare(0, base.size(), base) == 0 &&
           (full[base.size()] == '/' || base.back() == '/');
}

bool SameFileContent(const std::string& path, const std::string& bytes)
{
    std::error_code error;
    if (!IsRegularFile(path) || fs::file_size(fs::path(path), error) != bytes.size() || error)
        return false;
    std::ifstream file(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return file.good() || file.eof() ? content == bytes : false;
}

std::string WithNumber(const std::string& path, int n)
{
    const fs::path p(path);
    // "drums/kick.wav" with 2 gives "drums/kick_2.wav".
    return (p.parent_path() / (p.stem().string() + "_" + std::to_string(n) + p.extension().string())).generic_string();
}

void StoreSample(JuceVelmoraLib::PresetData& preset, const std::string& key, const AudioSample& sample)
{
    std::string bytes;
    JuceVelmoraLib::SerializeAudioSample(sample, bytes);
    preset.SetStringValue(key, bytes);
}

} // namespace

// --- reading of the samplesmanager element ---------------------------------------------------

SamplesManagerDescription SamplesManager::ReadDescription(const XmlNode& node, const std::string& instrumentName)
{
    SamplesManagerDescription description;
    for (const XmlNode* child = node.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = child->name();
        if (name == "indexer")
        {
            const char* param = OptionalAttribute(*child, "param");
            if (param == nullptr)
                throw CException("[SAMPLES MANAGER] missing param id for indexer " + name, kLocationParse, __LINE__);
            description.mNames.mIndexers.emplace_back(param);
            if (const char* extensions = OptionalAttribute(*child, "extension"))
            {
                // ".wav;;.aif" gives two entries. An entry needs its dot, since ResolveSample
                // compares it with the extension as the path library returns it, dot included.
                std::stringstream list(extensions);
                std::string entry;
                while (std::getline(list, entry, ';'))
                    if (!entry.empty())
                        description.mExtensions.push_back(entry);
            }
        }
        else if (name == "sample")
        {
            const char* param = OptionalAttribute(*child, "param");
            const char* processor = OptionalAttribute(*child, "processor_param");
            if (param == nullptr || processor == nullptr)
                throw CException("[SAMPLES MANAGER] missing param id for sample and/or processor path " + name,
                                 kLocationParse, __LINE__);
            // Both names are appended together: position k in one list belongs to position k in
            // the other, and the rest of the class finds the partner by that position.
            description.mNames.mSamples.emplace_back(param);
            description.mNames.mProcessors.emplace_back(processor);
        }
        else
        {
            throw CException("[SAMPLES MANAGER] unknown tag name " + name, kLocationParse, __LINE__);
        }
    }
    description.mNames.mSamplesFolder = GetSamplesRootFolder(instrumentName);
    return description;
}

std::string SamplesManager::GetSamplesRootFolder(const std::string& instrumentName)
{
    const std::string suffix = instrumentName.empty() ? std::string() : "/" + instrumentName;
    std::string dataFolder = Resources::GetInstance()->GetProgramDataFolder();
    if (dataFolder.empty())
        Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, dataFolder);
    const std::string userFolder = dataFolder + "/Velmora/Samples" + suffix;
    std::string folder = userFolder;
    // The order is the user's folder if it exists, then the shipped one if it exists, and failing
    // both the user's folder again, which is created below.
    if (!Exists(folder))
    {
        // A samples folder shipped beside the resources is used as it is; the plug-in never
        // creates folders inside its own install.
        std::string resources = Resources::GetInstance()->GetResourcesFolder();
        // parent_path of "/app/res/" is "/app/res", so a trailing slash would make the shipped
        // folder be looked for inside the resources folder instead of beside it.
        while (!resources.empty() && resources.back() == '/')
            resources.pop_back();
        const std::string shipped = fs::path(resources).parent_path().generic_string() + "/sample" + suffix;
        folder = !resources.empty() && Exists(shipped) ? shipped : userFolder;
    }
    if (!Exists(folder))
    {
        std::error_code error;
        fs::create_directories(fs::path(folder), error);
    }
    VLOG("description", kLogInfo, "[CONF] Samples located on ", folder);
    return folder;
}

std::unique_ptr<SamplesManager> SamplesManager::Create(const XmlNode* node, const ParamIdLookup& lookup,
                                                       IParamActionHost& host, std::int32_t instrument)
{
    if (node == nullptr)
        throw CException("No samplesmanager node.", kLocationCreate, __LINE__);
    const SamplesManagerDescription description =
        ReadDescription(*node, JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(instrument)));
    auto resolve = [&](const std::vector<std::string>& names) {
        std::vector<std::uint32_t> ids;
        for (const std::string& name : names)
        {
            const std::uint32_t id = lookup(name);
            // Skipping an unknown name would shift the later ids and pair samples with the wrong
            // processors, so one unknown name fails the whole creation.
            if (id == kUnknownParamId)
                throw CException("[SAMPLES MANAGER] unknown parameter " + name, kLocationCreate, __LINE__);
            ids.push_back(id);
        }
        return ids;
    };
    return std::make_unique<SamplesManager>(resolve(description.mNames.mIndexers), resolve(description.mNames.mSamples),
                                            resolve(description.mNames.mProcessors), description.mNames.mSamplesFolder,
                                            host, instrument, description.mExtensions);
}

// --- life ---------------------------------------------------------------------------------

SamplesManager::SamplesManager(std::vector<std::uint32_t> indexerParams, std::vector<std::uint32_t> sampleParams,
                               std::vector<std::uint32_t> processorParams, std::string samplesFolder,
                               IParamActionHost& host, std::int32_t instrument, std::vector<std::string> extensions)
    : mHost(host), mIndexerParams(std::move(indexerParams)), mSampleParams(std::move(sampleParams)),
      mProcessorParams(std::move(processorParams)), mExtensions(std::move(extensions)),
      mSamplesFolder(NormalizePath(samplesFolder)), mInstrument(instrument)
{
    if (mExtensions.empty())
        mExtensions.push_back(".wav");
    if (mSampleParams.size() != mProcessorParams.size())
        throw CException("[SamplesManager] sample and processor parameter lists differ in length", kLocationCtor, __LINE__);
    // Fetched once and used again in the destructor, so the preset manager must outlive this
    // object; a manager set on the host later is not picked up.
    mPresets = host.GetPresetManager();
    if (mPresets == nullptr)
        throw CException("[SamplesManager] Preset Manager not initialized", kLocationCtor, __LINE__);
    // The destructor does not run for an object whose constructor throws, so the registrations
    // made here have to be undone by the handler below. mRegistered holds just the ids that were
    // added.
    try
    {
        IParamManager& params = host.GetParamManager();
        bool first = true;
        for (const auto* list : {&mSampleParams, &mProcessorParams})
            for (std::uint32_t id : *list)
            {
                const std::int32_t number = params.AddListener(id, this);
                mRegistered.push_back(id);
                if (first)
                    mRegistrationNumber = number;
                first = false;
            }
        mPresets->AddListener(this);
        LoadIndexers();
        if (mIndexers.empty())
            throw CException("[SAMPLE MGR] Indexer count insufficient", kLocationCtor, __LINE__);
        std::int32_t node = -1;
        AddPath(0, mSamplesFolder, node, -1);
        RefreshFromParameters();
    }
    catch (...)
    {
        mPresets->RemoveListener(this);
        for (std::uint32_t id : mRegistered)
            host.GetParamManager().RemoveListener(id, this);
        throw;
    }
}

SamplesManager::~SamplesManager()
{
    mPresets->RemoveListener(this);
    for (std::uint32_t id : mRegistered)
    {
        try
        {
            mHost.GetParamManager().RemoveListener(id, this);
        }
        catch (const std::exception&)
        {
        }
    }
}

// --- values ---------------------------------------------------------------------------------

int SamplesManager::IndexOf(const std::vector<std::uint32_t>& ids, std::uint32_t id) const
{
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

std::string SamplesManager::ReadValueBytes(std::uint32_t id)
{
    // The result is empty for an unknown id, a missing value or a float value. Otherwise the bytes
    // are copied, so the result does not depend on later changes of the parameter.
    try
    {
        const ParamValue* value = mHost.GetParamManager().GetParamInterface(id)->GetValue();
        if (value != nullptr && !value->IsFloat())
            return std::string(reinterpret_cast<const char*>(value->GetBytes()), value->GetDataSize());
    }
    catch (const std::out_of_range&)
    {
    }
    return {};
}

void SamplesManager::WriteValue(std::uint32_t id, const void* data, std::uint64_t size)
{
    // The old state is restored rather than cleared, as HandleParamChange may already have set the
    // flag and still needs it after this write.
    const bool previous = mApplying;
    mApplying = true;
    mHost.SetInternalValue(id, data, size, mRegistrationNumber);
    mApplying = previous;
}

AudioSample SamplesManager::GetAudioSample(std::uint32_t sampleParamId)
{
    if (IndexOf(mSampleParams, sampleParamId) < 0)
        return AudioSample();
    return AudioSample(ReadValueBytes(sampleParamId));
}

void SamplesManager::NotifyCurrentSamples()
{
    for (const std::uint32_t id : mSampleParams)
    {
        std::string path;
        const int code = ResolveSample(GetAudioSample(id), path);
        NotifySample(id, code, path);
    }
}

void SamplesManager::NotifySample(std::uint32_t sampleParamId, int code, const std::string& path)
{
    // The loop runs over a copy because a listener may add or remove listeners while it is called,
    // which could invalidate the iteration. The lookup in the live set skips one that was removed
    // in the meantime, perhaps together with its object; one added meanwhile waits for the next
    // round.
    const std::set<ISampleListener*> listeners = mListeners;
    for (ISampleListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->SampleChanged(sampleParamId, code, path);
    const std::set<ISamplesManager::IListener*> views = mViewListeners;
    for (ISamplesManager::IListener* listener : views)
        if (mViewListeners.count(listener) != 0)
            listener->OnSampleChanged(sampleParamId, code, path);
}

// --- the index ------------------------------------------------------------------------------

void SamplesManager::LoadIndexers()
{
    const auto count = static_cast<std::int32_t>(mIndexerParams.size());
    // Built apart and moved in at the end. Record i is kept at position i, which lets the parent
    // walk below use an id as an index.
    IndexerList loaded;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FilePathIndexer record(ReadValueBytes(mIndexerParams[static_cast<std::size_t>(i)]));
        const std::int32_t size = record.bucketSize >= 1 ? record.bucketSize : kDefaultBucketSize;
        if (record.id < 0)
        {
            loaded.push_back(std::make_unique<FilePathIndexer>(i, size));
        }
        else if (record.id != i || record.parentId >= count)
        {
            VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] indexer parameter ", i, " holds record id ", record.id,
                     " with parent ", record.parentId, " (", count, " indexers): replaced by an empty record");
            loaded.push_back(std::make_unique<FilePathIndexer>(i, size));
        }
        else
        {
            loaded.push_back(std::make_unique<FilePathIndexer>(record));
        }
    }
    // A parent chain that comes back to itself is cut at the record that closes it.
    for (std::int32_t i = 0; i < count; ++i)
    {
        // If record 0 has parent 1 and record 1 has parent 0, the walk from 0 visits 1 and meets 0
        // again, so record 0 is replaced. The walk from 1 then already sees the new record 0.
        // Without this, following parents could run forever.
        std::set<std::int32_t> visited{i};
        for (std::int32_t parent = loaded[static_cast<std::size_t>(i)]->parentId; parent != -1;
             parent = loaded[static_cast<std::size_t>(parent)]->parentId)
        {
            if (!visited.insert(parent).second)
            {
                VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] parent chain of indexer ", i,
                         " loops: indexer replaced by an empty record");
                loaded[static_cast<std::size_t>(i)] =
                    std::make_unique<FilePathIndexer>(i, loaded[static_cast<std::size_t>(i)]->bucketSize);
                break;
            }
        }
    }
    mIndexers = std::move(loaded);
}

// Finds or makes the node for a folder and returns its number in node. The record changes in
// memory alone; SaveIndexerChain is what writes it to the parameters. When a path is refused node
// is -1, but it stays untouched if the record does not exist.
bool SamplesManager::AddPath(std::int32_t recordId, const std::string& path, std::int32_t& node, std::int32_t parent)
{
    FilePathIndexer* record = FindIndexer(mIndexers, recordId);
    if (record == nullptr)
    {
        VLOG("internal", kLogError, "Unable to find indexer with id ", recordId, kSourceFile, ':', __LINE__);
        return false;
    }
    node = -1;
    const std::string p = NormalizePath(path);
    if (p.empty() || p.size() > kMaxPathBytes || record->count >= kMaxUsedNodes)
        return false;
    const int found = record->FindPath(p);
    // The same text below another parent is another folder, so the parent has to agree as well.
    if (found >= 0 && found < record->count && record->nodes[static_cast<std::size_t>(found)].parent == parent)
    {
        node = found;
        return true;
    }
    const int free = record->FindPath("");
    if (free < 0)
        return false;
    PathNode& target = record->nodes[static_cast<std::size_t>(free)];
    target.SetName(p);
    target.parent = parent;
    // Appending at node 3 with a count of 3 gives max(3 + 1, 3 + 1) = 4. Refilling a cleared node
    // 1 at the same count also gives 4, as max(4, 2). The bucket size caps the result.
    record->count = std::min(record->bucketSize, std::max(record->count + 1, free + 1));
    node = free;
    return true;
}

// Rewrites a node in place. Samples refer to folders by node number, so those that use this node
// follow it to the new folder; the node must already be within the count.
bool SamplesManager::SetPath(std::int32_t recordId, std::int32_t node, const std::string& path, std::int32_t parent)
{
    FilePathIndexer* record = FindIndexer(mIndexers, recordId);
    if (record == nullptr)
    {
        VLOG("internal", kLogError, "Unable to find indexer with id ", recordId, kSourceFile, ':', __LINE__);
        return false;
    }
    const std::string p = NormalizePath(path);
    if (p.size() > kMaxPathBytes || node < 0 || node >= record->count)
        return false;
    if (p.empty())
        record->count = std::max(0, record->count - 1);
    PathNode& target = record->nodes[static_cast<std::size_t>(node)];
    target.SetName(p);
    target.parent = parent;
    return true;
}

// Splits a full path into a folder of this record and the rest. fullPath must be in the form
// WeaklyCanonicalPath gives, since the folders are brought to that form and compared as text. The
// first node that fits wins, in node order, even if a later one is longer. Without a match
// relative is the whole path and node is -1.
bool SamplesManager::MatchPathInRecord(const FilePathIndexer& record, const std::string& fullPath, std::string& folder,
                                       std::string& relative, std::int32_t& node)
{
    for (std::int32_t n = 0; n < record.count; ++n)
    {
        std::string nodeFolder;
        if (ResolveNodePath(mIndexers, record, n, nodeFolder) != kSampleOk)
        {
            VLOG("internal", kLogError, "Unable to reconstruct path ", n, " for indexer ", record.id, kSourceFile, ':',
                 __LINE__);
            continue;
        }
        nodeFolder = WeaklyCanonicalPath(nodeFolder);
        if (nodeFolder.empty() || fullPath.size() <= nodeFolder.size() ||
            fullPath.compare(0, nodeFolder.size(), nodeFolder) != 0)
            continue;
        // The folder must end at a separator: "/s/foo" is no folder of "/s/foobar/x.wav".
        const bool rootFolder = nodeFolder.back() == '/';
        if (!rootFolder && fullPath[nodeFolder.size()] != '/')
            continue;
        folder = nodeFolder;
        // "/s/foo/a/x.wav" in "/s/foo" leaves "a/x.wav". A root folder already ends with the
        // separator, so nothing more is skipped there.
        relative = fullPath.substr(nodeFolder.size() + (rootFolder ? 0 : 1));
        node = n;
        return true;
    }
    folder.clear();
    relative = fullPath;
    node = -1;
    return false;
}

bool SamplesManager::MatchPath(const std::string& path, std::string& folder, std::string& relative, std::int32_t& node)
{
    const FilePathIndexer* record = FindIndexer(mIndexers, 0);
    if (record == nullptr)
    {
        VLOG("internal", kLogError, "Unable to find indexer ", 0, kSourceFile, ':', __LINE__);
        return false;
    }
    return MatchPathInRecord(*record, WeaklyCanonicalPath(path), folder, relative, node);
}

bool SamplesManager::ResolveToAudioSample(const std::string& path, AudioSample& sample)
{
    const std::string canonical = WeaklyCanonicalPath(path);
    std::vector<const FilePathIndexer*> order;
    for (const auto& record : mIndexers)
        order.push_back(record.get());
    // Deeper records are tried first, so a sample is tied to the most nested record with a
    // matching folder. Records of equal depth keep their order in the index.
    std::stable_sort(order.begin(), order.end(), [&](const FilePathIndexer* a, const FilePathIndexer* b) {
        return GetIndexerDepth(mIndexers, *a) > GetIndexerDepth(mIndexers, *b);
    });
    for (const FilePathIndexer* record : order)
    {
        std::string folder, relative;
        std::int32_t node = -1;
        if (MatchPathInRecord(*record, canonical, folder, relative, node))
        {
            sample = AudioSample();
            sample.SetText(relative);
            sample.indexId = record->id;
            sample.folderIndex = node;
            return relative.size() <= kMaxSampleNameBytes;
        }
    }
    sample = AudioSample();
    sample.SetText(path);
    return false;
}

// Turns a sample into a full path and a result code, testing from the outside in: name, record,
// folder, file, type. fullPath is filled on failure too, first with the bare name and, once the
// folder is known, with the joined path; the listeners receive it together with the code.
int SamplesManager::ResolveSample(const AudioSample& sample, std::string& fullPath)
{
    const std::string name = sample.GetText();
    fullPath = name;
    if (name.empty())
        return kSampleNone;
    // With folder index -1 the text is first tried as a path of its own.
    if (sample.folderIndex == -1 && Exists(name))
        return kSampleOk;
    const FilePathIndexer* record = FindIndexer(mIndexers, sample.indexId);
    if (record == nullptr)
        return kSampleIndexerNotFound;
    std::string folder;
    const int code = ResolveNodePath(mIndexers, *record, sample.folderIndex, folder);
    if (code != kSampleOk)
        return code;
    fullPath = Join(folder, name);
    if (!Exists(folder))
        return kSampleFolderMissing;
    if (IsRegularFile(folder))
        return kSampleFolderIsFile;
    // Second chance: the same name below the folder that RegisterSamplesFolder has put in. If that
    // folder resolves but lacks the file as well, fullPath names the place in the pack folder.
    if (!Exists(fullPath) && mPackFolderNode != -1)
    {
        std::string packFolder;
        if (ResolveNodePath(mIndexers, *record, mPackFolderNode, packFolder) == kSampleOk)
            fullPath = Join(packFolder, name);
    }
    if (!Exists(fullPath))
        return kSampleFileMissing;
    // The comparison is exact, case included: with just ".wav" in the list, "kick.WAV" is refused.
    const std::string extension = fs::path(fullPath).extension().string();
    if (!IsRegularFile(fullPath) || std::find(mExtensions.begin(), mExtensions.end(), extension) == mExtensions.end())
        return kSampleBadFileName;
    return kSampleOk;
}

bool SamplesManager::SaveIndexerChain(std::int32_t recordId)
{
    // The record's parents are saved with it: record 2 with parent 0 writes parameters 2 and 0.
    // The set ends a chain that loops. On failure the records written so far stay written, and a
    // start of -1 succeeds with nothing to do.
    std::set<std::int32_t> saved;
    while (recordId != -1)
    {
        const FilePathIndexer* record = FindIndexer(mIndexers, recordId);
        if (record == nullptr || recordId < 0 || static_cast<std::size_t>(recordId) >= mIndexerParams.size() ||
            !saved.insert(recordId).second)
            return false;
        const std::string bytes = SerializeFilePathIndexer(*record);
        WriteValue(mIndexerParams[static_cast<std::size_t>(recordId)], bytes.data(), bytes.size());
        recordId = record->parentId;
    }
    return true;
}

int SamplesManager::SetProcessorPath(const std::string& path, std::uint32_t processorParamId)
{
    // The engine reads a zero-terminated path of at most kMaxPathBytes bytes.
    const bool fits = path.size() <= kMaxPathBytes;
    const std::string bytes = fits ? path : std::string();
    // One byte more than the text takes in the terminating zero, so clearing the path writes 1
    // byte, not 0.
    WriteValue(processorParamId, bytes.c_str(), bytes.size() + 1);
    return fits ? kSampleOk : kSamplePathTooLong;
}

// Pushes a sample to its processor parameter, and with store also into the sample parameter.
// HandleParamChange and RefreshFromParameters pass false, since the sample they apply was just
// read from that parameter.
int SamplesManager::ApplySample(const AudioSample& sample, std::uint32_t sampleParamId, bool store, std::string& fullPath)
{
    fullPath.clear();
    const int k = IndexOf(mSampleParams, sampleParamId);
    if (k < 0)
        return kSampleNotASampleParam;
    const std::uint32_t processor = mProcessorParams[static_cast<std::size_t>(k)];
    const int code = ResolveSample(sample, fullPath);
    if (code != kSampleOk)
    {
        // An unusable sample clears the path, so the engine is not left with the file of the
        // previous one.
        SetProcessorPath({}, processor);
        return code;
    }
    // A sample outside every indexed folder (no record) has no index to save.
    const bool indexed = !(sample.indexId == -1 && sample.folderIndex == -1);
    if (indexed && !SaveIndexerChain(sample.indexId))
        return kSampleIndexerNotFound;
    if (fullPath.size() > kMaxPathBytes)
    {
        SetProcessorPath({}, processor);
        return kSamplePathTooLong;
    }
    SetProcessorPath(fullPath, processor);
    if (store)
    {
        std::string bytes;
        JuceVelmoraLib::SerializeAudioSample(sample, bytes);
        WriteValue(sampleParamId, bytes.data(), bytes.size());
    }
    return kSampleOk;
}

// Goes the other way from ApplySample: from a file path to a stored sample. sendPath tells whether
// the processor parameter also gets the path, which is then written as given, not in canonical
// form.
int SamplesManager::LoadSample(const std::string& path, std::uint32_t sampleParamId, bool sendPath)
{
    AudioSample sample;
    const bool matched = ResolveToAudioSample(path, sample);
    // A name that the sample record cannot hold whole is refused rather than cut.
    const std::string name = matched ? sample.GetText() : path;
    if (name.size() > kMaxSampleNameBytes || path.size() > kMaxPathBytes)
        return kSamplePathTooLong;
    // The index goes first, because the sample refers to it by record id and node number. Without
    // a match there is no chain to save and the sample holds the path as text.
    if (IndexOf(mSampleParams, sampleParamId) >= 0 && (!matched || SaveIndexerChain(sample.indexId)))
    {
        std::string bytes;
        JuceVelmoraLib::SerializeAudioSample(sample, bytes);
        WriteValue(sampleParamId, bytes.data(), bytes.size());
    }
    if (!sendPath)
        return kSampleOk;
    const int k = IndexOf(mSampleParams, sampleParamId);
    if (k < 0)
        return kSampleNotASampleParam;
    return SetProcessorPath(path, mProcessorParams[static_cast<std::size_t>(k)]);
}

void SamplesManager::OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t kind)
{
    // Runs inside the parameter's notification: nothing may escape into the caller.
    const bool applying = mApplying;
    try
    {
        HandleParamChange(id, value, kind);
    }
    catch (const std::exception& error)
    {
        // WriteValue and HandleParamChange reset the flag by plain assignment, which an exception
        // skips. Left set, it would make later changes of processor parameters be ignored.
        mApplying = applying;
        VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] change of parameter ", id, " failed: ", error.what());
    }
}

void SamplesManager::HandleParamChange(std::uint32_t id, const ParamValue* value, std::int32_t /*kind*/)
{
    if (IndexOf(mSampleParams, id) >= 0)
    {
        std::string path;
        // The sample is read from the parameter, not from value. This branch is not held back by
        // mApplying, so a sample written by LoadSample is still resolved and announced if its
        // change is notified here.
        const int code = ApplySample(GetAudioSample(id), id, false, path);
        NotifySample(id, code, path);
        return;
    }
    const int k = IndexOf(mProcessorParams, id);
    // Processor paths written by this object carry the flag and stop here; otherwise ApplySample
    // and this method could answer each other.
    if (mApplying || k < 0 || value == nullptr || value->IsFloat())
        return;
    mApplying = true;
    const char* bytes = reinterpret_cast<const char*>(value->GetBytes());
    // The length is bounded by the data size, so a value without a terminating zero is not read
    // past its end.
    std::string path(bytes, ::strnlen(bytes, static_cast<std::size_t>(value->GetDataSize())));
    const bool absolute = path.empty() || IsAbsolutePath(path);
    // "kick.wav" becomes the samples folder plus "/kick.wav". Just such a completed path is sent
    // back to the processor parameter by LoadSample, as an absolute one stands there already.
    if (!absolute)
        path = mSamplesFolder + "/" + path;
    const std::uint32_t sampleParam = mSampleParams[static_cast<std::size_t>(k)];
    std::string current;
    // If the stored sample already leads to this file it is kept, with its record and node. Both
    // sides are made canonical, so two spellings of one path count as equal.
    if (!(ResolveSample(GetAudioSample(sampleParam), current) == kSampleOk &&
          WeaklyCanonicalPath(current) == WeaklyCanonicalPath(path)))
        LoadSample(path, sampleParam, !absolute);
    mApplying = false;
}

void SamplesManager::RefreshFromParameters()
{
    LoadIndexers();
    // Node 0 of record 0 is set to this object's samples folder even if the loaded record holds
    // another path there, so samples that refer to that node resolve under the current folder. It
    // comes before the loop because ApplySample resolves through the index.
    if (mRegisterRootFolder && !mIndexers.empty())
    {
        std::int32_t node = -1;
        if (mIndexers.front()->count == 0)
            AddPath(0, mSamplesFolder, node, -1);
        else
            SetPath(0, 0, mSamplesFolder, -1);
    }
    for (std::uint32_t id : mSampleParams)
    {
        std::string path;
        const int code = ApplySample(GetAudioSample(id), id, false, path);
        NotifySample(id, code, path);
    }
}

void SamplesManager::RegisterSamplesFolder(const std::string& packFolder)
{
    const std::string folder =
        packFolder + "/Samples/" + JuceVelmoraLib::GetInstrumentDisplayName(static_cast<std::uint32_t>(mInstrument));
    // The first call adds a node and later calls rewrite it, so changing the pack folder uses no
    // further nodes. If adding was refused the number is still -1 and the next call tries again.
    if (mPackFolderNode == -1)
        AddPath(0, folder, mPackFolderNode, -1);
    else
        SetPath(0, mPackFolderNode, folder, -1);
}

SampleParameterNames SamplesManager::GetParameterNamesAndExtension() const
{
    SampleParameterNames names;
    const InstrumentParamDescProxy& descriptors = mHost.GetDescriptors();
    for (std::uint32_t id : mIndexerParams)
        names.mIndexers.push_back(descriptors.GetDescriptor(id).mName);
    for (std::uint32_t id : mSampleParams)
        names.mSamples.push_back(descriptors.GetDescriptor(id).mName);
    for (std::uint32_t id : mProcessorParams)
        names.mProcessors.push_back(descriptors.GetDescriptor(id).mName);
    names.mSamplesFolder = mSamplesFolder;
    return names;
}

// --- preset bundles -------------------------------------------------------------------------

void SamplesManager::CollectSampleFiles(JuceVelmoraLib::PresetData& preset, std::vector<SampleFileToExport>& out,
                                        const SampleParameterNames& names, const std::string& prefix)
{
    // Does two things for a sample that the preset names: adds its file to out and rewrites the
    // preset to give the file's place in the archive. Samples that are absent, empty or refused
    // leave the preset as it was.
    for (const std::string& name : names.mSamples)
    {
        const std::string key = prefix + name;
        const auto found = preset.mStrings.find(key);
        if (found == preset.mStrings.end())
            continue;
        AudioSample sample(found->second);
        const std::string text = sample.GetText();
        if (text.empty())
            continue;
        SampleFileToExport file;
        if (IsAbsolutePath(text))
        {
            file.mSource = text;
            file.mArchivePath = std::string(JuceVelmoraLib::PackKindFolderName(preset.mId.mIsFactory)) + "/" +
                                fs::path(WidePathToGenericUtf8(text)).filename().string();
        }
        else if (IsSafeRelativePath(text))
        {
            file.mSource = Join(names.mSamplesFolder, text);
            file.mArchivePath = NormalizePath(text);
        }
        else
        {
            VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] sample name ", text, " leaves the samples folder: not exported");
            continue;
        }
        // ImportBundleSamples finds an entry by comparing this text with the entry's path, so the
        // two have to be the same.
        sample.SetText(file.mArchivePath);
        sample.indexId = 0;
        StoreSample(preset, key, sample);
        out.push_back(file);
    }
}

void SamplesManager::ImportBundleSamples(JuceVelmoraLib::PresetData& preset, std::vector<BundleSampleEntry>& entries,
                                         const SampleParameterNames& names, const std::string& prefix)
{
    // Entries whose path could leave the samples folder are dropped before anything else.
    for (auto entry = entries.begin(); entry != entries.end();)
    {
        if (IsSafeRelativePath(entry->mPath))
        {
            entry->mPath = NormalizePath(entry->mPath);
            // An empty target means nothing to write; entries whose target is still empty at the
            // end are removed.
            entry->mTarget.clear();
            ++entry;
            continue;
        }
        VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] bundle entry ", entry->mPath,
                 " refused: its path leaves the samples folder");
        entry = entries.erase(entry);
    }
    // Sized after the filter, so index i fits entry i; entries must keep their number and order
    // until the last step.
    std::vector<bool> handled(entries.size(), false);
    for (const std::string& name : names.mSamples)
    {
        const std::string key = prefix + name;
        const auto value = preset.mStrings.find(key);
        if (value == preset.mStrings.end())
            continue;
        AudioSample sample(value->second);
        const std::string n = NormalizePath(sample.GetText());
        if (n.empty())
            continue;
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const BundleSampleEntry& entry) { return entry.mPath == n; });
        if (found == entries.end())
        {
            VLOG("internal", kLogError, "Couldn't find sample file ", n, " in imported archive.", kSourceFile, ':',
                 __LINE__);
            continue;
        }
        BundleSampleEntry& entry = *found;
        handled[static_cast<std::size_t>(found - entries.begin())] = true;
        auto rename = [&](const std::string& path) {
            // Entry and preset change together, or the preset would name a file that is written
            // somewhere else.
            entry.mPath = path;
            sample.SetText(path);
            sample.indexId = 0;
            sample.folderIndex = 0; // the file now lies in the samples folder, node 0
            StoreSample(preset, key, sample);
        };
        std::string target = Join(names.mSamplesFolder, entry.mPath);
        if (!Exists(target))
        {
            const fs::path path(entry.mPath);
            // Three parts, as in "x/y/kick.wav", already have a folder and a subfolder, so the
            // path is taken as it is.
            if (std::distance(path.begin(), path.end()) >= 3)
            {
                entry.mTarget = target;
                continue;
            }
            const std::string first = std::distance(path.begin(), path.end()) >= 2 ? path.begin()->string() : std::string();
            fs::path placed = first.empty() ? fs::path() : fs::path(first);
            // With a pack named "P", "x/kick.wav" becomes "x/P/kick.wav" and "kick.wav" becomes
            // "P/kick.wav". A pack name that is no valid file name is left out.
            if (JuceVelmoraLib::IsValidPresetFileName(preset.mId.mPack))
                placed /= preset.mId.mPack;
            placed /= path.filename();
            rename(placed.generic_string());
            target = Join(names.mSamplesFolder, entry.mPath);
            if (!Exists(target))
            {
                entry.mTarget = target;
                continue;
            }
        }
        if (SameFileContent(target, entry.mBytes))
        {
            entry.mTarget.clear(); // the file is there already
            continue;
        }
        const std::string basePath = entry.mPath;
        for (int number = 1; number <= kMaxCopyNumber; ++number)
        {
            // The differing file on disk is left alone. If "kick_1.wav" differs too and
            // "kick_2.wav" is free, the preset and the entry move to "kick_2.wav"; had
            // "kick_1.wav" held the same bytes, the preset would use it and nothing would be
            // written.
            const std::string candidate = WithNumber(target, number);
            const bool free = !Exists(candidate);
            if (free || SameFileContent(candidate, entry.mBytes))
            {
                rename(WithNumber(basePath, number));
                entry.mTarget = free ? candidate : std::string();
                break;
            }
        }
    }
    // Entries no sample names are written under their own path.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!handled[i])
            entries[i].mTarget = Join(names.mSamplesFolder, entries[i].mPath);
    // Files found identical on disk are not written again.
    std::erase_if(entries, [](const BundleSampleEntry& entry) { return entry.mTarget.empty(); });
}

bool SamplesManager::WriteBundleSampleEntries(const std::vector<BundleSampleEntry>& entries,
                                              const std::string& samplesFolder)
{
    bool ok = true;
    for (const BundleSampleEntry& entry : entries)
    {
        if (entry.mTarget.empty())
            continue;
        // Tested on the final target, since this method takes the list and the folder from its
        // caller and does not know how the targets were made.
        if (!IsInside(samplesFolder, entry.mTarget))
        {
            VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] ", entry.mTarget, " is outside ", samplesFolder,
                     ": not written");
            ok = false;
            continue;
        }
        std::error_code error;
        // The error is not looked at: without the folder the file cannot be opened, and the
        // stream's state reports that below.
        fs::create_directories(fs::path(entry.mTarget).parent_path(), error);
        std::ofstream file(entry.mTarget, std::ios::binary | std::ios::trunc);
        file.write(entry.mBytes.data(), static_cast<std::streamsize>(entry.mBytes.size()));
        if (!file.good())
        {
            VLOG_LOC("internal", kLogError, "[SAMPLES MANAGER] unable to write ", entry.mTarget);
            ok = false;
        }
    }
    return ok;
}

} // namespace Velmora::WrapperLib
