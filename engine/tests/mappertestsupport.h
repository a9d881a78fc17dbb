// Setting and reading a parameter as the audio filter does, for mapper tests.
#pragma once

#include "engine/src/parameters/parametertable.h"

#include <string>

namespace halxtest {

inline void SetAsFilter(HalcyonParameters& table, int id, float value) {
    table.Value(id) = value;
    if (ParameterMapper* m = table.Mapper(id))
        m->Apply(id, value);
}

// The mapper's value when it has one (stored when not negative), else the stored value.
inline float GetAsFilter(HalcyonParameters& table, int id) {
    if (ParameterMapper* m = table.Mapper(id)) {
        const float v = m->GetValue(id);
        if (v >= 0.0f)
            table.Value(id) = v;
        if (v != -1.0f)
            return v;
    }
    return table.Value(id);
}

} // namespace halxtest
