#include "tabletestsupport.h"

#include "engine/src/processor/enginestate.h"
#include "engine/src/modules/filtermodule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <thread>

using namespace Velmora::Processor;

TEST(EngineStateBlob, WriteReadWriteGivesTheSameBytes) {
    auto f = tabletest::MakeFilter();
    const auto first = tabletest::State(*f);
    ASSERT_TRUE(f->SetStateInformation(first.data(), first.size()));
    tabletest::Drain(*f);
    const auto second = tabletest::State(*f);
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(second[i], first[i]) << "first difference at byte " << i << ": " << tabletest::Locate(first, i);
}


namespace {

// Reads a blob front to back the way the format lays it out, failing the test on any difference.
struct Cursor {
    const std::vector<std::uint8_t>& b;
    std::size_t at = 0;
    std::uint32_t U32() {
        EXPECT_LE(at + 4, b.size());
        const std::uint32_t v = tabletest::U32At(b, at);
        at += 4;
        return v;
    }
    std::string String() {
        std::string s;
        while (at < b.size() && b[at] != 0)
            s.push_back(static_cast<char>(b[at++]));
        ++at;
        return s;
    }
    // Marker, id, length; returns the payload's offset.
    std::size_t Chunk(std::uint32_t id, std::uint32_t& length) {
        EXPECT_EQ(U32(), 0x6163686Bu);
        EXPECT_EQ(U32(), id);
        length = U32();
        const std::size_t payload = at;
        at += length;
        return payload;
    }
};

std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
    return std::vector<std::uint8_t>(v.begin(), v.end());
}

// A blob from sections of (chunk id, payload) lists.
using Chunks = std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>;
std::vector<std::uint8_t> Blob(float version, const Chunks (&sections)[3]) {
    std::vector<std::uint8_t> out;
    StateWriter w(out);
    w.F32(version);
    for (int s = 0; s < 3; ++s) {
        w.String(kStateSectionNames[s]);
        for (const auto& [id, payload] : sections[s])
            w.Chunk(id, payload);
        w.Chunk(kChunkEnd, {});
        w.U32(0);
    }
    return out;
}

std::vector<std::uint8_t> Entry(std::int32_t id, const std::string& key, float value) {
    std::vector<std::uint8_t> out;
    StateWriter w(out);
    w.I32(id);
    w.String(key);
    w.F32(value);
    return out;
}

std::vector<std::uint8_t> InfoVersion(std::int32_t v) {
    std::vector<std::uint8_t> out;
    StateWriter w(out);
    w.String("version");
    w.I32(v);
    return out;
}

} // namespace

TEST(EngineStateBlob, FreshBlobLayout) {
    auto f = tabletest::MakeFilter();
    const auto blob = tabletest::State(*f);
    const auto head = Bytes({0, 0, 0, 0, 'M', 'U', 'L', 'T', 'I', 0, 0x6B, 0x68, 0x63, 0x61, 0x6F, 0x66, 0x6E, 0x69,
                             0x0C, 0, 0, 0, 'v', 'e', 'r', 's', 'i', 'o', 'n', 0, 2, 0, 0, 0});
    ASSERT_GE(blob.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), blob.begin()));

    Cursor c{blob};
    EXPECT_EQ(c.U32(), 0u);
    const char* names[3] = {"MULTI", "UPPER", "LOWER"};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(c.String(), names[s]);
        std::uint32_t length = 0;
        c.Chunk(kChunkInfo, length);
        EXPECT_EQ(length, 12u);
        std::vector<std::uint8_t> expectedStream;
        {
            VHPresetOutputStream out(expectedStream);
            if (s == 0)
                f->KernelProgram()->WriteGlobalModules(out);
            else
                f->KernelProgram()->SaveProgram(s == 1 ? 2 : 1, out);
        }
        std::size_t p = c.Chunk(s == 0 ? kChunkMult : kChunkProg, length);
        ASSERT_EQ(length, expectedStream.size());
        EXPECT_TRUE(std::equal(expectedStream.begin(), expectedStream.end(), blob.begin() + static_cast<long>(p)));
        p = c.Chunk(s == 0 ? kChunkCmul : kChunkCach, length);
        // The entries, one per id of the section in increasing order.
        const std::vector<int> ids = s == 0 ? HalcyonParameters::MultiIds() : HalcyonParameters::ProgramIds(s == 1 ? 1 : 0);
        EXPECT_EQ(ids.size(), s == 0 ? 83u : 442u);
        Cursor e{blob, p};
        for (int id : ids) {
            const std::int32_t stored = static_cast<std::int32_t>(e.U32());
            const std::string key = f->GetParameterKey(id);
            if (s == 0) {
                EXPECT_EQ(stored, id);
                EXPECT_EQ(e.String(), key);
            } else {
                EXPECT_EQ(stored, HalcyonParameters::ProgramBaseId(id));
                EXPECT_EQ(e.String(), key.substr(1));
            }
            const std::uint32_t bits = e.U32();
            float v;
            std::memcpy(&v, &bits, 4);
            EXPECT_EQ(v, f->Parameters()->Value(id)) << id;
        }
        EXPECT_EQ(e.at, p + length);
        if (s == 1) {
            Cursor first{blob, p};
            EXPECT_EQ(first.U32(), 0u);
            EXPECT_EQ(first.String(), "ROG2_LfoRate");
        }
        const std::size_t end = c.at;
        c.Chunk(kChunkEnd, length);
        EXPECT_EQ(length, 0u);
        EXPECT_TRUE(std::equal(blob.begin() + static_cast<long>(end), blob.begin() + static_cast<long>(end) + 12,
                               Bytes({0x6B, 0x68, 0x63, 0x61, 0x20, 0x64, 0x6E, 0x65, 0, 0, 0, 0}).begin()));
        EXPECT_EQ(c.U32(), 0u);   // extension count
    }
    EXPECT_EQ(c.at, blob.size());
}

TEST(EngineStateBlob, AStateCarriesValuesAndModuleDataToAnotherEngine) {
    auto a = tabletest::MakeFilter();
    a->SetParameterFromHost(12, 0.3f);        // program 1 cutoff
    a->SetParameterFromHost(104, 0.6f);       // program 2 cutoff
    a->SetParameterFromHost(249, 0.4f);       // distortion on line 0
    a->SetParameterFromHost(184, 0.2f);       // volume
    a->SetParameterFromHost(936, 0.75f);      // FX1 reverb
    a->SetParameterFromHost(322, 0.5f);       // a key without an effect: stored only
    tabletest::Drain(*a);
    const auto blob = tabletest::State(*a);
    auto b = tabletest::MakeFilter();
    ASSERT_TRUE(b->SetStateInformation(blob.data(), blob.size()));
    tabletest::Drain(*b);
    // b writes the same bytes as a (before any read-back refreshes stored values).
    const auto again = tabletest::State(*b);
    ASSERT_EQ(again.size(), blob.size());
    for (std::size_t i = 0; i < blob.size(); ++i)
        ASSERT_EQ(again[i], blob[i]) << "first difference at byte " << i << ": " << tabletest::Locate(blob, i);
    for (int id : {12, 104, 184, 322})
        EXPECT_FLOAT_EQ(b->GetParameter(id), a->GetParameter(id)) << id;
    EXPECT_FLOAT_EQ(b->GetParameter(249), 0.4f);
    EXPECT_EQ(b->GetParameterDisplayName(49), "Distortion Drive");
    EXPECT_FLOAT_EQ(b->GetParameter(936), 0.75f);
    int n = 0;
    EXPECT_EQ(b->KernelProgram()->GetModuleParameters(1, 5, &n)[7], a->KernelProgram()->GetModuleParameters(1, 5, &n)[7]);
}

TEST(EngineStateBlob, ProgramEntriesMatchByKey) {
    auto f = tabletest::MakeFilter();
    Chunks sections[3];
    std::vector<std::uint8_t> cach;
    for (const auto& e : {Entry(12, "ROG1_LpfCut", 0.4f),     // key inside the mapper key
                          Entry(13, "Nonsense", 0.9f),        // no match: skipped
                          Entry(322, "Ef1Whatever", 0.6f),    // begins "Ef": applied to its index
                          Entry(11, "", 0.7f),                // empty key matches
                          Entry(1, "ROG1_LfoDeca", -1.0f),    // negative: kept
                          Entry(5000, "", 0.5f),              // outside the table: nothing
                          Entry(-7, "", 0.5f)})
        cach.insert(cach.end(), e.begin(), e.end());
    sections[2] = {{kChunkInfo, InfoVersion(2)}, {kChunkCach, cach}};
    const float before13 = f->Parameters()->Value(13);
    const float before1 = f->Parameters()->Value(1);
    const auto blob = Blob(1.5f, sections);
    EXPECT_TRUE(f->SetStateInformation(blob.data(), blob.size()));
    EXPECT_EQ(f->Parameters()->Value(12), 0.4f);
    EXPECT_EQ(f->Parameters()->Value(13), before13);
    EXPECT_EQ(f->Parameters()->Value(322), 0.6f);
    EXPECT_EQ(f->Parameters()->Value(11), 0.7f);
    EXPECT_EQ(f->Parameters()->Value(1), before1);
    EXPECT_EQ(f->StateVersion(), 1.5f);
    // Program 2's section maps local indexes to program-2 ids.
    Chunks upper[3];
    upper[1] = {{kChunkInfo, InfoVersion(2)}, {kChunkCach, Entry(12, "ROG2_LpfCut", 0.35f)}};
    const auto blob2 = Blob(0.0f, upper);
    EXPECT_TRUE(f->SetStateInformation(blob2.data(), blob2.size()));
    EXPECT_EQ(f->Parameters()->Value(104), 0.35f);
    EXPECT_EQ(f->Parameters()->Value(12), 0.4f);
}

TEST(EngineStateBlob, OldVersionsGetTheCurveDefaults) {
    auto f = tabletest::MakeFilter();
    Chunks sections[3];
    sections[2] = {{kChunkInfo, InfoVersion(1)}, {kChunkCach, Entry(574, "ROG1_VeloY0", 0.9f)}};
    // Program 2 keeps its values: its section has no parameter entries to follow.
    f->Parameters()->Value(913) = 0.25f;
    const auto blob = Blob(0.0f, sections);
    EXPECT_TRUE(f->SetStateInformation(blob.data(), blob.size()));
    const float expected[] = {0.0f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f->Parameters()->Value(574 + i), expected[i]);
    EXPECT_EQ(f->Parameters()->Value(571), 0.5f);
    EXPECT_EQ(f->Parameters()->Value(587), 1.0f);
    EXPECT_EQ(f->Parameters()->Value(913), 0.25f);
    // The same for program 2's section: ids offset by 339.
    Chunks upper[3];
    upper[1] = {{kChunkInfo, InfoVersion(0)}, {kChunkCach, Entry(574, "ROG2_VeloY0", 0.9f)}};
    const auto blob2 = Blob(0.0f, upper);
    EXPECT_TRUE(f->SetStateInformation(blob2.data(), blob2.size()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f->Parameters()->Value(913 + i), expected[i]);
    EXPECT_EQ(f->Parameters()->Value(926), 1.0f);
}

TEST(EngineStateBlob, MultiEntries) {
    auto f = tabletest::MakeFilter();
    std::vector<std::uint8_t> cmul;
    for (const auto& e : {Entry(186, "ArpRate", -0.25f),          // negative values are stored
                          Entry(999, "ArpSync", 1.0f),            // found by its key
                          Entry(5000, "", 0.75f),                 // outside the table: refused
                          Entry(-3, "", 0.75f),
                          Entry(2000000000, "Nope", 0.75f)})
        cmul.insert(cmul.end(), e.begin(), e.end());
    Chunks sections[3];
    sections[0] = {{kChunkInfo, InfoVersion(2)}, {0x78787878u, Bytes({1, 2, 3})}, {kChunkCmul, cmul}};
    std::vector<float> before(986);
    for (int id = 0; id < 986; ++id)
        before[static_cast<std::size_t>(id)] = f->Parameters()->Value(id);
    const auto blob = Blob(0.0f, sections);
    EXPECT_TRUE(f->SetStateInformation(blob.data(), blob.size()));
    for (int id = 0; id < 986; ++id) {
        const float want = id == 186 ? -0.25f : (id == 233 ? 1.0f : before[static_cast<std::size_t>(id)]);
        EXPECT_EQ(f->Parameters()->Value(id), want) << id;
    }
}

TEST(EngineStateBlob, CutBlobsAreRefusedWholeAndSaySo) {
    auto a = tabletest::MakeFilter();
    a->SetParameterFromHost(12, 0.3f);
    a->SetParameterFromHost(104, 0.6f);
    a->SetParameterFromHost(184, 0.2f);
    tabletest::Drain(*a);
    const auto blob = tabletest::State(*a);
    ParsedState parsed;
    ASSERT_TRUE(ParseEngineState(blob.data(), blob.size(), parsed));
    // Cuts in the framing and inside entries of every kind: each blob is refused and
    // the engine keeps its state to the byte, with nothing posted to the kernel.
    const StateChunk& upperProg = parsed.sections[1].chunks[1];
    const StateChunk& upperCach = parsed.sections[1].chunks[2];
    const StateChunk& multiCmul = parsed.sections[0].chunks[2];
    struct Case {
        const char* what;
        std::size_t cut;
    };
    const Case cases[] = {
        {"inside UPPER's entries", static_cast<std::size_t>(upperCach.payload - blob.data()) + 20},
        {"inside UPPER's program stream", static_cast<std::size_t>(upperProg.payload - blob.data()) + 7},
        {"inside the multi entries", static_cast<std::size_t>(multiCmul.payload - blob.data()) + 9},
        {"before LOWER's extension count", blob.size() - 1},
    };
    auto b = tabletest::MakeFilter();
    const auto before = tabletest::State(*b);
    for (const Case& c : cases) {
        EXPECT_EQ(b->LoadState(blob.data(), c.cut), StateResult::Cut) << c.what;
        EXPECT_FALSE(b->Kernel()->HasPendingMessages()) << c.what;
        EXPECT_EQ(tabletest::State(*b), before) << c.what;
    }
    // A blob whose payload lengths stay inside it but cut an entry short is refused too.
    auto damaged = blob;
    const std::size_t lengthAt = static_cast<std::size_t>(upperCach.payload - blob.data()) - 4;
    const std::uint32_t shorter = upperCach.length - 3;
    std::memcpy(damaged.data() + lengthAt, &shorter, 4);
    damaged.erase(damaged.begin() + static_cast<long>(lengthAt + 4 + shorter),
                  damaged.begin() + static_cast<long>(lengthAt + 4 + upperCach.length));
    EXPECT_EQ(b->LoadState(damaged.data(), damaged.size()), StateResult::Cut);
    EXPECT_EQ(tabletest::State(*b), before);
    // Through the processor the caller is told: false, and an error in its log.
    struct Handler : IProcessorHandler {
        void Log(const char* text, int severity) override { lines.emplace_back(severity, text); }
        void DumpData(const void*, std::uint64_t) override {}
        std::vector<std::pair<int, std::string>> lines;
    } handler;
    HalcyonXProcessor p;
    p.Initialize(&handler, 0, 0);
    EXPECT_FALSE(p.SetState(blob.data(), cases[0].cut));
    ASSERT_EQ(handler.lines.size(), 1u);
    EXPECT_EQ(handler.lines[0].first, 2);
    EXPECT_EQ(p.Filter().GetParameter(104), p.Filter().Parameters()->Value(104));
    EXPECT_NE(p.Filter().GetParameter(104), a->GetParameter(104));
    EXPECT_TRUE(p.SetState(blob.data(), blob.size()));
    EXPECT_EQ(handler.lines.size(), 1u);
    EXPECT_FLOAT_EQ(p.Filter().GetParameter(104), a->GetParameter(104));
}

TEST(EngineStateBlob, CraftedBlobsNeverReadOrWriteOutOfBounds) {
    auto f = tabletest::MakeFilter();
    const auto good = tabletest::State(*f);
    // Every prefix is cut or refused, never complete; the filter stays usable.
    for (std::size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 97)) {
        std::vector<std::uint8_t> prefix(good.begin(), good.begin() + static_cast<long>(n));
        const StateResult r = f->LoadState(prefix.data(), prefix.size());
        EXPECT_NE(r, StateResult::Complete) << n;
    }
    // Corrupted lengths and markers anywhere in the framing.
    ParsedState parsed;
    ASSERT_TRUE(ParseEngineState(good.data(), good.size(), parsed));
    for (const StateSection& s : parsed.sections)
        for (const StateChunk& c : s.chunks) {
            const std::size_t header = static_cast<std::size_t>(c.payload - good.data()) - 12;
            auto bad = good;
            bad[header + 8] = 0xFF;
            bad[header + 9] = 0xFF;
            bad[header + 10] = 0xFF;
            bad[header + 11] = 0x7F;
            EXPECT_NE(f->LoadState(bad.data(), bad.size()), StateResult::Complete);
            bad = good;
            bad[header] ^= 0x55;
            EXPECT_EQ(f->LoadState(bad.data(), bad.size()), StateResult::Refused);
        }
    // Entries whose strings never end stop at the payload's end: the blob is cut.
    Chunks sections[3];
    sections[0] = {{kChunkCmul, Bytes({184, 0, 0, 0, 'V', 'o', 'l'})}};
    sections[2] = {{kChunkCach, Bytes({12, 0, 0, 0, 'R', 'O', 'G'})}};
    const auto blob = Blob(0.0f, sections);
    EXPECT_EQ(f->LoadState(blob.data(), blob.size()), StateResult::Cut);
    tabletest::Drain(*f);
    EXPECT_EQ(f->LoadState(good.data(), good.size()), StateResult::Complete);
    tabletest::Drain(*f);
    EXPECT_EQ(tabletest::State(*f), good);
}

TEST(EngineStateBlob, DeferredLoadsTakeOnlyTheLastBlob) {
    auto f = tabletest::MakeFilter();
    const auto base = tabletest::State(*f);
    // This thread hands in the first state: it is the filter's message thread and loads at once.
    auto withVersion = [&](float v) {
        auto b = base;
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    const auto first = withVersion(1.0f);
    EXPECT_TRUE(f->SetStateAsync(first.data(), first.size()));
    EXPECT_EQ(f->StateVersion(), 1.0f);
    EXPECT_EQ(f->DeferredLoadsDone(), 0);

    // Three states from another thread before the loader runs: only the third loads.
    f->PauseDeferredLoads(true);
    std::thread other([&] {
        for (float v : {2.0f, 3.0f, 4.0f}) {
            const auto b = withVersion(v);
            EXPECT_TRUE(f->SetStateAsync(b.data(), b.size()));
        }
        const std::vector<std::uint8_t> junk = {1, 2, 3};
        EXPECT_FALSE(f->SetStateAsync(junk.data(), junk.size()));   // refused on the spot
    });
    other.join();
    EXPECT_EQ(f->StateVersion(), 1.0f);
    f->PauseDeferredLoads(false);
    f->WaitForDeferredLoads();
    EXPECT_EQ(f->StateVersion(), 4.0f);
    EXPECT_EQ(f->DeferredLoadsDone(), 1);

    // A deferred load needs no further call from anyone: the loader thread applies it.
    std::thread again([&] {
        const auto b = withVersion(5.0f);
        f->SetStateAsync(b.data(), b.size());
    });
    again.join();
    f->WaitForDeferredLoads();
    EXPECT_EQ(f->StateVersion(), 5.0f);
    // After a deferred load host writes apply at once again.
    f->SetParameterFromHost(12, 0.125f);
    EXPECT_EQ(f->GetParameter(12), 0.125f);
}

TEST(EngineStateBlob, AHostWriteJustAfterADeferredLoadRunsAfterTheLoadsMessages) {
    // Whatever order blocks and writes come in, the kernel ends where the mirror says.
    auto a = tabletest::MakeFilter();
    a->SetParameterFromHost(12, 0.3f);
    tabletest::Drain(*a);
    const auto blob = tabletest::State(*a);
    auto kernelCutoff = [](halxtest::SpyFilter& f) {
        return f.Kernel()->GetProgram(0)->blocks[5].As<halcyonx::FilterParameters>().cutoffValue;
    };
    // Reference: the load's messages run, then the write's.
    auto reference = tabletest::MakeFilter();
    ASSERT_TRUE(reference->SetStateAsync(blob.data(), blob.size()));
    tabletest::Drain(*reference);
    reference->SetParameterFromHost(12, 0.8f);
    tabletest::Drain(*reference);

    auto f = tabletest::MakeFilter();
    const auto own = tabletest::State(*f);
    ASSERT_TRUE(f->SetStateAsync(own.data(), own.size()));   // this thread is the message thread
    tabletest::Drain(*f);
    std::thread other([&] { EXPECT_TRUE(f->SetStateAsync(blob.data(), blob.size())); });
    other.join();
    f->WaitForDeferredLoads();
    // The load's messages still wait in the kernel when the host writes.
    ASSERT_TRUE(f->Kernel()->HasPendingMessages());
    f->SetParameterFromHost(12, 0.8f);
    tabletest::Drain(*f);
    EXPECT_EQ(f->GetParameter(12), reference->GetParameter(12));
    EXPECT_EQ(kernelCutoff(*f), kernelCutoff(*reference));
    EXPECT_NE(kernelCutoff(*f), kernelCutoff(*a));
}

TEST(EngineStateBlob, BlobsWithValuesThatAreNoNumbersAreRefused) {
    auto a = tabletest::MakeFilter();
    const auto good = tabletest::State(*a);
    ParsedState parsed;
    ASSERT_TRUE(ParseEngineState(good.data(), good.size(), parsed));
    // The value of a multi entry (184, 242, 244) or of a program entry set to a value
    // that is no number: the blob is refused whole, nothing reaches a mapper.
    auto valueAt = [&](int section, std::uint32_t chunkId, std::int32_t id) -> std::size_t {
        for (const StateChunk& c : parsed.sections[section].chunks) {
            if (c.id != chunkId)
                continue;
            std::size_t pos = 0;
            while (pos + 4 <= c.length) {
                std::int32_t entry = 0;
                std::memcpy(&entry, c.payload + pos, 4);
                const auto* nul = static_cast<const std::uint8_t*>(std::memchr(c.payload + pos + 4, 0, c.length - pos - 4));
                const std::size_t value = static_cast<std::size_t>(nul + 1 - good.data());
                if (entry == id)
                    return value;
                pos = value + 4 - static_cast<std::size_t>(c.payload - good.data());
            }
        }
        return 0;
    };
    struct Case {
        int section;
        std::uint32_t chunk;
        std::int32_t id;
    };
    const Case cases[] = {{0, kChunkCmul, 184}, {0, kChunkCmul, 242}, {0, kChunkCmul, 244}, {1, kChunkCach, 12}};
    const float bad[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    auto f = tabletest::MakeFilter();
    const auto before = tabletest::State(*f);
    for (const Case& c : cases) {
        const std::size_t at = valueAt(c.section, c.chunk, c.id);
        ASSERT_NE(at, 0u) << c.id;
        for (float v : bad) {
            auto blob = good;
            std::memcpy(blob.data() + at, &v, 4);
            EXPECT_EQ(f->LoadState(blob.data(), blob.size()), StateResult::Refused) << c.id << " " << v;
            EXPECT_FALSE(f->Kernel()->HasPendingMessages());
            EXPECT_EQ(tabletest::State(*f), before) << c.id << " " << v;
        }
    }
    // The entry readers leave such values out when called on their own.
    std::vector<std::uint8_t> entry = {184, 0, 0, 0};
    const std::string key = f->Parameters()->KeyOf(184);
    entry.insert(entry.end(), key.begin(), key.end());
    entry.push_back(0);
    const float inf = std::numeric_limits<float>::infinity();
    entry.resize(entry.size() + 4);
    std::memcpy(entry.data() + entry.size() - 4, &inf, 4);
    const float stored = f->Parameters()->Value(184);
    EXPECT_TRUE(f->Parameters()->ReadMultiParameters(entry.data(), entry.size()));
    EXPECT_EQ(f->Parameters()->Value(184), stored);
}

TEST(EngineStateBlob, DestroyingAFilterWithAWaitingStateIsSafe) {
    auto f = tabletest::MakeFilter();
    const auto blob = tabletest::State(*f);
    f->SetStateAsync(blob.data(), blob.size());   // this thread becomes the message thread
    f->PauseDeferredLoads(true);
    std::thread other([&] { f->SetStateAsync(blob.data(), blob.size()); });
    other.join();
    EXPECT_EQ(f->DeferredLoadsDone(), 0);
    f.reset();   // the loader stops and is joined; the waiting blob is dropped (no hang, no crash)
    EXPECT_EQ(f, nullptr);
}
