// Fixed-capacity pools of module records. All memory is reserved when the pool
// is built; Allocate and Free are constant time and never call the allocator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace halcyonx {

class ModulePoolBase {
public:
    virtual void Free(void* element) = 0;
    virtual void* Allocate() = 0;
    virtual void Dump() = 0;
    virtual ~ModulePoolBase() = default;
};

// Each element holds a record followed by a 32-bit link word: bits 0-14 the next
// free index (0x7FFF = end), bits 15-29 the element's own index, bit 30 free.
class ModulePool final : public ModulePoolBase {
public:
    ModulePool(std::size_t recordSize, int capacity);
    ~ModulePool() override;
    ModulePool(const ModulePool&) = delete;
    ModulePool& operator=(const ModulePool&) = delete;

    void Free(void* element) override;
    void* Allocate() override;
    void Dump() override;   // one line on standard output

    // The text of Dump, without printing it.
    std::string DumpLine() const;

    int Capacity() const { return mCapacity; }
    std::size_t RecordSize() const { return mRecordSize; }
    int FreeHead() const;
    int FreeCount() const;
    // Index of an element of this pool, or -1.
    int IndexOf(const void* element) const;
    void* ElementAt(int index) const;
    bool IsFree(int index) const;

private:
    std::uint32_t& Link(int index) const;

    std::size_t mRecordSize;
    std::size_t mStride;
    int mCapacity;
    std::int32_t mHead = -1;   // the latest freed element, -1 when none
    std::int32_t mFresh = 0;   // the first element never handed out
    std::size_t mBytes = 0;
    void* mAllocation = nullptr;
    std::byte* mStorage = nullptr;
};

} // namespace halcyonx
