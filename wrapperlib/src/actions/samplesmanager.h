#pragma once

// Connects an instrument's sample parameters to sample files on disk through the sample path
// index: turns a chosen file into a sample reference, turns a reference back into a full path
// on this machine, sends that path to the engine and moves sample files in and out of preset
// bundles. Message thread only.

#include "jucevelmoralib/src/preset/ipresetmanager.h"
#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "wrapperlib/src/actions/actionsxml.h"
#include "wrapperlib/src/actions/filepathindexer.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

using AudioSample = JuceVelmoraLib::ISamplesManager::AudioSample;

class ISampleListener
{
public:
    virtual ~ISampleListener() = default;
    virtual void SampleChanged(std::uint32_t sampleParamId, int code, const std::string& fullPath) = 0;
};

struct SampleParameterNames
{
    std::vector<std::string> mIndexers;
    std::vector<std::string> mSamples;
    std::vector<std::string> mProcessors;
    std::string mSamplesFolder;
};

// What a samplesmanager element names (parameter names in document order, extensions).
struct SamplesManagerDescription
{
    SampleParameterNames mNames;
    std::vector<std::string> mExtensions;
};

// A file of a preset bundle. ImportBundleSamples sets target for the entries that are to be
// written; WriteBundleSampleEntries writes them.
struct BundleSampleEntry
{
    std::string mPath;
    std::string mBytes;
    std::string mTarget;
};

struct SampleFileToExport
{
    std::string mSource;
    std::string mArchivePath;
};

class SamplesManager : public JuceVelmoraLib::ISamplesManager,
                       public JuceVelmoraLib::IPresetManager::IListener,
                       public IParamAction
{
public:
    // CException for a missing node, an unknown element or parameter, a missing attribute.
    static std::unique_ptr<SamplesManager> Create(const XmlNode* node, const ParamIdLookup& lookup,
                                                  IParamActionHost& host, std::int32_t instrument);
    static std::unique_ptr<SamplesManager> Create(const XmlNode& node, const ParamIdLookup& lookup,
                                                  IParamActionHost& host, std::int32_t instrument)
    {
        return Create(&node, lookup, host, instrument);
    }
    static SamplesManagerDescription ReadDescription(const XmlNode& node, const std::string& instrumentName);
    // The instrument's samples folder under the user's data folder (created when missing); an
    // existing "sample" folder beside the resources is used when the first does not exist.
    static std::string GetSamplesRootFolder(const std::string& instrumentName);

    SamplesManager(std::vector<std::uint32_t> indexerParams, std::vector<std::uint32_t> sampleParams,
                   std::vector<std::uint32_t> processorParams, std::string samplesFolder, IParamActionHost& host,
                   std::int32_t instrument, std::vector<std::string> extensions = {});
    ~SamplesManager() override;

    bool AddPath(std::int32_t recordId, const std::string& path, std::int32_t& node, std::int32_t parent);
    bool MatchPath(const std::string& path, std::string& folder, std::string& relative, std::int32_t& node);
    int ResolveSample(const AudioSample& sample, std::string& fullPath);
    bool SetPath(std::int32_t recordId, std::int32_t node, const std::string& path, std::int32_t parent);
    int ApplySample(const AudioSample& sample, std::uint32_t sampleParamId, bool store, std::string& fullPath);
    int LoadSample(const std::string& path, std::uint32_t sampleParamId, bool sendPath);
    int SetProcessorPath(const std::string& path, std::uint32_t processorParamId);
    std::string GetSamplesFolder() const { return mSamplesFolder; }
    AudioSample GetAudioSample(std::uint32_t sampleParamId) override;
    const std::vector<std::uint32_t>& GetSampleParamIds() const { return mSampleParams; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }

    // (sample, true) for a path inside an indexed folder, else (path as given, -1, -1).
    bool ResolveToAudioSample(const std::string& path, AudioSample& sample);
    bool SaveIndexerChain(std::int32_t recordId);
    void RegisterSamplesFolder(const std::string& packFolder);
    void RefreshFromParameters();
    SampleParameterNames GetParameterNamesAndExtension() const;

    // Tells every listener the current result of each sample parameter (after a GUI build).
    void NotifyCurrentSamples();
    void AddSampleListener(ISampleListener* listener) { mListeners.insert(listener); }
    void RemoveSampleListener(ISampleListener* listener) { mListeners.erase(listener); }

    const IndexerList& GetIndexers() const { return mIndexers; }
    std::int32_t GetRegistrationNumber() const { return mRegistrationNumber; }

    // ISamplesManager, for the GUI's sample loaders.
    int SetSampleFromPath(const std::string& utf8Path, std::uint32_t sampleParamId, bool setProcessorPath) override
    {
        return LoadSample(utf8Path, sampleParamId, setProcessorPath);
    }
    int ResolveSamplePath(const AudioSample& sample, std::string& resolvedPath) override
    {
        return ResolveSample(sample, resolvedPath);
    }
    void AddListener(ISamplesManager::IListener* listener) override { mViewListeners.insert(listener); }
    void RemoveListener(ISamplesManager::IListener* listener) override { mViewListeners.erase(listener); }

    // IPresetManager::IListener
    void OnCurrentPresetChanged() override { RefreshFromParameters(); }
    // IParamListener
    void OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t kind) override;

    // Preset bundles. Keys are prefix + the sample parameter names.
    static void CollectSampleFiles(JuceVelmoraLib::PresetData& preset, std::vector<SampleFileToExport>& out,
                                   const SampleParameterNames& names, const std::string& prefix);
    // Bundle paths are outside input: an entry whose path is absolute, holds ".." or is empty
    // never gets a target, so nothing is written outside the samples folder.
    static void ImportBundleSamples(JuceVelmoraLib::PresetData& preset, std::vector<BundleSampleEntry>& entries,
                                    const SampleParameterNames& names, const std::string& prefix);
    // Writes the entries that have a target inside samplesFolder; false when one failed.
    static bool WriteBundleSampleEntries(const std::vector<BundleSampleEntry>& entries,
                                         const std::string& samplesFolder);

private:
    bool MatchPathInRecord(const FilePathIndexer& record, const std::string& fullPath, std::string& folder,
                           std::string& relative, std::int32_t& node);
    int IndexOf(const std::vector<std::uint32_t>& ids, std::uint32_t id) const;
    std::string ReadValueBytes(std::uint32_t id);
    void WriteValue(std::uint32_t id, const void* data, std::uint64_t size);
    void NotifySample(std::uint32_t sampleParamId, int code, const std::string& path);
    void LoadIndexers();
    void HandleParamChange(std::uint32_t id, const ParamValue* value, std::int32_t kind);

    IParamActionHost& mHost;
    std::set<ISampleListener*> mListeners;
    std::set<ISamplesManager::IListener*> mViewListeners;
    std::int32_t mRegistrationNumber = kActionChangeKind;
    IndexerList mIndexers;
    std::vector<std::uint32_t> mIndexerParams;
    std::vector<std::uint32_t> mSampleParams;
    std::vector<std::uint32_t> mProcessorParams;
    std::vector<std::string> mExtensions;
    std::string mSamplesFolder;
    std::int32_t mPackFolderNode = -1;
    std::int32_t mInstrument = 0;
    bool mRegisterRootFolder = true;
    bool mApplying = false;
    std::vector<std::uint32_t> mRegistered;
    JuceVelmoraLib::IPresetManager* mPresets = nullptr;
};

} // namespace Velmora::WrapperLib
