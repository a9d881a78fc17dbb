// The engine's parameter table: for every engine parameter id 0 to 985 the mapper
// that turns a host value into kernel messages (null for ids without one) and the
// last value stored for it. The rows (ids, keys, display names, mapper classes and
// their arguments) come from engine/data/parametertable.inc.
#pragma once

#include "parametermapper.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halcyonx {
class HalcyonKernelProgram;
}

class MapperManagerListener {
public:
    virtual void ParameterValueChanged(int /*id*/, float /*value*/) {}
    virtual ~MapperManagerListener() = default;
};

class ParameterMapping {
public:
    static constexpr int kNumEngineParameters = 986;

    explicit ParameterMapping(MapperManagerListener* listener) : mListener(listener) { mValues.fill(0.0f); }
    virtual ~ParameterMapping();
    ParameterMapping(const ParameterMapping&) = delete;
    ParameterMapping& operator=(const ParameterMapping&) = delete;

    // Fills the mapper entries, then sets ids 0..966 to 0.
    virtual void Build();

    // Stores value when it is >= 0, then tells the listener.
    void SetParameterValue(int id, float value) {
        if (!Valid(id))
            return;
        if (value >= 0.0f)
            mValues[static_cast<std::size_t>(id)] = value;
        if (mListener != nullptr)
            mListener->ParameterValueChanged(id, value);
    }

    // Applies the stored value of id again through its mapper.
    void ReapplyParameter(int id) {
        if (ParameterMapper* m = Mapper(id))
            m->Apply(id, mValues[static_cast<std::size_t>(id)]);
    }

    static bool Valid(int id) { return id >= 0 && id < kNumEngineParameters; }
    int Count() const { return kNumEngineParameters; }
    // Callers pass a valid id.
    float& Value(int id) { return mValues[static_cast<std::size_t>(id)]; }
    float StoredValue(int id) const { return Valid(id) ? mValues[static_cast<std::size_t>(id)] : 0.0f; }
    ParameterMapper* Mapper(int id) const { return Valid(id) ? mMappers[static_cast<std::size_t>(id)].get() : nullptr; }
    // The key of id's mapper, empty without one.
    std::string KeyOf(int id) const;
    // One mapper may serve several ids; each registration counts one use.
    void AddParameter(int id, std::shared_ptr<ParameterMapper> mapper) { SetMapper(id, std::move(mapper)); }
    void SetMapper(int id, std::shared_ptr<ParameterMapper> mapper);

private:
    MapperManagerListener* mListener;
    std::array<float, kNumEngineParameters> mValues;
    std::array<std::shared_ptr<ParameterMapper>, kNumEngineParameters> mMappers;
};

// One row of the table data file.
struct ParameterRow {
    int id;
    const char* key;
    const char* name;
    const char* mapperClass;
    int object;    // rows with the same object share one mapper
    int program;   // 1, 2, or 0 for the multi
    std::array<int, 10> args;
    int argCount;
};

class HalcyonParameters : public ParameterMapping, public ParameterIdRules {
public:
    // Without a kernel program the table builds no mappers (callers register their own).
    explicit HalcyonParameters(MapperManagerListener* listener, halcyonx::HalcyonKernelProgram* kernelProgram = nullptr)
        : ParameterMapping(listener), mKernelProgram(kernelProgram) {}

    void Build() override;
    // Creates every mapper of the rows and registers it under its ids; sends nothing.
    void BuildParameters();

    // The 986 rows of the data file, in id order.
    static std::span<const ParameterRow> Rows();

    // --- state entries ---
    enum class EntryCheck {
        Whole,       // every entry complete, every value a finite number
        Cut,         // the payload ends inside an entry
        NotFinite,   // an entry holds an infinity or a NaN
    };
    // Checks a payload of (i32, string, f32) entries without reading past it.
    static EntryCheck CheckEntries(const std::uint8_t* data, std::size_t size);
    // Program parameter entries of program index q (0 or 1): local index, key without its first character, value.
    void WriteProgramParameters(int q, std::vector<std::uint8_t>& out) const;
    // Reads complete entries only (values that are not finite are left out); false when
    // the payload ends inside an entry.
    bool ReadProgramParameters(int q, const std::uint8_t* data, std::size_t size, int version);
    // Multi entries (ids 184-210, 233-248, 927-966): id, key, value.
    void WriteMultiParameters(std::vector<std::uint8_t>& out) const;
    bool ReadMultiParameters(const std::uint8_t* data, std::size_t size);

    // Ids of a section in increasing order.
    static std::vector<int> ProgramIds(int q);
    static std::vector<int> MultiIds();

private:
    halcyonx::HalcyonKernelProgram* mKernelProgram;
};
