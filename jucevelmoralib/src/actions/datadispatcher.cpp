/*
 * Copies a source parameter into its targets whenever the source changes, and can pack the targets
 * back into the source when one of them changes. Create reads the settings and picks block mode if
 * the node has child elements, otherwise single mode. UpdateViewFromModel is the entry point for
 * both directions: the source id leads to DispatchBlocks or DispatchSingle, any other id to
 * UpdateViewWhenChildrenChange. The shared mBusy flag stops a write made in one direction from
 * starting the other.
 */
#include "jucevelmoralib/src/actions/datadispatcher.h"

#include "basictools/cexception.h"
#include "basictools/clog.h"
#include "basictools/numbertools.h"
#include "jucevelmoralib/src/dirovirarizov/parametersattributes.h"
#include "jucevelmoralib/src/dirovirarizov/xmlpreprocess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Velmora::JuceVelmoraLib {

using namespace DirovirarizOV;

namespace {

constexpr const char* kCreateLocation = "Velmora::JuceVelmoraLib::DataDispatcher::Create";

std::string Name(const XmlNode* node) { return std::string(node->name(), node->name_size()); }
std::string Value(const XmlAttribute* attribute) { return std::string(attribute->value(), attribute->value_size()); }

// Text and comments inside the node do not count, so a node holding just whitespace stays in
// single mode.
bool HasChildElement(const XmlNode* node)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return true;
    return false;
}

int ReadSize(const XmlAttribute* attribute, const std::string& title)
{
    int size = 0;
    try
    {
        size = std::stoi(Value(attribute));
    }
    catch (const std::exception&)
    {
        // A failed parse shares the error path of a negative size.
        size = -1;
    }
    if (size < 0)
        throw CException("[DATA DISPATCHER] " + title + ": bad block size " + Value(attribute), kCreateLocation,
                         __LINE__);
    return size;
}

// Holds the flag up for one scope and lowers it on every way out, early returns and exceptions
// included. It sets false rather than the former value, so scopes on the same flag must not be
// nested.
class BusyScope
{
public:
    explicit BusyScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~BusyScope() { mFlag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& mFlag;
};

} // namespace

// Bases are initialised before members, so AttachedIds reads the settings before they are moved
// into mSettings.
DataDispatcher::DataDispatcher(const std::string& name, IParameterControllerGenerator* generator, Settings settings)
    : IViewControlled(generator, AttachedIds(settings), nullptr)
    , ISmartComponentListener(name)
    , mSettings(std::move(settings))
{
}

std::vector<std::uint32_t> DataDispatcher::AttachedIds(const Settings& settings)
{
    // The source comes first, then each block's target in order. Skipped blocks have no parameter
    // and add no id.
    std::vector<std::uint32_t> ids{settings.sourceId};
    for (const DataBlock& block : settings.blocks)
        if (block.paramId >= 0)
            ids.push_back(static_cast<std::uint32_t>(block.paramId));
    return ids;
}

// Returns the first entry with this id, or null when there is none, so callers have to test the
// result.
IParameterController* DataDispatcher::Controller(std::uint32_t paramId)
{
    for (ParamEntry& entry : GetEntries())
        if (entry.mParamId == paramId)
            return entry.mController.get();
    return nullptr;
}

std::unique_ptr<DataDispatcher> DataDispatcher::Create(const XmlNode* node, const std::string& title,
                                                       UIBuilderContext& context)
{
    Settings settings;
    const ParametersAttributes source = GetParametersAttributes(node, title, context);
    settings.sourceId = static_cast<std::uint32_t>(source.id);
    settings.blockMode = HasChildElement(node);
    // This condition and the offset below are used by DispatchSingle alone; block mode does not
    // look at them.
    if (const XmlAttribute* attribute = node->first_attribute("if_dest_equals"))
        settings.ifDestEquals = Velmora::Stof(Value(attribute));
    if (const XmlAttribute* attribute = node->first_attribute("dest_offset"))
        settings.destOffset = Velmora::Stof(Value(attribute));
    if (const XmlAttribute* attribute = node->first_attribute("build_data_when_children_changed"))
        settings.buildDataWhenChildrenChanged =
            XmlTools::ReadBoolAttributeWithConstants(attribute, title, context.mNumberConstants);

    if (settings.blockMode)
    {
        ForEachChildNode(
            node, context,
            [&](const XmlNode& child) {
                const std::string childName = Name(&child);
                if (childName != "data_block")
                    throw CException("[DATA DISPATCHER] Unknown node " + childName, kCreateLocation, __LINE__);
                DataBlock block;
                if (const XmlAttribute* skip = child.first_attribute("skip"))
                {
                    // A negative id marks bytes that are stepped over: the block has no target but
                    // still moves the offset of those after it.
                    block.paramId = -1;
                    block.size = ReadSize(skip, title);
                }
                else
                {
                    const XmlAttribute* forward = child.first_attribute("forward_to");
                    XmlTools::RequireAttribute(forward, kCreateLocation, __LINE__, "forward_to");
                    const ParametersAttributes target =
                        GetRequiredParametersAttributes(&child, title, forward, context);
                    block.paramId = target.id;
                    // Without block_size the block keeps the 4 bytes of DataBlock's default, and
                    // so is handled as a float.
                    if (const XmlAttribute* size = child.first_attribute("block_size"))
                        block.size = ReadSize(size, title);
                }
                settings.blocks.push_back(block);
            },
            0);
    }
    else
    {
        const XmlAttribute* forward = node->first_attribute("forward_to");
        XmlTools::RequireAttribute(forward, kCreateLocation, __LINE__, "forward_to");
        const ParametersAttributes target = GetRequiredParametersAttributes(node, title, forward, context);
        // DispatchSingle reads just the id of this one block; the size plays no part there.
        settings.blocks.push_back({target.id, 4});
    }
    return std::make_unique<DataDispatcher>(title, context.mParamControllerGenerator, std::move(settings));
}

void DataDispatcher::UpdateViewFromModel(std::uint32_t paramId)
{
    // A write below may notify this object again for the parameter it has just set. Returning here
    // keeps that from looping between source and targets.
    if (mBusy)
        return;
    const BusyScope busy(mBusy);
    if (paramId != mSettings.sourceId)
    {
        UpdateViewWhenChildrenChange(paramId);
        return;
    }
    if (mSettings.blockMode)
        DispatchBlocks();
    else
        DispatchSingle();
}

void DataDispatcher::DispatchBlocks()
{
    IParameterController* source = Controller(mSettings.sourceId);
    if (source == nullptr)
        return;
    const void* data = nullptr;
    std::uint32_t size = 0;
    source->GetData(data, size);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With no data the size counts as 0, so the first block of at least one byte stops the loop
    // before the null pointer is read.
    if (bytes == nullptr)
        size = 0;
    // 64 bits keep offset + blockSize from wrapping round, which would let an oversized block pass
    // the check.
    std::uint64_t offset = 0;
    for (const DataBlock& block : mSettings.blocks)
    {
        const auto blockSize = static_cast<std::uint64_t>(block.size);
        // Blocks sent before the overrun stay sent. With 6 bytes and blocks of 4, 1 and 4, the
        // first two go out, then 5 + 4 = 9 exceeds 6 and the dispatch ends.
        if (offset + blockSize > size)
        {
            VLOG_LOC("parameters", kLogError, "Data Dispatcher : there is more target blocks than available data !");
            return;
        }
        if (block.paramId >= 0)
        {
            if (IParameterController* target = Controller(static_cast<std::uint32_t>(block.paramId)))
            {
                const std::uint8_t* at = bytes + offset;
                // The block size alone decides the format: one byte is scaled to 0 to 1 (128 gives
                // about 0.502), four bytes are a float, and other sizes are passed on as raw data.
                if (block.size == 1)
                    target->SetValue(static_cast<float>(at[0]) * (1.0f / 255.0f), true);
                else if (block.size == 4)
                {
                    float value = 0.0f;
                    // Copied rather than read through a float pointer, since a block may start at
                    // an offset that is not aligned for a float.
                    std::memcpy(&value, at, sizeof value);
                    target->SetValue(value, true);
                }
                else
                    target->SetData(at, static_cast<std::uint32_t>(block.size), true);
            }
        }
        // Advances for skipped blocks and missing controllers too, or the later targets would read
        // the wrong bytes.
        offset += blockSize;
    }
}

void DataDispatcher::DispatchSingle()
{
    IParameterController* source = Controller(mSettings.sourceId);
    if (source == nullptr || mSettings.blocks.empty() || mSettings.blocks.front().paramId < 0)
        return;
    IParameterController* target = Controller(static_cast<std::uint32_t>(mSettings.blocks.front().paramId));
    if (target == nullptr)
        return;
    if (target->IsDiscrete())
    {
        const int current = target->GetDiscreteIndex();
        // -1 means no condition. For a discrete target the comparison is with its index, not with
        // its 0 to 1 value.
        if (mSettings.ifDestEquals != -1.0f && static_cast<float>(current) != mSettings.ifDestEquals)
            return;
        // The cast drops any fraction of the offset. With source index 2 and offset 1, index 3 is
        // wanted, which a target of 5 values receives as 3 / 4 = 0.75.
        const int wanted = source->GetDiscreteIndex() + static_cast<int>(mSettings.destOffset);
        if (current == wanted)
            return;
        const int count = target->GetNbDiscreteValues();
        target->SetValue(count > 1 ? static_cast<float>(wanted) / static_cast<float>(count - 1) : 0.0f, true);
        return;
    }
    const float current = target->GetValue();
    // Here the condition is compared with the value itself, and by exact float equality.
    if (mSettings.ifDestEquals != -1.0f && current != mSettings.ifDestEquals)
        return;
    const float value = source->GetValue();
    // An equal value is not written again, which spares the target a needless change.
    if (value == current)
        return;
    target->SetValue(value, true);
}

// The packed data is rebuilt with the byte layout the dispatch reads: every block at its byte
// offset, a 1-byte block as its value times 255, a 4-byte block as the 32-bit float.
void DataDispatcher::UpdateViewWhenChildrenChange(std::uint32_t /*paramId*/)
{
    if (!mSettings.blockMode || !mSettings.buildDataWhenChildrenChanged)
        return;
    IParameterController* source = Controller(mSettings.sourceId);
    if (source == nullptr)
        return;
    const void* data = nullptr;
    std::uint32_t size = 0;
    // Just the size is used: the rebuilt data keeps the length of the current data, while its
    // content comes from the targets.
    source->GetData(data, size);
    // Starts as zeros, so bytes that no target fills are sent as zero.
    std::vector<std::uint8_t> buffer(size, 0);
    std::uint64_t offset = 0;
    for (const DataBlock& block : mSettings.blocks)
    {
        const auto blockSize = static_cast<std::uint64_t>(block.size);
        if (offset + blockSize > size)
        {
            VLOG_LOC("parameters", kLogError, "Data Dispatcher : there is more target blocks than available data !");
            // Leaves the loop but not the method: the blocks gathered so far are still written to
            // the source.
            break;
        }
        IParameterController* target =
            block.paramId >= 0 ? Controller(static_cast<std::uint32_t>(block.paramId)) : nullptr;
        if (target != nullptr)
        {
            std::uint8_t* at = buffer.data() + offset;
            if (block.size == 1)
            {
                // The clamp keeps the result within a byte. A value of 0.5 gives 127.5, which
                // rounds to 128, and the dispatch turns that back into about 0.502.
                const float value = std::clamp(target->GetValue(), 0.0f, 1.0f);
                at[0] = static_cast<std::uint8_t>(std::lround(value * 255.0f));
            }
            else if (block.size == 4)
            {
                const float value = target->GetValue();
                std::memcpy(at, &value, sizeof value);
            }
            else
            {
                const void* targetData = nullptr;
                std::uint32_t targetSize = 0;
                target->GetData(targetData, targetSize);
                // The smaller size wins: longer target data is cut so that it cannot run into the
                // next block, and shorter data leaves the rest of its block zero.
                if (targetData != nullptr)
                    std::memcpy(at, targetData, std::min<std::uint64_t>(targetSize, blockSize));
            }
        }
        offset += blockSize;
    }
    source->SetData(buffer.data(), size, false);
}

} // namespace Velmora::JuceVelmoraLib
