#pragma once

#include "basictools/contentloaderbase.h"
#include "basictools/xmltools.h"
#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/velmoraprocessor/processordescriptors.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// Reader of the processor contents file: engine instances, constants, item lists and the
// host-visible ("vst") and internal parameter descriptions of one instrument.
//
// A read builds everything in private copies of the two process-wide tables
// (ProcessorDescriptors and the instrument's InstrumentParamDesc) and publishes them only when
// the whole file, including the mandatory-parameter check, has been read: a failed read leaves
// both tables exactly as they were, and the content registry reports the path as failed to every
// later loader.
class ContentLoader : public MultiThreadLoader
{
public:
    static constexpr std::int32_t kReadOk = 0;
    static constexpr std::int32_t kReadFailed = 3;

    using Constants = std::map<std::string, double>;

    struct ItemList
    {
        const XmlNode* mNode = nullptr; // only meaningful while the file is read
        std::vector<std::string> mDiscreteValues;
        std::vector<std::int32_t> mDiscreteProcessorValues;
    };
    using ItemLists = std::map<std::string, ItemList>;

    // Prefixes that enclosing blocks give to the parameters inside them.
    struct BlockPrefixes
    {
        std::string mName;
        std::string mDisplay;
        std::string mEngine;
        bool mUnderscore = true;
        bool mNoPrefix = false;
    };

    // State of one read of the "vst" and "internal" elements: appends descriptors to the target
    // set and checks names and automation order.
    class ParametersParsingHelper
    {
    public:
        ParametersParsingHelper(InstrumentParamDesc* target, bool isVst, bool withMidiCcHelpers);
        virtual ~ParametersParsingHelper() = default;

        // Called for every "param" element after its descriptor is built, before it is added.
        virtual void OnParameterParsed(ParamDescriptor& descriptor, const XmlNode* element);

        // Raises on a duplicate name, or on an automatable host parameter after one that is not.
        void AddDescriptor(ParamDescriptor&& descriptor, bool isMidiCcHelper = false);
        void AddDescriptor(const ParamDescriptor& descriptor, bool isMidiCcHelper = false);

        // Prepares the helper for the internal list.
        void StartInternalList();

        InstrumentParamDesc* mTarget;
        std::set<std::string> mNamesSeen;
        std::map<const XmlNode*, std::int32_t> mParameterCounts;
        bool mIsVst;
        bool mWithMidiCcHelpers;
        bool mAllAutomatable = true;
        std::string mDefaultInstance;

    private:
        void CheckAndIndex(const ParamDescriptor& descriptor, bool isMidiCcHelper, std::int32_t& index);
    };

    // controllerNames: the hardware controllers known to the plug-in (items of the internal
    // parameter "MIDI Controller"); empty for instruments other than 0.
    ContentLoader(std::uint32_t instrumentIndex, std::vector<std::string> controllerNames);
    ~ContentLoader() override;

    // Reads path once per process (MultiThreadLoader::LoadContent): 1 when it was read before,
    // 3 on failure (now or in an earlier read), 0 after a successful read.
    std::int32_t Load(const std::string& path, const std::string& hostName);

    // argument: the host application's name (const std::string*), may be null.
    std::int32_t ReadContent(void* argument) override;

    virtual std::unique_ptr<ParametersParsingHelper> CreateParametersParsingHelper(InstrumentParamDesc* target,
                                                                                   bool isVst, bool firstInstrument);

    const Constants& GetConstants() const { return mConstants; }
    const ItemLists& GetItemLists() const { return mItemLists; }
    const std::string& GetDefaultInstance() const { return mDefaultInstance; }
    const std::string& GetHostName() const { return mHostName; }

    // The host parameter "VST_ProgramChange" that the reader adds after the file's own.
    static ParamDescriptor MakeProgramChangeDescriptor();

    // True when the internal parameters start with the six the plug-in relies on and the
    // optional keyboard groups are complete; the first failure is logged.
    static bool CheckInternalVelmoraMandatoryParameterDescriptors(const InstrumentParamDesc& description);
    static bool CheckInternalParamName(const InstrumentParamDesc& description, const std::string& expectedName,
                                       std::uint32_t internalId);

    // Replaces each "IDX_<block>" by the number that follows <block> in paramName, plus offset.
    static std::string ExpandBlockIndexes(const std::string& text, const std::string& paramName, int offset);

    // Names of host parameters linked to VST3 controller numbers, in linking order.
    struct SteinbergLink
    {
        const char* mName;
        std::int32_t mControllerNumber;
    };
    static const std::vector<SteinbergLink>& GetSteinbergLinks();

    // Reads the items of element (a "param" or a root "item_list") into descriptor.
    void ReadDiscreteParamAttributes(const XmlNode* element, ParamDescriptor& descriptor) const;

protected:
    void ReadInstance(const XmlNode* processor, bool onlyProcessor);
    bool ParseConstants(const XmlNode* root);
    void ParseItemLists(const XmlNode* root);
    void ReadParameters();
    void ApplyItemList(ParamDescriptor& descriptor, const XmlNode* reference) const;

    void ReadParamsNode(const XmlNode* element, ParametersParsingHelper& helper);
    void ReadAndInsertParamsTags(const XmlNode* element, ParametersParsingHelper& helper, std::int32_t lastId,
                                 const BlockPrefixes& prefixes);
    ParamDescriptor ReadParameterAttributes(const XmlNode* element, bool isVst, const BlockPrefixes& prefixes,
                                            const std::string& defaultInstance) const;
    std::int32_t CountParameters(const XmlNode* element, std::map<const XmlNode*, std::int32_t>& cache) const;

    void InitVstReservedParameters(ParametersParsingHelper& helper, bool firstInstrument);
    void InitInternalReservedParameters(ParametersParsingHelper& helper);

    std::uint32_t mInstrumentIndex;
    std::vector<std::string> mControllerNames;
    ItemLists mItemLists;
    Constants mConstants;
    const XmlNode* mRootNode = nullptr;
    std::string mHostName;
    std::string mDefaultInstance;

    // Private copies filled by the read, published on success.
    ProcessorDescriptors mProcessors;
    InstrumentParamDesc mDescription;
};

// Id of the block repetition's first parameter and the running id, for "paramid" checks.
std::int32_t NextParamId(const XmlNode* element, std::int32_t lastId, std::int32_t base);
std::int32_t CheckParamId(const XmlNode* element, const std::string& name, std::int32_t lastId, std::int32_t base);

// Default values of the sample parameters.
std::string MakeEmptyFilePathIndexerBytes(std::int32_t bucketSize);
std::string MakeEmptyAudioSampleBytes();

} // namespace Velmora::WrapperLib
