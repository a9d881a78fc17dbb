// Parameter elements of the processor contents file: blocks, ids, names and attributes.

#include "wrapperlib/src/velmoraprocessor/contentloader.h"

#include "basictools/clog.h"
#include "basictools/math/mapping/mappingtools.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/preset/isamplesmanager.h"
#include "jucevelmoralib/src/preset/portablebinaryarchive.h"
#include "wrapperlib/src/velmoraprocessor/contentloaderdetail.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>

namespace Velmora::WrapperLib {

using namespace ContentLoaderDetail;

// --- parsing helper ------------------------------------------------------------------------

ContentLoader::ParametersParsingHelper::ParametersParsingHelper(InstrumentParamDesc* target, bool isVst,
                                                                bool withMidiCcHelpers)
    : mTarget(target)
    , mIsVst(isVst)
    , mWithMidiCcHelpers(withMidiCcHelpers)
{
}

void ContentLoader::ParametersParsingHelper::OnParameterParsed(ParamDescriptor& /*descriptor*/,
                                                               const XmlNode* /*element*/)
{
}

void ContentLoader::ParametersParsingHelper::StartInternalList()
{
    mParameterCounts.clear();
    mAllAutomatable = true;
    mIsVst = false;
}

void ContentLoader::ParametersParsingHelper::CheckAndIndex(const ParamDescriptor& descriptor, bool isMidiCcHelper,
                                                           std::int32_t& index)
{
    if (!mNamesSeen.insert(descriptor.mName).second)
        HALX_CONTENT_RAISE(descriptor.mName + ": duplicate parameter name.");
    if (mIsVst)
    {
        const bool canAutomate = (descriptor.mVstFlags & 1) != 0;
        if (!mAllAutomatable && canAutomate)
            HALX_CONTENT_RAISE("Parameter " + descriptor.mName +
                               " can't be automatable because the previous parameter  is non automatable.");
        if (!canAutomate)
            mAllAutomatable = false;
        const auto count = static_cast<std::uint32_t>(mTarget->mVstParamDescriptors.size());
        if (isMidiCcHelper && mTarget->mFirstMIDIHelper == ~0u)
            mTarget->mFirstMIDIHelper = count;
        index = static_cast<std::int32_t>(count);
    }
    else
    {
        index = static_cast<std::int32_t>(static_cast<std::uint32_t>(mTarget->mInternalParamDescriptors.size()) |
                                          kInternalParamFlag);
    }
    mTarget->mNameToParamIndex[descriptor.mName] = index;
}

void ContentLoader::ParametersParsingHelper::AddDescriptor(ParamDescriptor&& descriptor, bool isMidiCcHelper)
{
    std::int32_t index = 0;
    CheckAndIndex(descriptor, isMidiCcHelper, index);
    (mIsVst ? mTarget->mVstParamDescriptors : mTarget->mInternalParamDescriptors).push_back(std::move(descriptor));
}

void ContentLoader::ParametersParsingHelper::AddDescriptor(const ParamDescriptor& descriptor, bool isMidiCcHelper)
{
    std::int32_t index = 0;
    CheckAndIndex(descriptor, isMidiCcHelper, index);
    (mIsVst ? mTarget->mVstParamDescriptors : mTarget->mInternalParamDescriptors).push_back(descriptor);
}

// --- ids and counts ------------------------------------------------------------------------

std::int32_t NextParamId(const XmlNode* element, std::int32_t lastId, std::int32_t base)
{
    const XmlAttribute* paramId = Attr(element, "paramid");
    if (paramId == nullptr || Text(paramId) == "next")
        return lastId + 1;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(base) + ToInteger(Text(paramId)));
}

std::int32_t CheckParamId(const XmlNode* element, const std::string& name, std::int32_t lastId, std::int32_t base)
{
    const std::int32_t id = NextParamId(element, lastId, base);
    if (id == lastId)
        HALX_CONTENT_RAISE("Duplicate param id " + std::to_string(lastId) + " in " + name);
    if (id != lastId + 1)
        HALX_CONTENT_RAISE("Missing param id " + std::to_string(lastId + 1) + " (" + name + " has id " +
                           std::to_string(id) + ")");
    return lastId + 1;
}

namespace {

// "nbblock" truncated to an integer; negative (or not representable) values are refused.
std::int32_t ReadBlockCount(const std::string& text, const std::string& blockName,
                            const ContentLoader::Constants& constants, int line)
{
    const double value = std::trunc(Evaluate(text, constants));
    if (!(value >= 0.0))
        Raise("Bad nbblock in block " + blockName + ": " +
                  (std::isfinite(value) ? std::to_string(static_cast<long long>(value)) : text),
              line);
    if (value > INT_MAX)
        Raise("Bad nbblock in block " + blockName + ": " + text, line);
    return static_cast<std::int32_t>(value);
}

bool IsElement(const XmlNode* node)
{
    return node->type() == rapidxml::node_element;
}

} // namespace

std::int32_t ContentLoader::CountParameters(const XmlNode* element,
                                            std::map<const XmlNode*, std::int32_t>& cache) const
{
    std::int64_t count = 0;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        if (IsNamed(child, "param"))
            ++count;
        else if (IsNamed(child, "block"))
        {
            const std::string nbText = RequiredText(child, "nbblock", __LINE__);
            const std::int32_t nb = ReadBlockCount(nbText, Text(Attr(child, "name")), mConstants, __LINE__);
            count += static_cast<std::int64_t>(nb) * CountParameters(child, cache);
        }
        if (count > INT_MAX)
            HALX_CONTENT_RAISE("Too many parameters under " + NodeName(element) + " " + Text(Attr(element, "name")));
    }
    cache[element] = static_cast<std::int32_t>(count);
    return static_cast<std::int32_t>(count);
}

std::string ContentLoader::ExpandBlockIndexes(const std::string& text, const std::string& paramName, int offset)
{
    static const std::string kMarker = "IDX_";
    std::string result = text;
    std::size_t position = result.find(kMarker);
    while (position != std::string::npos)
    {
        const std::size_t start = position + kMarker.size();
        const std::size_t end = std::min({result.find('_', start), result.find(kMarker, start), result.size()});
        const std::string block = result.substr(start, end - start);
        if (block.empty())
            HALX_CONTENT_RAISE("Empty block name in '" + text + "' for parameter " + paramName);

        std::string digits;
        for (std::size_t found = paramName.find(block); found != std::string::npos;
             found = paramName.find(block, found + block.size()))
        {
            std::size_t last = found + block.size();
            while (last < paramName.size() && std::isdigit(static_cast<unsigned char>(paramName[last])) != 0)
                ++last;
            if (last > found + block.size())
            {
                digits = paramName.substr(found + block.size(), last - found - block.size());
                break;
            }
        }
        if (digits.empty())
            HALX_CONTENT_RAISE("Couldn't find idx in block " + block + " for parameter " + paramName);

        int number = 0;
        try
        {
            number = Stoi(digits);
        }
        catch (const std::exception&)
        {
            HALX_CONTENT_RAISE("Bad block index for parameter " + paramName + ": " + digits);
        }
        const std::string replacement = std::to_string(static_cast<long long>(number) + offset);
        result.replace(position, kMarker.size() + block.size(), replacement);
        position = result.find(kMarker, position + replacement.size());
    }
    return result;
}

// --- walking the elements ------------------------------------------------------------------

void ContentLoader::ReadParamsNode(const XmlNode* element, ParametersParsingHelper& helper)
{
    const std::int32_t count = CountParameters(element, helper.mParameterCounts);
    std::vector<ParamDescriptor>& list =
        helper.mIsVst ? helper.mTarget->mVstParamDescriptors : helper.mTarget->mInternalParamDescriptors;
    const std::size_t room = helper.mIsVst ? (helper.mWithMidiCcHelpers ? 2097u : 17u) : 45u;
    list.reserve(list.size() + static_cast<std::size_t>(count) + room);
    ReadAndInsertParamsTags(element, helper, -1, BlockPrefixes());
}

void ContentLoader::ReadAndInsertParamsTags(const XmlNode* element, ParametersParsingHelper& helper,
                                            std::int32_t lastId, const BlockPrefixes& prefixes)
{
    VLOG(kCategory, kLogInfo, "ReadAndInsertParamsTags ", NodeName(element), ", inBlockNodeName:", prefixes.mName);
    const std::int32_t base = lastId + 1;
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        if (IsNamed(child, "param"))
        {
            ParamDescriptor descriptor =
                ReadParameterAttributes(child, helper.mIsVst, prefixes, helper.mDefaultInstance);
            lastId = CheckParamId(child, descriptor.mName, lastId, base);
            helper.OnParameterParsed(descriptor, child);
            helper.AddDescriptor(std::move(descriptor));
        }
        else if (IsNamed(child, "block"))
        {
            const std::string name = RequiredText(child, "name", __LINE__);
            const XmlAttribute* displayName = Attr(child, "display_name");
            CheckParamId(child, "Block " + name, lastId, base);
            const std::string nbText = RequiredText(child, "nbblock", __LINE__);
            const std::int32_t nb = ReadBlockCount(nbText, name, mConstants, __LINE__);
            const XmlAttribute* firstAttribute = Attr(child, "firstblock");
            const std::uint32_t first = firstAttribute != nullptr ? StrictUnsigned(Text(firstAttribute)) : 1u;
            const XmlAttribute* underscoreAttribute = Attr(child, "underscore");
            const bool underscore =
                underscoreAttribute != nullptr ? XmlTools::ReadBoolAttribute(underscoreAttribute, "block") : true;
            const XmlAttribute* noPrefixAttribute = Attr(child, "block_procname_no_prefix");
            const bool noPrefix =
                noPrefixAttribute != nullptr ? XmlTools::ReadBoolAttribute(noPrefixAttribute, "block") : false;
            const std::string procName = Text(Attr(child, "block_procname"));

            auto cached = helper.mParameterCounts.find(child);
            const std::int32_t perRepetition =
                cached != helper.mParameterCounts.end() ? cached->second : CountParameters(child, helper.mParameterCounts);

            for (std::int32_t k = 1; k <= nb; ++k)
            {
                const std::string idx =
                    nb == 1 ? std::string() : std::to_string(static_cast<std::uint32_t>(first + static_cast<std::uint32_t>(k) - 1u));
                const std::string key = "block" + std::to_string(k);
                const XmlAttribute* nameOverride = Attr(child, (key + "_name").c_str());
                const XmlAttribute* displayOverride = Attr(child, (key + "_displayname").c_str());

                const std::string segment = nameOverride != nullptr ? Text(nameOverride) : name + idx;
                std::string display;
                if (displayOverride != nullptr)
                    display = Text(displayOverride);
                else if (displayName != nullptr)
                    display = Text(displayName).empty() ? std::string() : Text(displayName) + idx;
                else
                    display = segment;
                const std::string engine = procName.empty() ? std::string() : procName + idx;

                BlockPrefixes inner;
                inner.mName = prefixes.mName.empty() ? segment
                                                     : prefixes.mName + (prefixes.mUnderscore ? "_" : "") + segment;
                inner.mDisplay = prefixes.mDisplay.empty()
                                     ? display
                                     : prefixes.mDisplay + (prefixes.mUnderscore ? " " : "") + display;
                inner.mEngine = prefixes.mEngine.empty()
                                    ? engine
                                    : prefixes.mEngine + (prefixes.mUnderscore ? "_" : "") + engine;
                inner.mUnderscore = underscore;
                inner.mNoPrefix = noPrefix;
                ReadAndInsertParamsTags(child, helper, lastId, inner);
                lastId += perRepetition;
            }
        }
        else
        {
            HALX_CONTENT_RAISE("Node not enabled " + NodeName(child) + " under parent " + NodeName(element));
        }
    }
}

// --- one parameter -------------------------------------------------------------------------

namespace {

bool ReadBool(const XmlNode* element, const char* name, const std::string& node, bool fallback)
{
    const XmlAttribute* attribute = Attr(element, name);
    return attribute != nullptr ? XmlTools::ReadBoolAttribute(attribute, node) : fallback;
}

void FillData(ParamDescriptor& descriptor, std::uint64_t size, std::uint8_t byte)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), byte);
    descriptor.mData.SetData(bytes.data(), size);
}

} // namespace

ParamDescriptor ContentLoader::ReadParameterAttributes(const XmlNode* element, bool isVst,
                                                       const BlockPrefixes& prefixes,
                                                       const std::string& defaultInstance) const
{
    ParamDescriptor descriptor;

    // Names.
    const std::string name = RequiredText(element, "name", __LINE__);
    if (prefixes.mName.empty())
        descriptor.mName = name;
    else
        descriptor.mName = prefixes.mName + (name.empty() ? std::string() : (prefixes.mUnderscore ? "_" : "") + name);
    const std::string& fullName = descriptor.mName;

    const XmlAttribute* displayAttribute = Attr(element, "display_name");
    std::string display = displayAttribute != nullptr ? Text(displayAttribute) : name;
    if (!prefixes.mDisplay.empty())
        display = prefixes.mDisplay + (display.empty() ? std::string() : " " + display);
    descriptor.mDisplayName = display;

    // Engine instance.
    const XmlAttribute* instanceAttribute = Attr(element, "processor_instance");
    if (instanceAttribute == nullptr && defaultInstance.empty())
        RequiredText(element, "processor_instance", __LINE__);
    const std::string instance = instanceAttribute != nullptr ? Text(instanceAttribute) : defaultInstance;
    const ProcessorDescriptor& processor = mProcessors.Find(instance);
    if (processor.mProcessorInstanceName.empty())
        HALX_CONTENT_RAISE("Processor name not defined " + instance);
    descriptor.mProcessorId = processor.mProcessorId;

    // Engine parameter name.
    if (!ReadBool(element, "transmittedtoprocessor", fullName, true))
    {
        descriptor.mFlags.reset(kTransmittedToProcessor);
        descriptor.mProcessorParamName = kDontTransmit;
        descriptor.mTransmitToEngine = false;
    }
    else
    {
        const XmlAttribute* engineAttribute = Attr(element, "processor_paramname");
        const std::string engineName = engineAttribute != nullptr ? Text(engineAttribute) : kSameAsVstName;
        const std::string joined =
            engineName.empty() ? std::string() : (prefixes.mUnderscore ? "_" : "") + engineName;
        if (engineName == kSameAsVstName)
            descriptor.mProcessorParamName = fullName;
        else if (engineName == kDontTransmit)
        {
            descriptor.mProcessorParamName = engineName;
            descriptor.mTransmitToEngine = false;
        }
        else if (!prefixes.mEngine.empty())
            descriptor.mProcessorParamName = prefixes.mEngine + joined;
        else if (prefixes.mNoPrefix)
            descriptor.mProcessorParamName = engineName;
        else if (!prefixes.mName.empty())
            descriptor.mProcessorParamName = prefixes.mName + joined;
        else
            descriptor.mProcessorParamName = engineName;
    }

    // Data value or items.
    if (const XmlAttribute* sizeAttribute = Attr(element, "datasize"))
    {
        if (isVst)
            HALX_CONTENT_RAISE("Param Data not allowed in vst params " + fullName);
        const double sizeValue = std::trunc(Evaluate(Text(sizeAttribute), mConstants));
        if (!(sizeValue >= 0.0) || sizeValue > static_cast<double>(INT_MAX))
            HALX_CONTENT_RAISE(fullName + ": datasize must be a size between 0 and " + std::to_string(INT_MAX) +
                               ": " + Text(sizeAttribute));
        const auto size = static_cast<std::uint64_t>(sizeValue);
        FillData(descriptor, size, 0);
        if (ReadBool(element, "variablesize", fullName, false))
        {
            if (descriptor.HasFlag(kTransmittedToProcessor))
                HALX_CONTENT_RAISE(fullName + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
            descriptor.mFlags.set(kVariableSize);
        }
        if (const XmlAttribute* initAttribute = Attr(element, "datainitval"))
        {
            const double initValue = ToNumber(Text(initAttribute));
            const XmlAttribute* typeAttribute = Attr(element, "datainittype");
            const std::string type = typeAttribute != nullptr ? Text(typeAttribute) : "float";
            if (type == "float")
            {
                if (size % 4 != 0)
                    HALX_CONTENT_RAISE(fullName + ": When using datainitval, the datasize should be a multiple of 4");
                const float value = static_cast<float>(initValue);
                std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
                for (std::size_t offset = 0; offset < bytes.size(); offset += 4)
                    std::memcpy(bytes.data() + offset, &value, 4);
                descriptor.mData.SetData(bytes.data(), size);
            }
            else if (type == "byte")
            {
                const double whole = std::trunc(initValue);
                if (!(whole >= 0.0 && whole <= 255.0))
                    HALX_CONTENT_RAISE(fullName + ": byte datainitval must be between 0 and 255.");
                FillData(descriptor, size, static_cast<std::uint8_t>(whole));
            }
        }
    }
    else if (element->first_node("item") != nullptr || element->first_node("item_list") != nullptr)
    {
        ReadDiscreteParamAttributes(element, descriptor);
    }

    if (const XmlAttribute* singleId = Attr(element, "singleid"))
        descriptor.mSingleId = Stoi(ExpandBlockIndexes(Text(singleId), fullName, -1));

    if (const XmlAttribute* assignable = Attr(element, "midiassignable"))
    {
        const bool value = XmlTools::ReadBoolAttribute(assignable, fullName);
        if (!isVst && value)
            HALX_CONTENT_RAISE("An internal parameter cannot be midiassignable : " + fullName);
        descriptor.mMidiAssignable = value;
    }
    if (!isVst)
        descriptor.mMidiAssignable = false;

    // Mapping pages.
    if (const XmlAttribute* mappable = Attr(element, "mappable"))
    {
        descriptor.mMappable = XmlTools::ReadBoolAttribute(mappable, fullName);
        descriptor.mMappingParamName =
            ExpandBlockIndexes(RequiredText(element, "mapping_param", __LINE__), fullName, 0);
        if (const XmlAttribute* amount = Attr(element, "amount_param"))
            descriptor.mAmountParamName = ExpandBlockIndexes(Text(amount), fullName, 0);
        if (const XmlAttribute* nbMapping = Attr(element, "nb_mapping"))
            descriptor.mNbMapping = Stoi(Text(nbMapping));
        const XmlAttribute* mappedSlot = Attr(element, "mapped_slot");
        descriptor.mMappedSlot = mappedSlot != nullptr ? Stoi(ExpandBlockIndexes(Text(mappedSlot), fullName, 0)) : -1;
        descriptor.mMapAssignable = ReadBool(element, "map_assignable", fullName, true);
    }

    if (ReadBool(element, "is_mapping_param", fullName, false))
    {
        descriptor.mIsMappingParam = true;
        descriptor.mFlags.set(kSavedInState);
        descriptor.mFlags.set(kSavedInPreset);
        FillData(descriptor, 4, 0xFF);
    }
    descriptor.mIsMappingAmountParam = ReadBool(element, "is_mapping_amount_param", fullName, false);
    const XmlAttribute* macroName = Attr(element, "is_macro_name_param");
    descriptor.mIsMacroNameParam = macroName != nullptr && XmlTools::ReadBoolAttribute(macroName, fullName);
    if (descriptor.mIsMappingParam && descriptor.mIsMappingAmountParam)
        HALX_CONTENT_RAISE("Param " + fullName + " can't have is_mapping_param and is_mapping_amount_param at the same time.");
    if (descriptor.mIsMacroNameParam && (descriptor.mIsMappingParam || descriptor.mIsMappingAmountParam))
        HALX_CONTENT_RAISE("Param " + fullName +
                           " can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same "
                           "time.");
    if (macroName != nullptr && descriptor.mData.IsFloat())
        HALX_CONTENT_RAISE("Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)");

    if (const XmlAttribute* unitId = Attr(element, "vstunitid"))
        descriptor.mVstUnitId = ToInteger(Text(unitId));

    // Value mapping.
    const XmlAttribute* curveAttribute = Attr(element, "mapping");
    if (curveAttribute != nullptr || Attr(element, "mapping-min") != nullptr || Attr(element, "mapping-max") != nullptr)
    {
        const std::string curve = curveAttribute != nullptr ? Text(curveAttribute) : MappingTools::GetDefaultCurveName();
        float min = 0.0f;
        float max = 0.0f;
        if (!MappingTools::CreatePotardMapping(curve)->IsAbsolute())
        {
            min = static_cast<float>(ToNumber(RequiredText(element, "mapping-min", __LINE__)));
            max = static_cast<float>(ToNumber(RequiredText(element, "mapping-max", __LINE__)));
        }
        descriptor.mMapping = MappingTools::Mapping(min, max, curve);
        if (const XmlAttribute* precision = Attr(element, "mapping-precision"))
        {
            const XmlAttribute* fineTune = Attr(element, "mapping-precision-finetune");
            descriptor.mMapping.SetPrecision(ToInteger(Text(precision)),
                                             fineTune != nullptr ? ToInteger(Text(fineTune)) : -1);
        }
    }

    // Default and reset values.
    const XmlAttribute* defaultNorm = Attr(element, "defaultvalnorm");
    const XmlAttribute* defaultMapped = Attr(element, "defaultvalmapped");
    if (defaultNorm != nullptr && defaultMapped != nullptr)
        HALX_CONTENT_RAISE("Param " + fullName + ": can't have both defaultvalnorm and defaultvalmapped.");
    if (defaultNorm != nullptr)
    {
        const auto value = static_cast<float>(ToNumber(Text(defaultNorm)));
        descriptor.mData.SetFloat(value);
        descriptor.mResetValueNorm = value;
    }
    if (defaultMapped != nullptr)
    {
        const float value = descriptor.mMapping.ValueToNormalized(static_cast<float>(ToNumber(Text(defaultMapped))));
        descriptor.mData.SetFloat(value);
        descriptor.mResetValueNorm = value;
    }
    descriptor.mResetable = ReadBool(element, "resetable", fullName, false);
    if (const XmlAttribute* resetValue = Attr(element, "resetvalnorm"))
        descriptor.mResetValueNorm = static_cast<float>(ToNumber(Text(resetValue)));

    // Host flags.
    static const char* const kFlagAttributes[] = {"vstnoflag", "bypass", "automatable", "midicc", "isprogramchange"};
    int flagAttributes = 0;
    for (const char* attribute : kFlagAttributes)
        flagAttributes += Attr(element, attribute) != nullptr ? 1 : 0;
    if (flagAttributes > 1)
        HALX_CONTENT_RAISE("Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive.");
    if (!isVst)
    {
        if (flagAttributes > 0)
            HALX_CONTENT_RAISE("Internal parameter " + fullName + " can't have vst flags.");
        descriptor.mVstFlags = 0;
    }
    else if (flagAttributes == 1)
    {
        if (const XmlAttribute* noFlag = Attr(element, "vstnoflag"))
        {
            if (Text(noFlag) != "1")
                HALX_CONTENT_RAISE("Useless parameters vstnoflag");
            descriptor.mVstFlags = 0;
        }
        else if (const XmlAttribute* bypass = Attr(element, "bypass"))
        {
            if (Text(bypass) != "1")
                HALX_CONTENT_RAISE("Useless parameters bypass");
            descriptor.mVstFlags = 0x10001;
        }
        else if (const XmlAttribute* automatable = Attr(element, "automatable"))
        {
            if (Text(automatable) != "0")
                HALX_CONTENT_RAISE("Useless parameters CanAutomate");
            if (mHostName == "PreSonus VST3 Host")
                descriptor.mVstFlags &= ~1;
            else
                descriptor.mVstFlags = 2;
        }
        else if (const XmlAttribute* midiCc = Attr(element, "midicc"))
        {
            if (Text(midiCc) == "0")
                HALX_CONTENT_RAISE("Useless parameters IsMidiCCHelper");
            descriptor.mVstFlags = 16;
        }
        else if (ReadBool(element, "isprogramchange", fullName, false))
        {
            descriptor.mVstFlags = 0x8000;
        }
    }

    if (const XmlAttribute* unit = Attr(element, "unit"))
    {
        const std::string unitName = Text(unit);
        const auto& table = GetParamUnitTable();
        const auto found = table.find(unitName);
        if (found == table.end())
            HALX_CONTENT_RAISE("Unit not defined " + unitName + " for param " + fullName);
        descriptor.mUnit = found->second;
        descriptor.mUnitName = found->second == kUnitNoUnit ? std::string() : unitName;
    }

    // Storage flags.
    auto boolOrConstant = [&](const char* attributeName, bool& value) {
        const XmlAttribute* attribute = Attr(element, attributeName);
        if (attribute == nullptr)
            return false;
        value = XmlTools::ReadBoolAttributeWithConstants(attribute, fullName, mConstants);
        return true;
    };
    bool value = false;
    if (boolOrConstant("savedinpreffile", value))
    {
        descriptor.mFlags.set(kSavedInPrefFile, value);
        if (value)
        {
            descriptor.mFlags.set(kNotSetModified);
            descriptor.mFlags.reset(kSavedInState);
            descriptor.mFlags.reset(kSavedInPreset);
        }
    }
    if (boolOrConstant("notsetmodified", value))
    {
        descriptor.mFlags.set(kNotSetModified, value);
        if (value)
        {
            descriptor.mFlags.reset(kSavedInState);
            descriptor.mFlags.reset(kSavedInPreset);
        }
    }
    if (boolOrConstant("savedinstate", value))
        descriptor.mFlags.set(kSavedInState, value);
    if (boolOrConstant("savedinpreset", value))
        descriptor.mFlags.set(kSavedInPreset, value);
    if (const XmlAttribute* ignore = Attr(element, "ignoreonload"))
        descriptor.mFlags.set(kIgnoreOnLoad, XmlTools::ReadBoolAttribute(ignore, fullName));
    if (const XmlAttribute* reset = Attr(element, "resetonload"))
        descriptor.mFlags.set(kResetOnLoad, XmlTools::ReadBoolAttribute(reset, fullName));
    descriptor.mEngineListener = ReadBool(element, "enginelistener", fullName, false);

    const XmlAttribute* optimizeSave = Attr(element, "optimizesave");
    const XmlAttribute* optimizeLoad = Attr(element, "optimizeload");
    const XmlAttribute* optimizeBoth = Attr(element, "optimizesaveload");
    if (optimizeBoth != nullptr && (optimizeSave != nullptr || optimizeLoad != nullptr))
        HALX_CONTENT_RAISE(fullName + ": Can't have " + (optimizeSave != nullptr ? "optimizesave" : "optimizeload") +
                           " if optimizesaveload is present.");
    if (optimizeBoth != nullptr)
    {
        const bool both = XmlTools::ReadBoolAttribute(optimizeBoth, fullName);
        if (both && descriptor.HasFlag(kIgnoreOnLoad))
            HALX_CONTENT_RAISE(fullName + ": Can't have optimizeload and ignoreonload on a parameter.");
        descriptor.mFlags.set(kOptimizeSave, both);
        descriptor.mFlags.set(kOptimizeLoad, both);
    }
    if (optimizeSave != nullptr)
        descriptor.mFlags.set(kOptimizeSave, XmlTools::ReadBoolAttribute(optimizeSave, fullName));
    if (optimizeLoad != nullptr)
    {
        const bool load = XmlTools::ReadBoolAttribute(optimizeLoad, fullName);
        if (load && descriptor.HasFlag(kIgnoreOnLoad))
            HALX_CONTENT_RAISE(fullName + ": Can't have optimizeload and ignoreonload on a parameter.");
        descriptor.mFlags.set(kOptimizeLoad, load);
    }

    if (const XmlAttribute* stream = Attr(element, "stream"))
    {
        descriptor.mIsStream = true;
        descriptor.mStreamIndex = Stoi(Text(stream));
    }
    if (const XmlAttribute* hide = Attr(element, "hide-on-mono"))
        descriptor.mFlags.set(kHideOnMono, XmlTools::ReadBoolAttribute(hide, fullName));

    // Sample parameters: the first kind that is present and 1 applies.
    const bool fileIndexer = ReadBool(element, "is_file_indexer", fullName, false);
    const bool sampleObject = ReadBool(element, "is_audio_sample_object", fullName, false);
    const bool samplePath = ReadBool(element, "is_audio_sample_path", fullName, false);
    if (fileIndexer)
    {
        descriptor.mFlags.set(kIsFileIndexer);
        descriptor.mFlags.set(kVariableSize);
        if (descriptor.HasFlag(kTransmittedToProcessor))
            HALX_CONTENT_RAISE(fullName + ": file indexer param MUST have transmittedtoprocessor=\"0\"");
        const XmlAttribute* maxPaths = Attr(element, "indexer_max_paths_count");
        const std::string bytes = MakeEmptyFilePathIndexerBytes(maxPaths != nullptr ? ToInteger(Text(maxPaths)) : -1);
        descriptor.mData.SetData(bytes.data(), bytes.size());
    }
    else if (sampleObject)
    {
        descriptor.mFlags.set(kIsAudioSampleObject);
        descriptor.mFlags.set(kVariableSize);
        if (descriptor.mTransmitToEngine)
            HALX_CONTENT_RAISE(fullName + ": audio sample object param MUST have processor_paramname=\"" +
                               kDontTransmit + "\"");
        const std::string bytes = MakeEmptyAudioSampleBytes();
        descriptor.mData.SetData(bytes.data(), bytes.size());
    }
    else if (samplePath)
    {
        descriptor.mFlags.set(kIsAudioSamplePath);
        FillData(descriptor, 260, 0);
    }
    return descriptor;
}

// --- default values of sample parameters ---------------------------------------------------

std::string MakeEmptyFilePathIndexerBytes(std::int32_t bucketSize)
{
    // An empty sample path index record: count 0, id -1, parent id -1, bucketSize zeroed nodes
    // (parent and 260 name bytes each), in the portable binary archive.
    const std::int32_t nodes = bucketSize > 0 ? bucketSize : 16;
    std::string out;
    JuceVelmoraLib::PortableBinaryOArchive archive(out);
    archive.SaveUnsigned(0); // tracking flag
    archive.SaveUnsigned(0); // class version
    archive.SaveInteger(0);
    archive.SaveInteger(-1);
    archive.SaveInteger(-1);
    archive.SaveInteger(nodes);
    archive.SaveUnsigned(static_cast<std::uint64_t>(nodes)); // collection size
    archive.SaveUnsigned(0);                                 // item version
    for (std::int32_t node = 0; node < nodes; ++node)
    {
        if (node == 0)
        {
            archive.SaveUnsigned(0); // tracking flag of the node class
            archive.SaveUnsigned(0); // class version of the node class
        }
        archive.SaveInteger(0);
        for (int byte = 0; byte < 260; ++byte)
            archive.SaveInteger(0);
    }
    return out;
}

std::string MakeEmptyAudioSampleBytes()
{
    std::string out;
    JuceVelmoraLib::SerializeAudioSample(JuceVelmoraLib::ISamplesManager::AudioSample(), out);
    return out;
}

} // namespace Velmora::WrapperLib
