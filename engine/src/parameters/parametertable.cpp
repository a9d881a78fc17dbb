/*
 * Turns the static parameter rows into mapper objects, registers them under their ids, and moves
 * parameter values to and from byte streams. Rows that name the same object number share one
 * mapper, so a single object can serve several ids. Building runs in two passes because some
 * mappers take a pointer to another mapper. Program and multi state use the same entry layout of
 * id, zero-terminated key and float, and the readers check each key against the registered
 * mappers, so the mappers must be built before state is read.
 */
#include "parametertable.h"

#include "basicmappers.h"
#include "connectionmappers.h"
#include "effectmappers.h"
#include "fxmappers.h"
#include "lfomappers.h"
#include "multimapper.h"
#include "oscillatormappers.h"
#include "playmodemapper.h"
#include "sequencermappers.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <stdexcept>

namespace {

// Strips the parentheses around a row's args, so that a list with commas travels as one macro
// argument and then opens into a brace initializer.
#define HALX_UNPACK(...) __VA_ARGS__
// The class column is stored as text through #cls, and the length of the args list is stored
// beside the list itself.
#define HALX_PARAM(id, key, name, cls, object, program, args)                                                   \
    ParameterRow{id,      key, name, #cls, object, program, {HALX_UNPACK args},                                  \
                 static_cast<int>(std::initializer_list<int>{HALX_UNPACK args}.size())},

const ParameterRow kRows[] = {
#include "engine/data/parametertable.inc"
};

#undef HALX_PARAM
#undef HALX_UNPACK

// BuildParameters looks up dependencies as kRows[id], so a row's position must equal its id. This
// assert guards the number of rows, not their order.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == ParameterMapping::kNumEngineParameters);

// --- little-endian entry streams ---

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first whatever the host's byte order: 258 goes out as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<std::uint8_t>& out, float v) {
    // Copies the bit pattern, so a float comes back exactly as it was stored.
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutU32(out, bits);
}
// The zero byte is what the reader searches for, so a string must not contain one. An empty string
// takes one byte.
void PutString(std::vector<std::uint8_t>& out, const std::string& s) {
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Reads entries of (i32, string, f32) and never past the payload.
class EntryReader {
public:
    // Null data counts as size 0, so AtEnd holds at once and nothing is dereferenced.
    EntryReader(const std::uint8_t* data, std::size_t size) : mData(data), mSize(data != nullptr ? size : 0) {}
    bool AtEnd() const { return mPos >= mSize; }
    // Returns false when the payload ends inside an entry. The outputs and the position may have
    // moved by then, so callers stop at the first false and don't use the entry.
    bool Entry(std::int32_t& id, std::string& key, float& value) {
        std::uint32_t raw = 0;
        if (!U32(raw))
            return false;
        id = static_cast<std::int32_t>(raw);
        // The search covers just the bytes that are left, so a key without its terminator fails
        // here instead of running on.
        const void* end = std::memchr(mData + mPos, 0, mSize - mPos);
        if (end == nullptr)
            return false;
        const std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (mData + mPos));
        key.assign(reinterpret_cast<const char*>(mData + mPos), n);
        // Steps over the terminator as well, to the first byte of the float.
        mPos += n + 1;
        if (!U32(raw))
            return false;
        // Any bit pattern gets through, NaN and infinities included; callers test with isfinite.
        std::memcpy(&value, &raw, 4);
        return true;
    }

private:
    bool U32(std::uint32_t& v) {
        // mPos never exceeds mSize, so this subtraction can't wrap, while mPos + 4 in a comparison
        // could.
        if (mSize - mPos < 4)
            return false;
        v = static_cast<std::uint32_t>(mData[mPos]) | (static_cast<std::uint32_t>(mData[mPos + 1]) << 8) |
            (static_cast<std::uint32_t>(mData[mPos + 2]) << 16) | (static_cast<std::uint32_t>(mData[mPos + 3]) << 24);
        mPos += 4;
        return true;
    }
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

// Compares the text, since mapperClass is a string and equal names need not share an address.
bool Is(const ParameterRow& r, const char* cls) { return std::strcmp(r.mapperClass, cls) == 0; }

// Fixes the third member at 0; the row's args supply the other four.
MapperConnection Conn(int ss, int so, int ds, int di) { return MapperConnection{ss, so, 0, ds, di}; }

} // namespace

// --- ParameterMapping ------------------------------------------------------------------

ParameterMapping::~ParameterMapping() {
    // A mapper registered under several ids is released once for each of them, matching the AddUse
    // calls in SetMapper. The release has to come before the reset, which empties the pointer.
    for (auto& m : mMappers) {
        if (m)
            m->ReleaseUse();
        m.reset();
    }
}

void ParameterMapping::Build() {
    for (int id = 0; id <= 966; ++id)
        SetParameterValue(id, 0.0f);
}

// Puts a mapper under an id, or clears the id when given null; an invalid id is ignored.
// Registering the same mapper again leaves its use count unchanged, and the by-value argument
// keeps it alive between release and assignment.
void ParameterMapping::SetMapper(int id, std::shared_ptr<ParameterMapper> mapper) {
    if (!Valid(id))
        return;
    auto& entry = mMappers[static_cast<std::size_t>(id)];
    if (entry)
        entry->ReleaseUse();
    if (mapper)
        mapper->AddUse();
    entry = std::move(mapper);
}

// An id with no mapper has an empty key, which the state readers and writers below must allow for.
std::string ParameterMapping::KeyOf(int id) const {
    ParameterMapper* m = Mapper(id);
    return m != nullptr ? m->GetKey(id) : std::string();
}

// --- HalcyonParameters ---------------------------------------------------------------------

std::span<const ParameterRow> HalcyonParameters::Rows() { return kRows; }

// Mappers are registered first, so they are in place when the base Build sets the values to 0.
// With no kernel program the table has no mappers from here and just receives the zeros.
void HalcyonParameters::Build() {
    if (mKernelProgram != nullptr)
        BuildParameters();
    ParameterMapping::Build();
}

void HalcyonParameters::BuildParameters() {
    auto* kp = mKernelProgram;
    // Maps an object number from the rows to its mapper. It lives only during the build;
    // afterwards the table's registrations own the mappers.
    std::map<int, std::shared_ptr<ParameterMapper>> objects;

    auto make = [&](const ParameterRow& r) -> std::shared_ptr<ParameterMapper> {
        const auto& a = r.args;
        const std::string key = r.key;
        const std::string name = r.name;
        const int p = r.program;
        // Takes a parameter id, not an object number, and finds the mapper through that id's row.
        // It throws if that mapper has not been made yet. The raw pointer it returns doesn't keep
        // the mapper alive.
        auto dependency = [&](int id) -> ParameterMapper* {
            auto it = objects.find(kRows[id].object);
            if (it == objects.end())
                throw std::logic_error("parameter table: mapper of id " + std::to_string(id) + " missing");
            return it->second.get();
        };
        if (Is(r, "ParameterMapperNormal"))
            return std::make_shared<ParameterMapperNormal>(key, name, kp, p, a[0], a[1]);
        if (Is(r, "ParameterMapperDiscrete"))
            return std::make_shared<ParameterMapperDiscrete>(key, name, kp, p, a[0], a[1], a[2], a[3]);
        if (Is(r, "LfoRateMapper"))
            return std::make_shared<LfoRateMapper>(key, name, kp, p);
        if (Is(r, "LfoWaveMapper"))
            return std::make_shared<LfoWaveMapper>(key, name, kp, p);
        if (Is(r, "LfoSyncMapper"))
            return std::make_shared<LfoSyncMapper>(key, name, kp, p, this);
        if (Is(r, "LfoRiseTimeMapper"))
            return std::make_shared<LfoRiseTimeMapper>(kp);
        if (Is(r, "Vco1Range"))
            return std::make_shared<Vco1Range>(key, name, kp, p);
        if (Is(r, "Vco1WaveMapper"))
            return std::make_shared<Vco1WaveMapper>(key, name, this, kp, p);
        if (Is(r, "Vco2WaveMapper"))
            return std::make_shared<Vco2WaveMapper>(key, name, kp, p);
        if (Is(r, "Vco2LowFreq"))
            return std::make_shared<Vco2LowFreq>(key, name, p, kp);
        if (Is(r, "ParameterMapperPWMMod"))
            return std::make_shared<ParameterMapperPWMMod>(this, p, kp);
        // Both connections share the first pair of args and differ in the second pair.
        if (Is(r, "ParameterMapperOscModAmount"))
            return std::make_shared<ParameterMapperOscModAmount>(key, name, kp, p, Conn(a[0], a[1], a[2], a[3]),
                                                                 Conn(a[0], a[1], a[4], a[5]));
        if (Is(r, "ParameterMapperOscMod3Switch"))
            return std::make_shared<ParameterMapperOscMod3Switch>(
                key, name, dynamic_cast<ParameterMapperOscModAmount*>(dependency(a[0])),
                dynamic_cast<ParameterMapperOscModAmount*>(dependency(a[1])), p, kp, this);
        if (Is(r, "ParameterMapperConnectionAmount"))
            return std::make_shared<ParameterMapperConnectionAmount>(key, name, kp, p, Conn(a[0], a[1], a[2], a[3]));
        if (Is(r, "ParameterMapperPanAmount"))
            return std::make_shared<ParameterMapperPanAmount>(key, name, kp, p);
        if (Is(r, "ParameterMapperIncrementFilterSlope"))
            return std::make_shared<ParameterMapperIncrementFilterSlope>(key, name, a[0], p, this, kp);
        // The reverse of ParameterMapperOscModAmount: the two connections share their last pair,
        // a[4] and a[5], and differ in the first.
        if (Is(r, "ParameterMapper2ConnectionAmount"))
            return std::make_shared<ParameterMapper2ConnectionAmount>(key, name, kp, p, Conn(a[0], a[1], a[4], a[5]),
                                                                      Conn(a[2], a[3], a[4], a[5]));
        if (Is(r, "ParameterMapper2ConnectionSwitch"))
            return std::make_shared<ParameterMapper2ConnectionSwitch>(
                key, name, kp, p, a[0], a[1], a[2], a[3], 0, a[4], a[5], static_cast<std::uint16_t>(a[6]),
                dynamic_cast<ParameterMapper2ConnectionAmount*>(dependency(a[7])));
        if (Is(r, "KeyFollow2EnvMapper"))
            return std::make_shared<KeyFollow2EnvMapper>(key, name, kp, a[0], p);
        if (Is(r, "ParameterMapperRouter")) {
            // The stored key is the base key; the router appends A, D or S per id.
            auto m = std::make_shared<ParameterMapperRouter>(key.substr(0, key.size() - 1), name, this, kp, p, a[3],
                                                             a[4], a[5], a[0]);
            m->AddSource(a[1], a[2]);
            static constexpr int kDest[9][2] = {{-1, -1}, {2, 0}, {3, 0}, {2, 2}, {3, 2},
                                                {4, 1},   {5, 1}, {5, 2}, {8, 2}};
            // Column d belongs to kDest[d], and a[6] picks the row, so it must be 0, 1 or 2. With
            // a[6] = 1, d = 5 adds destination 4, 1 with shape 65. A new destination needs an
            // entry in both tables and a higher loop bound.
            static constexpr int kShapes[3][9] = {{0, 114, 114, 1, 1, 147, 147, 0, 1},
                                                  {0, 49, 49, 1, 1, 65, 65, 0, 1},
                                                  {0, 127, 127, 15, 15, 159, 159, 0, 15}};
            for (int d = 0; d < 9; ++d)
                m->AddDestination(kDest[d][0], kDest[d][1], static_cast<std::uint16_t>(kShapes[a[6]][d]));
            m->SetTextMode(a[7]);
            return m;
        }
        if (Is(r, "SeqOutConnMapper"))
            return std::make_shared<SeqOutConnMapper>(this, kp, p, a[1], a[2], a[3], a[0]);
        if (Is(r, "SeqTrigMapper"))
            return std::make_shared<SeqTrigMapper>(this, kp, p, a[0]);
        if (Is(r, "SeqTrigStepMapper"))
            return std::make_shared<SeqTrigStepMapper>(this, kp, p);
        if (Is(r, "ParameterMapperSeqManualButton"))
            return std::make_shared<ParameterMapperSeqManualButton>(key, name, kp, p);
        // This mapper takes the program counted from 0, while the other branches pass the row's
        // number unchanged.
        if (Is(r, "EffectSelectorMapper"))
            return std::make_shared<EffectSelectorMapper>(this, kp, p - 1, a[0]);
        if (Is(r, "FxSelectorMapper"))
            return std::make_shared<FxSelectorMapper>(this, kp, a[0]);
        if (Is(r, "PlayModeMapper"))
            return std::make_shared<PlayModeMapper>(this, kp);
        if (Is(r, "HalcyonMultiParamsMapper"))
            return std::make_shared<HalcyonMultiParamsMapper>(kp, this);
        if (Is(r, "ParameterMapperDoubleConnectionSwitchVCO"))
            return std::make_shared<ParameterMapperDoubleConnectionSwitchVCO>(key, name, this, kp, a[2]);
        if (Is(r, "ParameterMapperDoubleConnectionSwitchVCF"))
            return std::make_shared<ParameterMapperDoubleConnectionSwitchVCF>(
                key, name, this, kp, a[0], a[1], static_cast<std::uint16_t>(a[4]), a[5]);
        if (Is(r, "ParameterMapper2DoubleConnectionSwitch"))
            return std::make_shared<ParameterMapper2DoubleConnectionSwitch>(
                key, name, this, kp, Conn(a[0], a[1], a[2], a[3]), Conn(a[4], a[5], a[6], a[7]),
                static_cast<std::uint16_t>(a[8]), a[9]);
        if (Is(r, "ParameterMapper2DoubleConnectionAmount"))
            return std::make_shared<ParameterMapper2DoubleConnectionAmount>(
                key, name, kp, Conn(a[0], a[1], a[2], a[3]), Conn(a[4], a[5], a[6], a[7]));
        if (Is(r, "ParameterMapperDoubleConnectionAmount"))
            return std::make_shared<ParameterMapperDoubleConnectionAmount>(key, name, kp, Conn(a[0], a[1], a[2], a[3]));
        if (Is(r, "HalqVCOBendAmount"))
            return std::make_shared<HalqVCOBendAmount>(kp);
        if (Is(r, "HqVCFBendAmount"))
            return std::make_shared<HqVCFBendAmount>(kp);
        if (Is(r, "ParameterMapperLFOButton"))
            return std::make_shared<ParameterMapperLFOButton>(key, name, kp);
        if (Is(r, "ParameterMapperPortamentoAmount"))
            return std::make_shared<ParameterMapperPortamentoAmount>(kp);
        if (Is(r, "ParameterMapperPortamentoIncrement"))
            return std::make_shared<ParameterMapperPortamentoIncrement>(
                dynamic_cast<ParameterMapperPortamentoAmount*>(dependency(a[0])), this, kp);
        // A class name without a branch above stops the build instead of leaving its id unmapped.
        // "None" rows are filtered out before make is called.
        throw std::logic_error(std::string("parameter table: unknown mapper class ") + r.mapperClass);
    };
    // Mappers that are handed another mapper are made after the others.
    auto dependent = [](const ParameterRow& r) {
        // Any class whose branch calls dependency() belongs in this list; otherwise its success
        // would depend on row order.
        return Is(r, "ParameterMapperOscMod3Switch") || Is(r, "ParameterMapper2ConnectionSwitch") ||
               Is(r, "ParameterMapperPortamentoIncrement");
    };
    // Pass 0 makes the independent mappers and pass 1 the dependent ones, so a dependent mapper
    // can't rely on another dependent one made later in the rows.
    for (int pass = 0; pass < 2; ++pass) {
        for (const ParameterRow& r : kRows) {
            if (Is(r, "None") || dependent(r) != (pass == 1))
                continue;
            // The first row to name an object supplies its key, name, program and args. Later rows
            // with that number only register the same mapper under their own id.
            auto it = objects.find(r.object);
            if (it == objects.end())
                it = objects.emplace(r.object, make(r)).first;
            AddParameter(r.id, it->second);
        }
    }
}

// --- state entries -------------------------------------------------------------------------

HalcyonParameters::EntryCheck HalcyonParameters::CheckEntries(const std::uint8_t* data, std::size_t size) {
    // Walks the stream without changing any parameter, so a payload can be judged before it is
    // read. A cut ends the walk at once and outranks a non-finite value found earlier, which is
    // only remembered. An empty payload is Whole.
    EntryReader reader(data, size);
    EntryCheck result = EntryCheck::Whole;
    while (!reader.AtEnd()) {
        std::int32_t id = 0;
        std::string key;
        float value = 0.0f;
        if (!reader.Entry(id, key, value))
            return EntryCheck::Cut;
        if (!std::isfinite(value))
            result = EntryCheck::NotFinite;
    }
    return result;
}

// Gives the 442 ids of program q (0 or 1) in the order they are written. For q = 1 the three
// ranges start at 92, 222 and 588.
std::vector<int> HalcyonParameters::ProgramIds(int q) {
    std::vector<int> ids;
    for (int b = 0; b <= 91; ++b)
        ids.push_back(ProgramParameterId(b, q));
    for (int b = 211; b <= 221; ++b)
        ids.push_back(ProgramParameterId(b, q));
    for (int b = 249; b <= 587; ++b)
        ids.push_back(ProgramParameterId(b, q));
    return ids;
}

// The 83 ids that belong to neither program. Together with both ProgramIds lists they cover 0 to
// 966, each id once, so a change to one range must be matched in the others.
std::vector<int> HalcyonParameters::MultiIds() {
    std::vector<int> ids;
    for (int id = 184; id <= 210; ++id)
        ids.push_back(id);
    for (int id = 233; id <= 248; ++id)
        ids.push_back(id);
    for (int id = 927; id <= 966; ++id)
        ids.push_back(id);
    return ids;
}

void HalcyonParameters::WriteProgramParameters(int q, std::vector<std::uint8_t>& out) const {
    for (int id : ProgramIds(q)) {
        // Ids are written as program 1 ids: 97 of the second program goes out as 5, and the reader
        // shifts it by its own q. The key loses its first character, and the empty case is tested
        // because substr(1) throws on an empty string.
        const std::string key = KeyOf(id);
        PutU32(out, static_cast<std::uint32_t>(ProgramBaseId(id)));
        PutString(out, key.empty() ? key : key.substr(1));
        PutF32(out, StoredValue(id));
    }
}

// Loads entries into program q and returns false if the stream is cut. Entries before the cut have
// already taken effect, and skipped entries don't change the result.
bool HalcyonParameters::ReadProgramParameters(int q, const std::uint8_t* data, std::size_t size, int version) {
    EntryReader reader(data, size);
    bool complete = true;
    while (!reader.AtEnd()) {
        std::int32_t local = 0;
        std::string stored;
        float value = 0.0f;
        if (!reader.Entry(local, stored, value)) {
            complete = false;
            break;
        }
        const int id = ProgramParameterId(local, q);
        if (!Valid(id) || !std::isfinite(value))
            continue;
        const std::string key = KeyOf(id);
        // The stored key lacks its first character, so it is looked for inside the current key
        // rather than compared whole. An empty stored key, or one starting with "Ef", is accepted
        // on its id alone.
        const bool match = stored.empty() || key.find(stored) != std::string::npos || stored.rfind("Ef", 0) == 0;
        if (match)
            SetParameterValue(id, value);
    }
    // Runs after the loop, even after a cut, so for versions below 2 these values replace whatever
    // the stream held for the same ids. With q = 1, id 571 becomes 910 and gets 0.5.
    if (version < 2) {
        static constexpr std::pair<int, float> kDefaults[] = {
            {568, 0.0f}, {569, 0.0f}, {570, 0.0f}, {571, 0.5f}, {572, 0.5f}, {573, 0.5f}, {574, 0.0f},
            {575, 0.5f}, {576, 0.5f}, {577, 1.0f}, {578, 0.0f}, {579, 0.0f}, {580, 0.0f}, {581, 0.5f},
            {582, 0.5f}, {583, 0.5f}, {584, 0.0f}, {585, 0.5f}, {586, 0.5f}, {587, 1.0f}};
        for (const auto& [id, value] : kDefaults)
            SetParameterValue(id + 339 * q, value);
    }
    return complete;
}

// Unlike program entries, these keep the full id and the full key, which the reader compares
// exactly.
void HalcyonParameters::WriteMultiParameters(std::vector<std::uint8_t>& out) const {
    for (int id : MultiIds()) {
        PutU32(out, static_cast<std::uint32_t>(id));
        PutString(out, KeyOf(id));
        PutF32(out, StoredValue(id));
    }
}

bool HalcyonParameters::ReadMultiParameters(const std::uint8_t* data, std::size_t size) {
    static const std::vector<int> kMulti = MultiIds();
    // Ids listed here also run their mapper on load. Other multi ids, such as 186 or 189 to 210,
    // are only stored.
    auto applied = [](int id) {
        return id == 184 || id == 185 || id == 187 || id == 188 || (id >= 234 && id <= 245) || id == 247 ||
               id == 248 || (id >= 927 && id <= 930) || id == 932 || id == 933 || id == 966;
    };
    EntryReader reader(data, size);
    while (!reader.AtEnd()) {
        std::int32_t stored = 0;
        std::string key;
        // Entries read before a cut stay in effect.
        float value = 0.0f;
        if (!reader.Entry(stored, key, value))
            return false;
        int id = stored;
        // The key outranks the number: if the stored id now has another key, the multi ids are
        // searched for the one that carries it. When none does, id keeps its stored number and the
        // key test below drops the entry.
        if (KeyOf(id) != key) {
            for (int m : kMulti)
                if (KeyOf(m) == key) {
                    id = m;
                    break;
                }
        }
        // An id outside the table has no value to write, a value that is no number
        // reaches no mapper (damaged blob).
        if (!Valid(id) || KeyOf(id) != key || !std::isfinite(value))
            continue;
        // The value is stored before Apply, as the mapper contract expects the table to hold it
        // already.
        Value(id) = value;
        if (applied(id))
            if (ParameterMapper* m = Mapper(id))
                m->Apply(id, value);
    }
    return true;
}
