/*
 * Appends engine instances to a vector and looks them up by index or by name. The id that Add
 * stores is the entry's position, so Get with that id finds the same entry again. Both lookups
 * return a reference, to the entry or to mEmpty, so a caller tells a miss by the id -1. A
 * reference to an entry goes stale when Add makes the vector grow.
 */
#include "wrapperlib/src/velmoraprocessor/processordescriptors.h"

#include "basictools/clog.h"

namespace Velmora::WrapperLib {

namespace {
constexpr const char* kCategory = "description";
}

const ProcessorDescriptor& ProcessorDescriptors::Get(std::size_t index) const
{
    if (index < mDescriptors.size())
        return mDescriptors[index];
    VLOG(kCategory, kLogError, "parameter not found");
    return mEmpty;
}

const ProcessorDescriptor& ProcessorDescriptors::Find(const std::string& instanceName) const
{
    // Add does not refuse a name that is already there. Of two entries with one name this search
    // returns the earlier; the later is reached through Get.
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mProcessorInstanceName == instanceName)
            return descriptor;
    VLOG(kCategory, kLogError, "ProcessorDescriptors: processor not found: ", instanceName);
    return mEmpty;
}

bool ProcessorDescriptors::Contains(const std::string& instanceName) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mProcessorInstanceName == instanceName)
            return true;
    return false;
}

bool ProcessorDescriptors::Add(const std::string& libPath, const std::string& instanceName, bool isMain)
{
    if (libPath.empty() || instanceName.empty())
    {
        VLOG(kCategory, kLogError, "empty id or type of descriptor");
        return false;
    }
    ProcessorDescriptor descriptor;
    descriptor.mProcessorLibPath = libPath;
    descriptor.mProcessorInstanceName = instanceName;
    // Taken before push_back, so it equals the new entry's index: with two entries stored, the
    // third gets id 2.
    descriptor.mProcessorId = static_cast<std::int32_t>(mDescriptors.size());
    descriptor.mIsMain = isMain;
    mDescriptors.push_back(std::move(descriptor));
    return true;
}

std::string ProcessorDescriptors::Dump() const
{
    std::string text;
    for (std::size_t i = 0; i < mDescriptors.size(); ++i)
    {
        const ProcessorDescriptor& descriptor = mDescriptors[i];
        text += "ProcessorDescriptor idx" + std::to_string(i) + " Type:" + descriptor.mProcessorLibPath +
                " Name:" + descriptor.mProcessorInstanceName + " Id:" + std::to_string(descriptor.mProcessorId) + "\n";
    }
    return text;
}

} // namespace Velmora::WrapperLib
