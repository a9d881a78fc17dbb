/*
 * Holds two actions on groups of parameters. ParamCopier stores the values of the selected blocks
 * when its Copy slot is called and writes them to other blocks on Paste; both find their
 * controllers by position in the id list laid out by BlockIds. LinkedComponentParamDispatcher lets
 * the members of a parameter family follow one source member. There SetStatus chooses the source
 * and the links, SourceChanged pushes a new source value to the linked members, and
 * UpdateViewFromModel refreshes a link's stored difference when its member moves.
 */
#include "jucevelmoralib/src/actions/paramcopier.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"

#include <algorithm>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Only the exact text "1" switches an option on; an absent attribute or a word such as "true"
// leaves it off.
bool IsOne(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute != nullptr && Value(attribute) == "1";
}

// The fallback is for an absent attribute only. One that is present but cannot be read as a number
// throws, with the caller's location in the exception.
int ReadInt(const XmlNode* node, const char* name, int fallback, const char* location)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    if (attribute == nullptr)
        return fallback;
    try
    {
        return std::stoi(Value(attribute));
    }
    catch (const std::exception&)
    {
        throw CException(std::string("Invalid value for attribute ") + name + ": " + Value(attribute), location,
                         __LINE__);
    }
}

// Gives callers one list to work with: the single id is wrapped when no list of ids was filled in.
std::vector<std::uint32_t> AllIds(const ParametersAttributes& parameters)
{
    if (!parameters.ids.empty())
        return parameters.ids;
    return {static_cast<std::uint32_t>(parameters.id)};
}

} // namespace

// ---- ParamCopier ------------------------------------------------------------------------------

ParamCopier::ParamCopier(const std::string& name, IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, int selectorCount, int blockLength, Options options)
    : IViewControlled(generator, ids, nullptr)
    , ISmartComponentListener(name)
    , mOptions(options)
    , mSelectorCount(selectorCount)
    , mBlockLength(blockLength)
{
    // Room for the case where every block is selected, so Copy can fill it without growing it.
    // Only the storage for the chosen mode is sized, which is why Copy and Receive must pick by
    // the same isData flag.
    const auto entries = static_cast<std::size_t>(selectorCount) * static_cast<std::size_t>(blockLength);
    if (mOptions.isData)
        mData.resize(entries);
    else
        mValues.resize(entries, 0.0f);
    RegisterSignal("CopySignal", &mCopySignal);
    RegisterSignal("PasteSignal", &mPasteSignal);
    RegisterSignal("CopySignalVoid", &mCopySignalVoid);
    RegisterSignal("PasteSignalVoid", &mPasteSignalVoid);
    RegisterSlot<void()>("Copy", [this] { Copy(); });
    RegisterSlot<void()>("Paste", [this] { Paste(); });
}

// Lays out the ids as the selectors, then one block per selector, then the destination. With
// selectors 5 and 6, first 10, last 12 and jump 1, the length is 3 and the blocks are 10 to 12 and
// 14 to 16. The jump is the gap between blocks, not the distance between their starts.
std::vector<std::uint32_t> ParamCopier::BlockIds(const std::vector<std::uint32_t>& selectors, std::uint32_t first,
                                                 std::uint32_t last, std::uint32_t jump, std::uint32_t destination)
{
    std::vector<std::uint32_t> ids = selectors;
    const std::uint32_t length = last - first + 1;
    for (std::size_t i = 0; i < selectors.size(); ++i)
        for (std::uint32_t j = 0; j < length; ++j)
            ids.push_back(first + static_cast<std::uint32_t>(i) * (length + jump) + j);
    // Has to stay last: Paste computes the destination's position from the number of selectors and
    // the block length, which is 2 + 2 * 3 = 8 in the example above.
    ids.push_back(destination);
    return ids;
}

std::unique_ptr<ParamCopier> ParamCopier::Create(const XmlNode* node, const std::string& title,
                                                 UIBuilderContext& context)
{
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::ParamCopier::Create";
    const std::vector<std::uint32_t> given = AllIds(GetParametersAttributes(node, title, context));
    const int selectors = ReadInt(node, "selectors_count", 0, kLocation);
    const int jump = ReadInt(node, "jump", 0, kLocation);
    // The node must give its ids in a fixed order: the selectors, the first and last id of the
    // first block, then the destination. With 4 selectors that makes 7 ids.
    if (selectors < 0 || jump < 0 || given.size() != static_cast<std::size_t>(selectors) + 3)
        throw CException("[ParamCopier] invalid number of parameters :" + std::to_string(given.size()), kLocation,
                         __LINE__);
    const std::uint32_t first = given[static_cast<std::size_t>(selectors)];
    const std::uint32_t last = given[static_cast<std::size_t>(selectors) + 1];
    // Must precede the length computation, since last - first is unsigned and would wrap. Equal
    // ids are fine and make a block of one parameter.
    if (last < first)
        throw CException("[ParamCopier] invalid block of parameters : " + std::to_string(first) + " - " +
                             std::to_string(last),
                         kLocation, __LINE__);
    const std::vector<std::uint32_t> selectorIds(given.begin(), given.begin() + selectors);
    Options options;
    options.isData = IsOne(node, "is_data");
    options.reset = IsOne(node, "reset");
    options.pasteInSelected = IsOne(node, "paste-in-selected");
    options.notEmpty = IsOne(node, "not-empty");
    return std::make_unique<ParamCopier>(title, context.mParamControllerGenerator,
                                         BlockIds(selectorIds, first, last, static_cast<std::uint32_t>(jump),
                                                  given.back()),
                                         selectors, static_cast<int>(last - first + 1), options);
}

IParameterController* ParamCopier::At(int index)
{
    auto& entries = GetEntries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return nullptr;
    return entries[static_cast<std::size_t>(index)].mController.get();
}

// Packs the selected blocks one after another, so selecting blocks 0 and 3 stores them as copied
// blocks 0 and 1. If no block is selected it still succeeds, with nothing stored, and a later
// Paste does nothing. A missing member or one of the wrong type ends the copy with false and
// without CopySignalVoid.
bool ParamCopier::Copy()
{
    mStored = 0;
    for (int i = 0; i < mSelectorCount; ++i)
    {
        IParameterController* selector = At(i);
        // Only a value of exactly 1.0 marks a block as selected for copying.
        if (selector == nullptr || selector->GetValue() != 1.0f)
            continue;
        for (int j = 0; j < mBlockLength; ++j)
        {
            IParameterController* member = Member(i, j);
            if (member == nullptr)
                return false;
            if (mOptions.isData)
            {
                if (!member->IsDataParam())
                    return false;
                const void* data = nullptr;
                std::uint32_t size = 0;
                member->GetData(data, size);
                // Tested before the memcpy below, so data over the limit ends the whole copy
                // instead of being cut short.
                if (size > kMaxCopiedData)
                {
                    VLOG_LOC("parameters", kLogError, "[Param Copier] : param data is bigger than max allowed : ",
                             size);
                    return false;
                }
                DataEntry& entry = mData[static_cast<std::size_t>(mStored)];
                if (data != nullptr && size > 0)
                    std::memcpy(entry.bytes.data(), data, size);
                // A size of 0 marks an empty entry, so bytes left from an earlier copy are not
                // taken for its content.
                entry.size = data != nullptr ? size : 0;
            }
            else
            {
                if (member->IsDataParam())
                    return false;
                // With the reset option the defaults are stored instead of the current values, so
                // a following Paste resets the blocks it writes to.
                mValues[static_cast<std::size_t>(mStored)] =
                    mOptions.reset ? member->GetDefaultValue() : member->GetValue();
            }
            ++mStored;
            mCopySignal(i);
        }
    }
    mCopySignalVoid();
    return true;
}

// Writes one stored block into one target block. With a length of 3, copied block 1 is read from
// entries 3 to 5. Entries past mStored and members without a controller are skipped, and
// PasteSignal is sent once for the block whatever was skipped.
void ParamCopier::Receive(int block, int copiedBlock)
{
    for (int j = 0; j < mBlockLength; ++j)
    {
        IParameterController* member = Member(block, j);
        const auto entry = static_cast<std::size_t>(copiedBlock * mBlockLength + j);
        if (member == nullptr || entry >= static_cast<std::size_t>(mStored))
            continue;
        if (mOptions.isData)
            member->SetData(mData[entry].bytes.data(), mData[entry].size, true);
        else
            member->SetValue(mValues[entry], true);
    }
    mPasteSignal(block);
}

// The destination's value index d names the first block to paste into: block d - 1, or block
// d when the list has no empty first entry. A first entry of 0 pastes from block 0 on.
void ParamCopier::Paste()
{
    const int stored = mStored;
    // Less than one whole block means there is nothing to paste, and no signal is sent. Testing
    // the length here also protects the division below from zero.
    if (mBlockLength <= 0 || stored < mBlockLength)
        return;
    const int copied = stored / mBlockLength;
    IParameterController* destination = At(mSelectorCount + mSelectorCount * mBlockLength);
    const int d = destination != nullptr ? destination->GetDiscreteIndex() : 0;
    // With d at 3, pasting starts at block 2, or at block 3 with not-empty set. With d at 0 the
    // subtraction gives -1, which is raised to 0; a missing destination controller acts like d at
    // 0.
    const int start = std::max(mOptions.notEmpty ? d : d - 1, 0);
    for (int i = 0; i < mSelectorCount; ++i)
    {
        // In this mode the destination is ignored: the first copied block goes into each selected
        // block, and further copied blocks are not used. Any non-zero selector value counts as
        // selected here.
        if (mOptions.pasteInSelected)
        {
            IParameterController* selector = At(i);
            if (selector == nullptr || selector->GetValue() == 0.0f)
                continue;
            Receive(i, 0);
            continue;
        }
        if (i < start)
            continue;
        // With start 2 and two copied blocks, blocks 2 and 3 receive copied blocks 0 and 1. Copied
        // blocks that would land past the last selector's block are dropped by the loop bound.
        if (i >= start + copied)
            break;
        Receive(i, i - start);
    }
    mPasteSignalVoid();
}

// ---- LinkedComponentParamDispatcher -----------------------------------------------------------

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& name,
                                                               IParameterControllerGenerator* generator,
                                                               const std::vector<std::uint32_t>& family,
                                                               Options options)
    : ISmartComponentListener(name)
    , IViewControlled(generator, family, nullptr)
    , mOptions(options)
{
    RegisterSignal("lcpd_updateparam", &mUpdateParam);
    RegisterSlot<void(int, int)>("LinkedComponentParamDispatcherStatus",
                                 [this](int index, int status) { SetStatus(index, status); });
    // The slot carries a signed id, so negative ones are dropped before the cast could turn them
    // into large valid-looking ids.
    RegisterSlot<void(int, float)>("lcpdParamChanged", [this](int id, float value) {
        if (id >= 0)
            SourceChanged(static_cast<std::uint32_t>(id), value);
    });
}

std::unique_ptr<LinkedComponentParamDispatcher> LinkedComponentParamDispatcher::Create(const XmlNode* node,
                                                                                       const std::string& title,
                                                                                       UIBuilderContext& context)
{
    constexpr const char* kLocation = "Velmora::JuceVelmoraLib::LinkedComponentParamDispatcher::Create";
    const XmlAttribute* prefix = node->first_attribute("param_prefix");
    if (prefix == nullptr)
        throw CException("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix", kLocation, __LINE__);
    const XmlAttribute* count = node->first_attribute("params_count");
    if (count == nullptr)
        throw CException("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count", kLocation, __LINE__);
    const XmlAttribute* suffix = node->first_attribute("param_suffix");
    // The attribute is known to be present by now, so the 0 fallback is not used; a count of 0 or
    // less is refused below.
    const int members = ReadInt(node, "params_count", 0, kLocation);
    if (members <= 0)
        throw CException("[LINKED COMPONENT PARAM DISPATCHER] Invalid params_count " + Value(count), kLocation,
                         __LINE__);
    std::vector<std::uint32_t> family;
    for (int k = 0; k < members; ++k)
    {
        // Names count from 1 while positions count from 0: the member at index 0 is the prefix
        // followed by 1, then the optional suffix.
        const std::string name =
            Value(prefix) + std::to_string(k + 1) + (suffix != nullptr ? Value(suffix) : std::string());
        bool internal = false;
        std::uint32_t id = IViewControlled::kNoParam;
        // Without a lookup function the id stays kNoParam, so the first member is reported as
        // unknown.
        if (context.mParamIdLookup)
            id = context.mParamIdLookup(title, name, internal);
        if (id == IViewControlled::kNoParam)
            throw CException("[LINKED COMPONENT PARAM DISPATCHER] Unknown parameter " + name, kLocation, __LINE__);
        family.push_back(id);
    }
    Options options;
    const XmlAttribute* mode = node->first_attribute("update-mode");
    options.signalMode = mode != nullptr && Value(mode) == "signal";
    options.absoluteLink = IsOne(node, "absolute_link");
    options.keepDiff = IsOne(node, "keep_diff");
    return std::make_unique<LinkedComponentParamDispatcher>(title, context.mParamControllerGenerator, family, options);
}

// Finds a member by parameter id, whereas Member takes a position in the family. SetStatus
// receives positions, while the links and the source are kept by id.
IParameterController* LinkedComponentParamDispatcher::Controller(std::uint32_t paramId)
{
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == paramId)
            return entry.mController.get();
    return nullptr;
}

IParameterController* LinkedComponentParamDispatcher::Member(int index)
{
    auto& entries = GetEntries();
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return nullptr;
    return entries[static_cast<std::size_t>(index)].mController.get();
}

// Status 0 unlinks the member, 1 links it and 3 makes it the source; other values change nothing,
// and neither does an index outside the family.
void LinkedComponentParamDispatcher::SetStatus(int index, int status)
{
    IParameterController* member = Member(index);
    if (member == nullptr)
        return;
    const std::uint32_t id = GetEntries()[static_cast<std::size_t>(index)].mParamId;
    switch (status)
    {
    case 0: mLinks.erase(id); break;
    // Stores how far the member lies below the source. With the source at 0.75 and the member at
    // 0.5 the difference is 0.25, so in keep_diff mode a source at 1.0 later puts the member at
    // 0.75.
    case 1: mLinks[id] = mLastSourceValue - member->GetValue(); break;
    case 3:
        mSourceId = id;
        // Taking the source's present value makes the next change a true difference from it. The
        // link is removed so that the source does not drive itself. Existing links keep the
        // differences they had with the former source.
        mLastSourceValue = member->GetValue();
        mLinks.erase(id);
        break;
    default: break;
    }
}

// When a linked member moves, its difference is taken afresh, so keep_diff continues from the new
// position rather than pulling the member back to the old one. Members without a link are ignored.
void LinkedComponentParamDispatcher::UpdateViewFromModel(std::uint32_t paramId)
{
    const auto link = mLinks.find(paramId);
    if (link == mLinks.end())
        return;
    if (IParameterController* member = Controller(paramId))
        link->second = mLastSourceValue - member->GetValue();
}

void LinkedComponentParamDispatcher::SourceChanged(std::uint32_t paramId, float value)
{
    // A negative mSourceId means that no source is chosen. Changes of family members other than
    // the source are ignored.
    if (mSourceId < 0 || paramId != static_cast<std::uint32_t>(mSourceId))
        return;
    const float previous = mLastSourceValue;
    // Stored before the members are written, so that an UpdateViewFromModel call arriving
    // meanwhile measures its difference from the new value.
    mLastSourceValue = value;
    // A previous value of -1 lies outside the 0 to 1 range and stands for no known source value;
    // the delta is then 0, so members that follow by delta stay where they are.
    const float delta = previous == -1.0f ? 0.0f : value - previous;
    for (const auto& [id, diff] : mLinks)
    {
        IParameterController* member = Controller(id);
        if (member == nullptr)
            continue;
        const float current = member->GetValue();
        // With the source going from 0.5 to 0.75, a member at 0.25 and a stored difference of
        // 0.125, absolute_link gives 0.75, keep_diff gives 0.625 and the plain delta gives 0.5. If
        // both options are set, absolute_link wins.
        float target = mOptions.absoluteLink ? value : (mOptions.keepDiff ? value - diff : current + delta);
        target = std::clamp(target, 0.0f, 1.0f);
        // Compared after clamping, so a member already held at 0 or 1 is not written or signalled
        // again.
        if (target == current)
            continue;
        // In signal mode the member is not written here: receivers get its parameter id, not its
        // position in the family, together with the target value.
        if (mOptions.signalMode)
            mUpdateParam(static_cast<int>(id), target);
        else
            member->SetValue(target, false);
    }
}

} // namespace Velmora::JuceVelmoraLib
