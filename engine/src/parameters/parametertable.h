// The engine's parameter table: one value per engine parameter id and, per id,
// the mapper that turns the value into kernel messages (null for ids without one).
#pragma once

#include "parametermapper.h"

#include <array>
#include <cstdint>
#include <memory>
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
    virtual ~ParameterMapping() = default;

    // Fills the mapper entries, then sets ids 0..966 to 0.
    virtual void Build() {
        for (int id = 0; id <= 966; ++id)
            SetParameterValue(id, 0.0f);
    }

    // Stores value when it is >= 0, then tells the listener.
    void SetParameterValue(int id, float value) {
        if (!Valid(id))
            return;
        if (value >= 0.0f)
            mValues[id] = value;
        if (mListener != nullptr)
            mListener->ParameterValueChanged(id, value);
    }

    // Applies the stored value of id again through its mapper.
    void ReapplyParameter(int id) {
        if (ParameterMapper* m = Mapper(id))
            m->Apply(id, mValues[id]);
    }

    static bool Valid(int id) { return id >= 0 && id < kNumEngineParameters; }
    float& Value(int id) { return mValues[id]; }
    ParameterMapper* Mapper(int id) const { return Valid(id) ? mMappers[id].get() : nullptr; }
    // One mapper may serve several ids.
    void SetMapper(int id, std::shared_ptr<ParameterMapper> mapper) {
        if (!Valid(id))
            return;
        if (mMappers[id])
            mMappers[id]->ReleaseUse();
        if (mapper)
            mapper->AddUse();
        mMappers[id] = std::move(mapper);
    }

private:
    MapperManagerListener* mListener;
    std::array<float, kNumEngineParameters> mValues;
    std::array<std::shared_ptr<ParameterMapper>, kNumEngineParameters> mMappers;
};

class HalcyonParameters : public ParameterMapping, public ParameterIdRules {
public:
    using ParameterMapping::ParameterMapping;
};
