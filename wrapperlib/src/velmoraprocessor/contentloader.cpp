/*
 * Reads a processor contents XML file into the description of one instrument and the table of
 * processors. ReadContent works in a fixed order: version, processors, constants, item lists, then
 * the vst and internal parameters, each group followed by its reserved ones. It fills member
 * copies and hands them to the process-wide tables only after the mandatory internal parameters
 * have been checked. Errors in the content are raised as exceptions, which ReadContent logs and
 * turns into kReadFailed. The conversions at the top turn text into numbers, some with a fallback
 * value and one by throwing.
 */
#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include "basictools/clog.h"
#include "basictools/ctiming.h"
#include "basictools/expr/arithmeticexpression.h"
#include "basictools/numbertools.h"
#include "basictools/pathtools.h"
#include "basictools/platform/library.h"
#include "wrapperlib/src/velmoraprocessor/contentloaderdetail.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace Velmora::WrapperLib {

using namespace ContentLoaderDetail;

// --- conversions ---------------------------------------------------------------------------

namespace ContentLoaderDetail {

namespace {
// Returns text.size() for empty or blank text, so callers must test the position before they read
// a character. The cast to unsigned char is needed because isspace is undefined for negative
// values, which bytes above 127 give where char is signed.
std::size_t SkipBlanks(const std::string& text)
{
    std::size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])) != 0)
        ++position;
    return position;
}
} // namespace

// Lenient: trailing text is ignored, and text without a number or with one out of range gives 0. "
// +1.5dB" gives 1.5 and "abc" gives 0. from_chars doesn't use the locale, so the decimal point is
// '.' in whatever host the code runs.
double ToNumber(const std::string& text)
{
    // from_chars accepts neither leading blanks nor a '+', so both are skipped by hand.
    std::size_t position = SkipBlanks(text);
    if (position < text.size() && text[position] == '+')
        ++position;
    double value = 0.0;
    const char* first = text.data() + position;
    const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

// Saturates instead of failing: "3000000000" gives INT_MAX and "-3000000000" gives INT_MIN.
// Parsing ends at the first character that is no digit, so "12.7" gives 12, and text without
// digits gives 0.
std::int32_t ToInteger(const std::string& text)
{
    std::size_t position = SkipBlanks(text);
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-'))
        negative = text[position++] == '-';
    long long value = 0;
    for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])) != 0; ++position)
    {
        value = value * 10 + (text[position] - '0');
        // Ends a long run of digits before value can overflow. The bound is one above INT_MAX so
        // that 2147483648, the magnitude of INT_MIN, is still taken in full.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

// Throws where ToInteger would fall back to a value: on text without a number and on magnitudes
// above 32 bits. Going through stoull with its own range test gives the same limit on systems
// where unsigned long has 64 bits and where it has 32.
std::uint32_t StrictUnsigned(const std::string& text)
{
    unsigned long long value = 0;
    try
    {
        value = std::stoull(text);
    }
    catch (const std::invalid_argument&)
    {
        throw std::invalid_argument("invalid stoul argument");
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range("stoul argument out of range");
    }
    // Like the 32-bit standard conversion: a leading '-' negates the magnitude modulo 2^32.
    const std::size_t sign = SkipBlanks(text);
    const bool negative = sign < text.size() && text[sign] == '-';
    // For "-1" stoull returns 2^64 - 1. Negating that gives the magnitude 1, which fits, and the
    // cast below keeps the low 32 bits, 4294967295. Testing value itself would refuse "-1".
    const unsigned long long magnitude = negative ? 0ull - value : value;
    if (magnitude > 0xFFFFFFFFull)
        throw std::out_of_range("stoul argument out of range");
    return static_cast<std::uint32_t>(value);
}

double Evaluate(const std::string& text, const std::map<std::string, double>& constants)
{
    return ArithmeticExpression::evaluate(text, constants);
}

} // namespace ContentLoaderDetail

// --- loader --------------------------------------------------------------------------------

namespace {

// Library file for an instance: the folder of the 64-bit library and this system's file name
// for libname (".so" here). No separator is put before a file without folder, so an empty
// folder stays relative to the search folders.
std::string MakeLibraryPath(const std::string& folder, const std::string& libName)
{
    // Backslashes are replaced first, so the test for a trailing separator has only '/' to look
    // for. Folder "a\b" and name "Engine" give "a/b/" followed by the mapped form of "Engine.dll";
    // a folder already ending in a separator gets no second one.
    std::string path = ReplaceAll(folder, "\\", "/");
    const std::string file = Platform::MapLibraryName(libName + ".dll");
    if (path.empty())
        return file;
    if (path.back() != '/')
        path += '/';
    return path + file;
}

// Accepts 0 to 127, so the casts to uint8_t in ReadContent lose nothing. The line comes from the
// caller, which makes the exception point to the part that failed and not to this helper.
void CheckVersionPart(int value, const char* part, int line)
{
    static const char* const kReadContentLocation = "Velmora::WrapperLib::ContentLoader::ReadContent";
    if (value > 127)
        throw CException(std::string("Version ") + part + " should be inferior to 127", kReadContentLocation, line);
    if (value < 0)
        throw CException(std::string("Version ") + part + " should not be negative", kReadContentLocation, line);
}

} // namespace

ContentLoader::ContentLoader(std::uint32_t instrumentIndex, std::vector<std::string> controllerNames)
    : mInstrumentIndex(instrumentIndex)
    , mControllerNames(std::move(controllerNames))
{
}

ContentLoader::~ContentLoader() = default;

std::int32_t ContentLoader::Load(const std::string& path, const std::string& hostName)
{
    // ReadContent casts its untyped argument to a std::string pointer, so what is handed over here
    // must stay a std::string. The copy lives only until this call returns.
    std::string name = hostName;
    return MultiThreadLoader::LoadContent(*this, path, &name);
}

// Needs mPath to be set. An error at any stage returns kReadFailed before the tables are assigned,
// so the stored description and processors keep their former contents; only the slot requested
// from Resize may be new.
std::int32_t ContentLoader::ReadContent(void* argument)
{
    mHostName = argument != nullptr ? *static_cast<const std::string*>(argument) : std::string();

    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    // The slot has to exist before At is called for this index; index 2 needs a size of 3.
    if (!array->Resize(static_cast<std::size_t>(mInstrumentIndex) + 1))
        return kReadFailed;

    if (mPath.empty())
    {
        VLOG(kCategory, kLogNotice, "[XML] File not initialized, unlock and exit.");
        return kReadFailed;
    }
    VLOG(kCategory, kLogNotice, "Parsing processor contents file ", mPath);

    // Private copies: the process-wide tables change only when the whole read succeeds.
    mDescription = array->At(mInstrumentIndex);
    mProcessors.Assign(*ProcessorDescriptors::GetInstance());

    try
    {
        XmlDocument document;
        // rapidxml nodes belong to the document and point into the parsed text, so both must
        // outlive every use of a node in this block.
        std::string buffer;
        XmlNode* root = nullptr;
        try
        {
            if (XmlTools::ParseFile(mPath, document, buffer, false))
                root = document.first_node(XmlTools::kRootNodeName);
        }
        catch (const rapidxml::parse_error& error)
        {
            // The error position points into buffer, so the difference is a byte offset in the
            // text; -1 means no position was given.
            const std::ptrdiff_t offset = error.where<char>() != nullptr ? error.where<char>() - buffer.data() : -1;
            VLOG(kCategory, kLogError, "[XML] Parse error in ", mPath, " : ", error.what(), " at offset ", offset);
            // Clearing root sends a parse error down the same path as a file that can't be read or
            // has another root node: it is raised once, below.
            root = nullptr;
        }
        mRootNode = root;
        if (root == nullptr)
            HALX_CONTENT_RAISE(std::string("Node (") + XmlTools::kRootNodeName + ") required not defined ");

        int major = 0;
        int minor = 0;
        int bugfix = 0;
        XmlTools::ReadVersionAttribute(root, major, minor, bugfix);
        CheckVersionPart(major, "major", __LINE__);
        CheckVersionPart(minor, "minor", __LINE__);
        CheckVersionPart(bugfix, "bugfix", __LINE__);
        mDescription.mVersionMajor = static_cast<std::uint8_t>(major);
        mDescription.mVersionMinor = static_cast<std::uint8_t>(minor);
        mDescription.mVersionBugfix = static_cast<std::uint8_t>(bugfix);
        mDescription.mVersion = Text(Attr(root, "instrument_version_generated"));

        if (root->first_node() == nullptr)
            HALX_CONTENT_RAISE(std::string("Node (") + XmlTools::kRootNodeName + ") is empty ");
        const XmlNode* firstProcessor = root->first_node("processor");
        // True for exactly one processor node. That processor is then the main one unless its
        // is_main attribute decides otherwise.
        const bool singleProcessor = firstProcessor != nullptr && firstProcessor->next_sibling("processor") == nullptr;
        // Only the file of the first instrument adds processors. For other indices the copied
        // table goes back unchanged at the end.
        if (mInstrumentIndex == 0)
        {
            for (const XmlNode* processor = firstProcessor; processor != nullptr;
                 processor = processor->next_sibling("processor"))
                ReadInstance(processor, singleProcessor);
        }
        // With several processors there is no obvious default, so the name stays empty.
        // ReadParameters passes it on to the parsing helper.
        mDefaultInstance = singleProcessor ? Text(Attr(firstProcessor, "instance")) : std::string();

        if (!ParseConstants(root))
            HALX_CONTENT_RAISE("[Param XML] Couldn't parse constants node.");
        ParseItemLists(root);
        // mRootNode must still be set here, since ReadParameters finds the vst and internal nodes
        // through it.
        ReadParameters();
        // The document is destroyed at the end of this block. The pointers into it are cleared,
        // while the values already copied into the item lists stay usable.
        mRootNode = nullptr;
        for (auto& [name, list] : mItemLists)
            list.mNode = nullptr;
    }
    catch (const std::exception& error)
    {
        mRootNode = nullptr;
        VLOG(kCategory, kLogError, "[XML] Error on parse file ", mPath, " : ", error.what());
        return kReadFailed;
    }
    catch (...)
    {
        mRootNode = nullptr;
        VLOG(kCategory, kLogError, "[XML] Error on parse file ", mPath);
        return kReadFailed;
    }

    VLOG(kCategory, kLogInfo, "[XML] Check Internal Params Mandatory.");
    // The check runs on the private copy, so a file that parses but lacks a mandatory parameter
    // still replaces nothing.
    if (!CheckInternalVelmoraMandatoryParameterDescriptors(mDescription))
    {
        VLOG(kCategory, kLogNotice, "[XML] CheckInternalVelmoraMandatoryParameterDescriptors failed, exit.", mPath);
        return kReadFailed;
    }

    array->At(mInstrumentIndex) = std::move(mDescription);
    // The move leaves the member with unspecified contents, so it gets a fresh description.
    mDescription = InstrumentParamDesc();
    ProcessorDescriptors::GetInstance()->Assign(mProcessors);
    return kReadOk;
}

std::unique_ptr<ContentLoader::ParametersParsingHelper>
ContentLoader::CreateParametersParsingHelper(InstrumentParamDesc* target, bool isVst, bool firstInstrument)
{
    return std::make_unique<ParametersParsingHelper>(target, isVst, firstInstrument);
}

void ContentLoader::ReadInstance(const XmlNode* processor, bool onlyProcessor)
{
    const std::string instance_name = RequiredText(processor, "instance", __LINE__);
    const std::string libName = RequiredText(processor, "libname", __LINE__);
    RequiredText(processor, "libpath", __LINE__); // kept for older files; not used
    const std::string libFolder = RequiredText(processor, "libpath64", __LINE__);

    const std::string libPath = MakeLibraryPath(libFolder, libName);
    const XmlAttribute* isMainAttribute = Attr(processor, "is_main");
    // Without the attribute a lone processor is the main one, and among several none is marked.
    const bool isMain =
        isMainAttribute != nullptr ? XmlTools::ReadBoolAttribute(isMainAttribute, instance_name) : onlyProcessor;

    // A repeated name ends the whole load, whereas a refused Add is only logged and reading goes
    // on. The test covers the names copied from the process-wide table as well as those read so
    // far.
    if (mProcessors.Contains(instance_name))
        HALX_CONTENT_RAISE("Duplicate processor name " + instance_name);
    if (!mProcessors.Add(libPath, instance_name, isMain))
        VLOG(kCategory, kLogError, "processor descriptor could not be added", VLOG_VAR(instance_name));
    VLOG(kCategory, kLogInfo, "Processor : id=", instance_name, ", name=", libPath);
}

// A missing constants node is fine and leaves the map empty. A child other than double returns
// false, which ReadContent turns into an error; the other problems are raised here directly.
bool ContentLoader::ParseConstants(const XmlNode* root)
{
    mConstants.clear();
    const XmlNode* constants = root->first_node("constants");
    if (constants == nullptr)
        return true;
    for (const XmlNode* child = constants->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = RequiredText(child, "name", __LINE__);
        if (name.empty() || name[0] == '-' || std::isdigit(static_cast<unsigned char>(name[0])) != 0)
            HALX_CONTENT_RAISE("Constants can't begin with a '-' or a number: " + name);
        if (!IsNamed(child, "double"))
        {
            VLOG_LOC("gui", kLogError, "[XML] Constants Node not supported in param xml: ", NodeName(child),
                     " title = ", name);
            return false;
        }
        // Only the exact text "1" skips a redefinition. Without it a repeated name reaches the
        // conflict test below and is refused there, because a name also contains itself.
        if (mConstants.count(name) != 0 && Text(Attr(child, "ignore-if-exists")) == "1")
            continue;
        const std::string valueText = RequiredText(child, "value", __LINE__);
        // Constants are evaluated in document order, so an expression can use only those defined
        // above it: after a = 2, the text "a*3" gives 6.
        const double value = Evaluate(valueText, mConstants);
        // Both directions are tested, so "gain" and "gain_max" conflict whichever comes first.
        for (const auto& [defined, definedValue] : mConstants)
        {
            if (defined.find(name) != std::string::npos || name.find(defined) != std::string::npos)
                HALX_CONTENT_RAISE("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                                   defined + " ");
        }
        mConstants[name] = value;
    }
    return true;
}

void ContentLoader::ParseItemLists(const XmlNode* root)
{
    mItemLists.clear();
    for (const XmlNode* element = root->first_node("item_list"); element != nullptr;
         element = element->next_sibling("item_list"))
    {
        const std::string name = RequiredText(element, "name", __LINE__);
        if (mItemLists.count(name) != 0)
            HALX_CONTENT_RAISE("Duplicated Item List name " + name);
        // The attribute reader writes to a ParamDescriptor, so a temporary one receives the values
        // and only its two lists are moved out.
        ParamDescriptor scratch;
        ReadDiscreteParamAttributes(element, scratch);
        ItemList list;
        // Valid only while the document exists; ReadContent clears it once the parameters are
        // read.
        list.mNode = element;
        list.mDiscreteValues = std::move(scratch.mDiscreteValues);
        list.mDiscreteProcessorValues = std::move(scratch.mDiscreteProcessorValues);
        mItemLists.emplace(name, std::move(list));
    }
}

// --- parameters: framing, reserved parameters, mandatory check -----------------------------

const std::vector<ContentLoader::SteinbergLink>& ContentLoader::GetSteinbergLinks()
{
    // The numbers are VST3 controller numbers: up to 127 they equal the MIDI controllers, while
    // 128 is aftertouch and 129 pitch bend. ReadParameters links each name to its number.
    static const std::vector<SteinbergLink> links = {
        {"VST3_PitchBend", 129},        {"VST3_AfterTouch", 128},         {"VST3_CtrlSustainOnOff", 64},
        {"VST3_CtrlSustenutoOnOff", 66}, {"VST3_CtrlSoftPedalOnOff", 67}, {"VST3_CtrlExpression", 11},
        {"VST3_CtrlModWheel", 1},       {"VST3_CtrlBreath", 2},           {"VST3_CtrlAllNotesOff", 123},
        {"VST3_CtrlAllSoundsOff", 120}, {"VST3_CtrlOmniModeOff", 124},    {"VST3_CtrlOmniModeOn", 125},
        {"VST3_CtrlPolyModeOnOff", 126}, {"VST3_CtrlPolyModeOn", 127},
    };
    return links;
}

// The order of the steps decides the order of the descriptors: the vst node, its reserved
// parameters, the internal node, its reserved parameters. Internal ids are list positions, as
// CheckInternalParamName shows, so new internal parameters put ahead of others shift the ids
// behind them.
void ContentLoader::ReadParameters()
{
    const XmlNode* vst = mRootNode->first_node("vst");
    XmlTools::RequireNode(vst, kLocation, __LINE__, "vst");
    if (vst->next_sibling("vst") != nullptr)
        HALX_CONTENT_RAISE("Only one vst node is allowed");

    const bool firstInstrument = mInstrumentIndex == 0;
    std::unique_ptr<ParametersParsingHelper> helper =
        CreateParametersParsingHelper(&mDescription, true, firstInstrument);
    helper->mDefaultInstance = mDefaultInstance;
    {
        CTiming timing("Params Vst : Read", 2, true);
        ReadParamsNode(vst, *helper);
    }
    // Runs after the vst node has been read, since the links refer to parameters by name.
    for (const SteinbergLink& link : GetSteinbergLinks())
        mDescription.LinkParamToSteinbergId(link.mName, link.mControllerNumber, firstInstrument);

    VLOG(kCategory, kLogInfo, "[XML] Init Vst Reserved parameters.");
    InitVstReservedParameters(*helper, firstInstrument);
    VLOG(kCategory, kLogInfo, "[XML] Init Vst Reserved parameters done.");

    const XmlNode* internal = mRootNode->first_node("internal");
    XmlTools::RequireNode(internal, kLocation, __LINE__, "internal");
    if (internal->next_sibling("internal") != nullptr)
        HALX_CONTENT_RAISE("Only one internal node is allowed");

    // From here the same helper calls fill the internal list, so the vst parameters, reserved ones
    // included, must be complete by now.
    helper->StartInternalList();
    {
        CTiming timing("Params Internal : Read", 2, true);
        ReadParamsNode(internal, *helper);
        InitInternalReservedParameters(*helper);
    }
    helper.reset();
    VLOG(kCategory, kLogNotice, "[XML] Parse file OK");
    VLOG(kCategory, kLogNotice, "[XML] Nb Vst      Params = ", mDescription.mVstParamDescriptors.size());
    VLOG(kCategory, kLogNotice, "[XML] Nb Internal Params = ", mDescription.mInternalParamDescriptors.size());
}

namespace {

ParamFlags MakeFlags(std::initializer_list<ParamFlag> flags)
{
    ParamFlags result;
    for (ParamFlag flag : flags)
        result.set(flag);
    return result;
}

// A reserved parameter built from the default descriptor.
ParamDescriptor MakeReserved(const std::string& name, float value, std::int32_t vstFlags, ParamFlags flags,
                             bool withDisplayName)
{
    // What isn't set here keeps the descriptor's default, so callers adjust engine transmission,
    // MIDI assignment and data blocks afterwards.
    ParamDescriptor descriptor;
    descriptor.mName = name;
    descriptor.mDisplayName = withDisplayName ? name : std::string();
    descriptor.mData.SetFloat(value);
    descriptor.mVstFlags = vstFlags;
    descriptor.mFlags = flags;
    return descriptor;
}

// Concerns the engine only. kTransmittedToProcessor is a separate flag, and VST_PresetLoading, for
// one, has that flag and is still kept from the engine.
void SetNoEngine(ParamDescriptor& descriptor)
{
    descriptor.mProcessorParamName = kDontTransmit;
    descriptor.mTransmitToEngine = false;
}

void SetItems(ParamDescriptor& descriptor, std::vector<std::string> items)
{
    descriptor.mIsDiscrete = true;
    descriptor.mDiscreteValues = std::move(items);
    // Processor values belong to the former items, so they go when the items are replaced.
    descriptor.mDiscreteProcessorValues.clear();
}

// Compares the bare file name, case included: "x/Tolvane.xml" matches and "x/tolvane.xml" doesn't.
bool IsTolvaneFile(const std::string& path)
{
    return RemoveExtension(GetFileNameOfPath(path)) == "Tolvane";
}

} // namespace

ParamDescriptor ContentLoader::MakeProgramChangeDescriptor()
{
    ParamDescriptor descriptor = MakeReserved("VST_ProgramChange", 0.0f, 0x8000, MakeFlags({kIgnoreOnLoad}), true);
    descriptor.mTransmitToEngine = false;
    std::vector<std::string> items;
    // MIDI program numbers run from 0 to 127, and the labels use the same zero-based count.
    items.reserve(128);
    for (int i = 0; i < 128; ++i)
        items.push_back(std::to_string(i));
    SetItems(descriptor, std::move(items));
    return descriptor;
}

void ContentLoader::InitVstReservedParameters(ParametersParsingHelper& helper, bool firstInstrument)
{
    helper.AddDescriptor(MakeProgramChangeDescriptor());

    ParamDescriptor presetLoading =
        MakeReserved("VST_PresetLoading", 0.0f, 0, MakeFlags({kTransmittedToProcessor, kIgnoreOnLoad}), true);
    SetNoEngine(presetLoading);
    presetLoading.mResetValueNorm = -1.0f;
    helper.AddDescriptor(std::move(presetLoading));

    static const char* const kHostControls[] = {
        "Select Preset Timeout", "Browse Preset",        "Validate Preset",      "Browse Filter",
        "Validate Filter",       "Select Multi Filter",  "Clear Filters",        "Active Filter Preset",
        "Active Filter Category", "SendValuesToMIDIController"};
    for (const char* name : kHostControls)
    {
        ParamDescriptor control = MakeReserved(name, 0.5f, 2, MakeFlags({kIgnoreOnLoad}), true);
        SetNoEngine(control);
        helper.AddDescriptor(control);
    }

    const bool tolvane = IsTolvaneFile(mPath);
    // For a Tolvane file the first two names change but their places stay filled, so the
    // parameters behind them keep their positions.
    const char* const presetSteps[] = {tolvane ? "Unused" : "Previous Preset", tolvane ? "Unused2" : "Next Preset",
                                       "Select ClavoraMk2 Filter", "Oct Minus", "Oct Plus"};
    for (const char* name : presetSteps)
    {
        ParamDescriptor control = MakeReserved(name, 0.0f, 2, MakeFlags({kIgnoreOnLoad}), true);
        SetNoEngine(control);
        helper.AddDescriptor(control);
    }

    // The MIDI CC helpers are added for the first instrument only, so other instruments end their
    // vst list here.
    if (!firstInstrument)
        return;
    // The name is filled in for each copy below. The value and reset value of -1 lie outside the
    // normalized range 0 to 1, apart from any real controller value.
    ParamDescriptor helperParam = MakeReserved({}, -1.0f, 16, ParamFlags(), true);
    helperParam.mTransmitToEngine = false;
    helperParam.mResetValueNorm = -1.0f;
    // 16 channels of 130 controllers make 2080 parameters, one channel after the other. "MIDI CC
    // helper 74 [3]" comes 2 * 130 + 74 = 334 places after the first. Controllers 128 and 129 are
    // the VST3 additions for aftertouch and pitch bend.
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int cc = 0; cc < 130; ++cc)
        {
            helperParam.mName = "MIDI CC helper " + std::to_string(cc) + " [" + std::to_string(channel) + "]";
            helperParam.mDisplayName = helperParam.mName;
            helper.AddDescriptor(helperParam, true);
        }
    }
}

void ContentLoader::InitInternalReservedParameters(ParametersParsingHelper& helper)
{
    // Four 0xFF bytes are -1 as a 32-bit integer in either byte order.
    static const std::uint8_t kMinusOne[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (const char* prefix : {"__Mapped__", "__HW_Mapped__"})
    {
        // Adds "__Mapped__0" to "__Mapped__19" and then the same for the second prefix, 40
        // parameters in all, saved with both state and preset.
        for (int i = 0; i < 20; ++i)
        {
            ParamDescriptor mapped =
                MakeReserved(prefix + std::to_string(i), 0.0f, 1, MakeFlags({kSavedInState, kSavedInPreset}), false);
            // Replaces the float set by MakeReserved with a block of four bytes.
            mapped.mData.SetData(kMinusOne, sizeof(kMinusOne));
            mapped.mIsMappingParam = true;
            mapped.mMidiAssignable = false;
            helper.AddDescriptor(mapped);
        }
    }

    ParamDescriptor controller =
        MakeReserved("MIDI Controller", 0.5f, 2, MakeFlags({kTransmittedToProcessor, kIgnoreOnLoad}), false);
    SetNoEngine(controller);
    // Without controller names the list gets the single item "None", so this discrete parameter
    // has at least one choice.
    SetItems(controller, mControllerNames.empty() ? std::vector<std::string>{"None"} : mControllerNames);
    controller.mMidiAssignable = false;
    helper.AddDescriptor(controller);

    ParamDescriptor display = MakeReserved("Hardware Display", 0.0f, 1, MakeFlags({kNotSetModified}), false);
    display.mData.SetData(nullptr, 32);
    SetNoEngine(display);
    display.mMidiAssignable = false;
    helper.AddDescriptor(display);

    ParamDescriptor preview =
        MakeReserved("Preview Mode", 0.0f, 1, MakeFlags({kTransmittedToProcessor, kNotSetModified}), false);
    SetNoEngine(preview);
    preview.mMidiAssignable = false;
    helper.AddDescriptor(preview);

    // Among the parameters built here, the only one flagged for the preference file; it carries
    // neither the state nor the preset flag.
    ParamDescriptor legacy =
        MakeReserved("ShowLegacy", 0.0f, 1, MakeFlags({kSavedInPrefFile, kNotSetModified}), false);
    SetNoEngine(legacy);
    SetItems(legacy, {"Off", "On"});
    legacy.mMidiAssignable = false;
    helper.AddDescriptor(legacy);

    ParamDescriptor filterDisplay =
        MakeReserved("Hardware ClavoraMk2 Filter Display", 0.0f, 1, MakeFlags({kNotSetModified}), false);
    SetNoEngine(filterDisplay);
    // "Off" takes item 0, so item n is button n.
    SetItems(filterDisplay, {"Off", "Btn1", "Btn2", "Btn3", "Btn4", "Btn5", "Btn6", "Btn7", "Btn8", "Btn9"});
    filterDisplay.mMidiAssignable = false;
    helper.AddDescriptor(filterDisplay);
}

// An index beyond the list counts as an empty name, so a list that is too short is logged as a
// mismatch and not read out of bounds.
bool ContentLoader::CheckInternalParamName(const InstrumentParamDesc& description, const std::string& expectedName,
                                           std::uint32_t internalId)
{
    // An internal id is the list position with kInternalParamFlag set, so clearing the flag gives
    // the index.
    const std::uint32_t index = internalId & ~kInternalParamFlag;
    const std::string actual =
        index < description.mInternalParamDescriptors.size() ? description.mInternalParamDescriptors[index].mName
                                                             : std::string();
    if (actual == expectedName)
        return true;
    VLOG(kCategory, kLogError, "[XML] Internal Params Mandatory (", internalId, ") shoud be ", expectedName,
         " but is ", actual);
    return false;
}

namespace {

// The group "<prefix>1" .. "<prefix>128" from the index of its first member.
bool CheckNoteGroup(const InstrumentParamDesc& description, const std::string& prefix, bool requireTransmitted)
{
    // The group is optional: without its first member the check passes. Once that member exists,
    // the other 127 must follow it directly and in order in the same list. With "KeyboardNote1" at
    // index 40, "KeyboardNote128" must be at 167.
    std::uint32_t first = 0;
    if (!description.GetParamIdFromName(prefix + "1", first))
        return true;
    // The flag in the id tells which of the two lists holds the group.
    const bool internal = (first & kInternalParamFlag) != 0;
    const std::vector<ParamDescriptor>& list =
        internal ? description.mInternalParamDescriptors : description.mVstParamDescriptors;
    const std::uint32_t start = first & ~kInternalParamFlag;
    for (std::uint32_t k = 0; k < 128; ++k)
    {
        const std::string expected = prefix + std::to_string(k + 1);
        // The bounds test comes first, so a group cut off by the end of the list is reported
        // without reading past it.
        if (start + k >= list.size() || list[start + k].mName != expected)
        {
            VLOG(kCategory, kLogError,
                 "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
                 "automatically");
            return false;
        }
        if (requireTransmitted && !list[start + k].HasFlag(kTransmittedToProcessor))
        {
            VLOG(kCategory, kLogError, "[XML] Internal Params ", expected,
                 " shoud be transmitted to the processor : add attribute processor_paramname=\"", kDontTransmit, "\"");
            return false;
        }
    }
    return true;
}

} // namespace

bool ContentLoader::CheckInternalVelmoraMandatoryParameterDescriptors(const InstrumentParamDesc& description)
{
    const std::vector<ParamDescriptor>& internal = description.mInternalParamDescriptors;
    // Also guards the fixed accesses to elements 3, 4 and 5 below.
    if (internal.size() < 6)
    {
        VLOG(kCategory, kLogError, "[XML] Missing Internal Params mandatory");
        return false;
    }
    // The position here is the parameter's id, so the internal list must open with these six in
    // exactly this order.
    static const char* const kMandatory[6] = {"PluginEnabled",
                                              "MIDI Assign",
                                              "CurrentParamIdSelectedForMidiCCAssignment",
                                              "MIDI Channel",
                                              "ParamIdMidiAssignmentChanged",
                                              "CPU"};
    bool namesMatch = true;
    // Stops at the first wrong name, so one mismatch is logged. The result is held back until the
    // end, which lets a wrong property be logged as well.
    for (std::uint32_t i = 0; i < 6 && namesMatch; ++i)
        namesMatch = CheckInternalParamName(description, kMandatory[i], kInternalParamFlag | i);

    const ParamDescriptor& midiChannel = internal[3];
    const ParamDescriptor& assignmentChanged = internal[4];
    const ParamDescriptor& cpu = internal[5];
    const std::string addDontTransmit = std::string(" shoud be transmitted to the processor : add attribute "
                                                    "processor_paramname=\"") +
                                        kDontTransmit + "\"";
    if (!assignmentChanged.HasFlag(kNotSetModified))
    {
        VLOG(kCategory, kLogError,
             "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged shoud have the flag notsetmodified=1");
        return false;
    }
    if (!assignmentChanged.HasFlag(kTransmittedToProcessor))
    {
        VLOG(kCategory, kLogError,
             "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have attribute "
             "transmittedtoprocessor=1");
        return false;
    }
    // The value must be a raw block of exactly 24 bytes; a float is refused whatever its size.
    if (assignmentChanged.mData.GetDataSize() != 24 || assignmentChanged.mData.IsFloat())
    {
        VLOG(kCategory, kLogError,
             "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have a datasize of ", 24);
        return false;
    }
    if (!midiChannel.HasFlag(kTransmittedToProcessor))
    {
        VLOG(kCategory, kLogError, "[XML] Internal Params Mandatory kMidiChannel", addDontTransmit);
        return false;
    }
    if (midiChannel.mDiscreteValues.size() != 17)
    {
        VLOG(kCategory, kLogError,
             "[XML] Internal Params Mandatory kMidiChannel support only a list of 17 channel [All, 1, ..., 16]");
        return false;
    }
    if (!cpu.HasFlag(kTransmittedToProcessor))
    {
        VLOG(kCategory, kLogError, "[XML] Internal Params Mandatory kCPU", addDontTransmit);
        return false;
    }
    // Both groups may be absent. If present, each must be complete, but only the KeyboardNote
    // members must also be transmitted to the processor.
    if (!CheckNoteGroup(description, "KeyboardNote", true))
        return false;
    if (!CheckNoteGroup(description, "NoteColor", false))
        return false;
    return namesMatch;
}

} // namespace Velmora::WrapperLib
