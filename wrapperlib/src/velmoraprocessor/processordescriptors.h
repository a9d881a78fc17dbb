#pragma once

#include "basictools/csingleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::WrapperLib {

// One engine instance of the processor contents file.
struct ProcessorDescriptor
{
    std::string mProcessorLibPath;      // library file, relative to the resources search folders
    std::string mProcessorInstanceName;
    std::int32_t mProcessorId = -1;     // index in the table
    bool mIsMain = false;               // the main engine goes into slot 0
};

// The engine instances in declaration order. The process-wide table is GetInstance(); the
// content loader fills a private copy and publishes it with Assign once a read succeeds.
class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    ProcessorDescriptors() = default;

    std::size_t GetNbDescriptors() const { return mDescriptors.size(); }
    // Out of range: logged, the empty descriptor (id -1).
    const ProcessorDescriptor& Get(std::size_t index) const;
    // First descriptor with exactly that instance name; none: logged, the empty descriptor.
    const ProcessorDescriptor& Find(const std::string& instanceName) const;
    // True when a descriptor has exactly that instance name (nothing logged).
    bool Contains(const std::string& instanceName) const;
    // Appends with id = previous count; false (logged) when the path or the name is empty.
    bool Add(const std::string& libPath, const std::string& instanceName, bool isMain);
    // "ProcessorDescriptor idx<i> Type:<path> Name:<name> Id:<id>\n" per descriptor.
    std::string Dump() const;

    const ProcessorDescriptor& GetEmptyDescriptor() const { return mEmpty; }
    // Replaces the descriptors by a copy of other's.
    void Assign(const ProcessorDescriptors& other) { mDescriptors = other.mDescriptors; }

private:
    std::vector<ProcessorDescriptor> mDescriptors;
    ProcessorDescriptor mEmpty;
};

} // namespace Velmora::WrapperLib
