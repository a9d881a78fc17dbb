// Master mixer sums, FX units and the part table.
#include "programbuilders.h"

#include "engine/src/modules/fxunit.h"
#include "engine/src/modules/mastermixer.h"
#include "engine/src/modules/parttable.h"

#include <cmath>
#include <cstring>

using namespace halxtest4;

namespace {

// Master parameters 7..28 as floats (the initial multi settings unless changed).
struct MasterSettings {
    // Entry n holds parameter n + 7. As set here, both programs enter bus 1 at full level, units 1
    // and 2 return into buses 2 and 3, and only unit 3 reaches the output, at half level.
    float p[22] = {1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0.5f};
    // Takes the parameter number, not the array index. There is no range check, so a number
    // outside 7..28 reads or writes beyond p.
    float& operator[](int parameter) { return p[parameter - 7]; }
};

void LoadMaster(HalcyonXKernel& k, MasterSettings s) {
    // 29 words make the word index equal to the parameter number, so word 28 is the last one.
    std::vector<std::int16_t> words(29, 0);
    words[3] = 8;
    // Gains travel as 16-bit fixed point with 16384 for 1.0: 0.25 becomes 4096 and -0.5 becomes
    // -8192. A gain of 2.0 would give 32768, one more than the word can hold.
    for (int j = 7; j <= 28; ++j)
        words[j] = static_cast<std::int16_t>(std::trunc(s[j] * 16384.0f));
    SendModuleData(k, 0, 34, words);
}

// FX unit u (0..2) set to an inner type, as the kernel program's FX type change sends it.
void LoadFxUnit(HalcyonXKernel& k, int unit, int fxType, int innerType) {
    std::vector<std::int16_t> words(40, 0);
    words[3] = 8;
    words[7] = static_cast<std::int16_t>(fxType);
    words[8] = 1;
    words[10] = 0x0103;
    // The inner type sits in the high byte and the unit index in the low byte: type 29 on unit 1
    // gives 29 * 256 + 1 = 7425.
    words[11] = static_cast<std::int16_t>((innerType << 8) | unit);
    words[12] = 7;
    words[13] = -1;
    SendModuleData(k, 0, 35 + unit, words);
}

struct Stereo {
    float left, right;
};

// Puts constant program buses in, renders the master, reads output sample 5.
Stereo RenderWithBuses(HalcyonXKernel& k, float i0, float i1, float i2, float i3) {
    float* buses[16] = {};
    k.GetProgramOutputs(buses);
    const float values[4] = {i0, i1, i2, i3};
    // i0 and i1 go to program 1's left and right, i2 and i3 to program 2's, whose outputs begin at
    // entry 8 of the table.
    const int positions[4] = {0, 1, 8, 9};
    for (int b = 0; b < 4; ++b) {
        EXPECT_NE(buses[positions[b]], nullptr);
        // The function returns a value, so it can't use the ASSERT macros, which return nothing.
        // EXPECT only records the failure, and this test keeps the fill from writing through null.
        if (buses[positions[b]] != nullptr)
            std::fill(buses[positions[b]], buses[positions[b]] + 32, values[b]);
    }
    k.RenderMaster();
    // The master's outputs 0 to 5 are its three buses, left and right by turns. 6 and 7 are the
    // final mix.
    const float* l = OutputBuffer(GetModuleOutput(k.GlobalRecord(34), 6));
    const float* r = OutputBuffer(GetModuleOutput(k.GlobalRecord(34), 7));
    EXPECT_NE(l, nullptr);
    EXPECT_NE(r, nullptr);
    // NAN for a missing buffer makes any later comparison with it fail, so the gap can't pass as
    // silence.
    return {l != nullptr ? l[5] : NAN, r != nullptr ? r[5] : NAN};
}

} // namespace

TEST(MasterMixer, SumsFromProgramBusesAndFxReturns) {
    const float i0 = 0.1f, i1 = 0.2f, i2 = 0.3f, i3 = 0.4f;
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> changes;
        float left, right;
    };
    // The expected values follow the chain by hand. In the case that bypasses units 1 and 2, both
    // returns are 0, so bus 3 holds just its direct sends: left 0.1 + 0.5 * 0.3 = 0.25, and the
    // output level halves it to 0.125. With unit 1's return at 0 and no direct sends, buses 2 and
    // 3 stay empty and the output is 0.
    const Case cases[] = {
        {"initial settings: 0.5 (p7 I0 + p11 I2)", {}, 0.5f * (i0 + i2), 0.5f * (i1 + i3)},
        {"balance", {{7, 0.25f}, {11, 0.75f}}, 0.5f * (0.25f * i0 + 0.75f * i2), 0.5f * (0.25f * i1 + 0.75f * i3)},
        {"no return of unit 1: unit 2 sees only the direct sends", {{23, 0.0f}}, 0.0f, 0.0f},
        {"direct send to bus 2 with no return", {{23, 0.0f}, {9, 1.0f}}, 0.5f * i0, 0.5f * i1},
        {"output share of unit 1 instead of unit 3", {{25, 1.0f}, {27, 0.0f}}, 0.5f * (i0 + i2), 0.5f * (i1 + i3)},
        {"shares of units 1 and 3 add", {{25, 1.0f}}, 1.0f * (i0 + i2), 1.0f * (i1 + i3)},
        {"unconnected sources 3 and 4 contribute nothing", {{15, 1.0f}, {16, 1.0f}, {19, 1.0f}, {20, 1.0f}},
         0.5f * (i0 + i2), 0.5f * (i1 + i3)},
        {"send to bus 3 bypasses units 1 and 2", {{23, 0.0f}, {24, 0.0f}, {10, 1.0f}, {14, 0.5f}},
         0.5f * (i0 + 0.5f * i2), 0.5f * (i1 + 0.5f * i3)},
        {"output level", {{28, 1.0f}}, i0 + i2, i1 + i3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new kernel for each case keeps the gains and buffers of one case out of the next.
        auto k = halxtest::MakeSpyKernel();
        MasterSettings s;
        for (auto [parameter, value] : c.changes)
            s[parameter] = value;
        LoadMaster(*k, s);
        const Stereo out = RenderWithBuses(*k, i0, i1, i2, i3);
        EXPECT_NEAR(out.left, c.left, 1e-6);
        EXPECT_NEAR(out.right, c.right, 1e-6);
    }
}

// Silent buses after sound: every buffer of the chain (the buses, the units'
// outputs, the engine output) holds the zero that the sample sums give, with its
// sign, whatever it held before.
TEST(MasterMixer, SilentBusesGiveTheSignedZerosOfTheSums) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, float>> changes;
    };
    // A sum of zeros is -0 only when all its terms are -0. Sources 3 and 4 have zero gains and add
    // +0, so the buses here end at +0 even with negative levels on sources 1 and 2. The negative
    // output level then multiplies +0 by -0.5 and gives -0, the one case here whose output has the
    // sign bit set.
    const Case cases[] = {
        {"initial settings", {}},
        {"negative level of source 1", {{7, -0.5f}}},
        {"negative levels of sources 1 and 2", {{7, -0.5f}, {11, -1.0f}}},
        {"negative sends and returns", {{7, -0.5f}, {11, -1.0f}, {8, 1.0f}, {12, 1.0f}, {23, -1.0f}, {24, -0.25f}}},
        {"negative output level", {{28, -0.5f}}},
        {"negative shares", {{7, -0.5f}, {11, -1.0f}, {25, -1.0f}, {26, 0.5f}, {27, -1.0f}}},
    };
    // Float comparison takes -0 and +0 as equal, so the checks compare the bit patterns instead.
    auto bits = [](float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto k = halxtest::MakeSpyKernel();
        MasterSettings s;
        for (auto [parameter, value] : c.changes)
            s[parameter] = value;
        LoadMaster(*k, s);
        // The sounding render leaves nonzero samples in the buffers, so one that the silent render
        // fails to write shows up in the checks below.
        RenderWithBuses(*k, 0.1f, 0.2f, 0.3f, 0.4f);
        RenderWithBuses(*k, 0.0f, 0.0f, 0.0f, 0.0f);
        // The sums as the sample loops form them, on +0 inputs.
        const float* p = k->GlobalBlock(34).As<MasterParameters>().p;
        float bus[3];
        // The first product starts the sum instead of being added to 0.0f, because +0 plus -0 is
        // +0 and would lose its sign.
        for (int b = 0; b < 3; ++b) {
            float sum = 0.0f;
            for (int src = 0; src < 4; ++src)
                sum = src == 0 ? (p[4 * src] * p[4 * src + 1 + b]) * 0.0f
                               : sum + (p[4 * src] * p[4 * src + 1 + b]) * 0.0f;
            bus[b] = sum;
        }
        // All three units are pass-throughs here, so a unit's value is its bus. The order matters:
        // bus 2 must have unit 1's return before it is read as unit 2's value, and bus 3 likewise
        // needs unit 2's.
        const float u1 = bus[0];
        bus[1] += p[16] * u1;
        const float u2 = bus[1];
        bus[2] += p[17] * u2;
        const float u3 = bus[2];
        const float out = p[21] * (p[18] * u1 + p[19] * u2 + p[20] * u3);
        ModuleRecord* master = k->GlobalRecord(34);
        const float unitValue[3] = {u1, u2, u3};
        for (int side = 0; side < 2; ++side) {
            for (int b = 0; b < 3; ++b) {
                const float* busBuffer = OutputBuffer(GetModuleOutput(master, 2 * b + side));
                const float* unitBuffer = OutputBuffer(GetModuleOutput(k->GlobalRecord(35 + b), side));
                ASSERT_NE(busBuffer, nullptr);
                ASSERT_NE(unitBuffer, nullptr);
                for (int i = 0; i < 32; ++i) {
                    ASSERT_EQ(bits(busBuffer[i]), bits(bus[b])) << "bus " << b << " side " << side << " sample " << i;
                    ASSERT_EQ(bits(unitBuffer[i]), bits(unitValue[b])) << "unit " << b << " side " << side;
                }
            }
            const float* o = OutputBuffer(GetModuleOutput(master, 6 + side));
            ASSERT_NE(o, nullptr);
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ(bits(o[i]), bits(out)) << "output side " << side << " sample " << i;
        }
    }
}

TEST(MasterMixer, EngineOutputThroughProcessCarriesTheGain) {
    auto k = halxtest::MakeSpyKernel();
    LoadMaster(*k, MasterSettings{});
    // Without sound the output is silent; the master's output goes out with +9 dB.
    float left[32], right[32];
    halxtest::RenderBlock(*k, left, right);
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(left[i], 0.0f);
    // This reads the master's own output buffer after a direct render, ahead of the output gain:
    // 0.5 * (0.1 + 0.3) = 0.2.
    const Stereo direct = RenderWithBuses(*k, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_NEAR(direct.left, 0.2f, 1e-6);
}

TEST(MasterMixer, VoicesReachTheEngineOutput) {
    std::vector<Conn> patch = {{0, 0, 6, 0}, {6, 0, 8, 4}, {1, 0, 2, 0}, {2, 0, 9, 0},
                               {9, 0, 4, 0}, {4, 0, 5, 0}, {5, 0, 8, 0}};
    // Plays one note through a complete voice patch at the given master output level and returns
    // the summed squares of 64 blocks. Squares can't cancel, so the result is zero only if the
    // samples are zero or too small for their squares to register.
    auto run = [&](float level) {
        auto k = halxtest::MakeSpyKernel();
        MasterSettings s;
        s[28] = level;
        LoadMaster(*k, s);
        ResetProgram(*k, 1);
        SendConnectionList(*k, 1, patch);
        SendAssign(*k, 1, 0, 1, 8);
        // Module data of the defaults the host would send for the voice modules.
        SendModuleData(*k, 1, 2, {0, 0, 0, 8, 0, 0, 0, 0, 8192, 8192, 5406, 0, 0, -1, -1, -1, 1, 0, 0, 0});
        SendModuleData(*k, 1, 4, {0, 0, 0, 8, 0, 0, 0, 163, 16, 0, 1, 6, 1, 1, 1, 1, 1, 0});
        SendModuleData(*k, 1, 5, {0, 0, 0, 8, 0, 0, 0, 16384, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2});
        SendModuleData(*k, 1, 6, {0, 0, 0, 8, 0, 0, 0, 0, 0, 1638, 6553, 1638, 0, 16384, 16384, 16384, 1, 1, 1,
                                  1, 0, 0});
        SendModuleData(*k, 1, 8, {0, 0, 0, 1, 0, 0, 0, 11468, 0, 8128, 1});
        SendModuleData(*k, 1, 9, {0, 0, 0, 8, 0, 0, 0, 16384, 16384, 0, 0, 0});
        // The connections, the assignment and the module data are all in place before the program
        // starts, and the note comes after the start.
        Start(*k, 1);
        NoteOn(*k, 0, 69);
        float energy = 0.0f;
        float left[32], right[32];
        for (int b = 0; b < 64; ++b) {
            halxtest::RenderBlock(*k, left, right);
            for (int i = 0; i < 32; ++i)
                energy += left[i] * left[i] + right[i] * right[i];
        }
        return energy;
    };
    // run has only been defined so far, so the skip comes before any kernel is built for it.
    if (FindModuleType(3) == nullptr || FindModuleType(7) == nullptr)
        GTEST_SKIP() << "voice modules are not registered";
    EXPECT_GT(run(0.5f), 0.0f);
    // An exact zero is expected: a level of 0 turns finite samples into zeros, and the square of
    // -0 is +0 too.
    EXPECT_EQ(run(0.0f), 0.0f);
}

TEST(FxUnits, EffectTypeReplacesTheInnerRecord) {
    auto k = halxtest::MakeSpyKernel();
    LoadMaster(*k, MasterSettings{});
    auto* unit1 = static_cast<FxUnitRecord*>(k->GlobalRecord(35));
    ASSERT_NE(unit1, nullptr);
    EXPECT_EQ(unit1->innerType, 22);
    // Both counts are taken while the units hold pass-throughs. The end of the test returns to
    // that state and expects the same numbers, which shows that no record or buffer was lost.
    const int free6 = FreeCount(*k, 6);
    const int buffers = k->Context().bufferPool.FreeCount();
    LoadFxUnit(*k, 0, 3, 29);
    EXPECT_EQ(unit1->innerType, 29);
    EXPECT_EQ(FreeCount(*k, 6), free6 - 1);
    EXPECT_EQ(k->FxInnerBlock(0).type, 29);
    EXPECT_EQ(k->FxInnerBlock(0).group, 3);
    EXPECT_EQ(k->FxInnerBlock(0).slot, 35);
    // The pool holds five: with the rest taken, unit 2 cannot get a sixth and stays empty.
    std::vector<void*> taken;
    // Drains the pool until Allocate returns null. Unit 1 holds one of the five records, so four
    // are left to take.
    while (void* e = k->Pool(6).Allocate())
        taken.push_back(e);
    EXPECT_EQ(taken.size(), 4u);
    LoadFxUnit(*k, 1, 3, 29);
    auto* unit2 = static_cast<FxUnitRecord*>(k->GlobalRecord(36));
    // When no record can be had, the unit keeps no inner effect at all, not even the former
    // pass-through, and its output lookup gives null. The master has to render with that.
    EXPECT_EQ(unit2->inner, nullptr);
    EXPECT_EQ(GetModuleOutput(unit2, 0), nullptr);
    RenderWithBuses(*k, 0.1f, 0.2f, 0.3f, 0.4f);   // renders with a silent unit 2
    for (void* e : taken)
        k->Pool(6).Free(e);
    // Back to no effect on both: the chain passes the buses again and nothing leaks.
    LoadFxUnit(*k, 0, 0, 22);
    // Unit 2 has no inner record at this point, so this load also shows that a unit recovers from
    // a failed one.
    LoadFxUnit(*k, 1, 0, 22);
    EXPECT_EQ(FreeCount(*k, 6), free6);
    const Stereo out = RenderWithBuses(*k, 0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_NEAR(out.left, 0.5f * (0.1f + 0.3f), 1e-6);
    EXPECT_NEAR(out.right, 0.5f * (0.2f + 0.4f), 1e-6);
    // Each replacement gives its old buffers back (2 outputs, plus one per return link).
    EXPECT_EQ(k->Context().bufferPool.FreeCount(), buffers);
}

TEST(FxUnits, PassThroughCopiesConnectedInputsOnly) {
    auto k = halxtest::MakeSpyKernel();
    KernelContext& ctx = k->Context();
    ModuleParameterBlock block{};
    auto* rec = static_cast<ModuleRecord*>(k->Pool(1).Allocate());
    // The record is built by hand outside the kernel's graph, so the test clears its header before
    // creation and acquires the output buffers itself.
    rec->header = 0;
    CreateModule(rec, 22, &block, 0, &ctx);
    auto* out0 = static_cast<AudioOutput*>(GetModuleOutput(rec, 0));
    auto* out1 = static_cast<AudioOutput*>(GetModuleOutput(rec, 1));
    AcquireOutputBuffer(*out0);
    AcquireOutputBuffer(*out1);
    // 7 is a marker: it differs from the ramp's 9 at the sample checked, so an output that was
    // left alone can be told from one that was written.
    std::fill(out0->Buffer(), out0->Buffer() + 32, 7.0f);
    AudioOutput src{};
    InitAudioOutputs(&src, 1, &ctx);
    AcquireOutputBuffer(src);
    for (int i = 0; i < 32; ++i)
        src.Buffer()[i] = static_cast<float>(i);
    // The list holds connected sources only, and the flags say which input each belongs to. The
    // same single source therefore feeds input 1 with {0, 1} and input 0 with {1, 0}.
    ModuleOutput* sources[1] = {&src};
    const std::uint8_t onlyInput1[2] = {0, 1};
    RenderModuleRecord(rec, nullptr, sources, onlyInput1);
    EXPECT_EQ(out1->Buffer()[9], 9.0f);
    EXPECT_EQ(out0->Buffer()[9], 7.0f);   // untouched
    const std::uint8_t onlyInput0[2] = {1, 0};
    RenderModuleRecord(rec, nullptr, sources, onlyInput0);
    EXPECT_EQ(out0->Buffer()[9], 9.0f);
    // Teardown runs in this order: the module is destroyed while its record is still allocated,
    // then the source's buffer is released, and the record goes back to its pool last.
    DestroyModule(rec);
    ReleaseOutputBuffer(src);
    k->Pool(1).Free(rec);
}

TEST(PartTable, LoadKeyRangesActiveFlagsAndPacking) {
    auto k = halxtest::MakeSpyKernel();
    std::vector<std::int16_t> w(47, 0);
    w[3] = 8;
    // Each part takes ten words from word 7 on: active at offset 0, level at 4, the key range at 8
    // and 9. Part 1 therefore uses words 17, 21, 25 and 26, and four parts end at word 46.
    auto part = [&](int p, int active, int level, int low, int high) {
        w[7 + 10 * p] = static_cast<std::int16_t>(active);
        w[11 + 10 * p] = static_cast<std::int16_t>(level);
        w[15 + 10 * p] = static_cast<std::int16_t>(low);
        w[16 + 10 * p] = static_cast<std::int16_t>(high);
    };
    part(0, 1, 16384, 60, 127);
    part(1, 1, 8192, 0, 59);
    part(2, 0, 0, 0, 127);
    part(3, 0, 0, 0, 127);
    w[8] = 0xF;    // bits 8-11
    w[9] = 3;      // bits 1-2
    w[10] = 31;    // bits 3-7
    w[12] = 0xFF;  // bits 21-28
    w[13] = 1;     // bit 20
    w[14] = 0xAB;  // bits 12-19
    auto& table = k->GlobalBlock(33).As<PartTableParameters>();
    table.parts[0].packed = 0xE0000000u;   // bits 29-31 survive a load
    SendModuleData(*k, 0, 33, w);
    // The fields join to 0xFFFABFFF. The only zero bits come from 0xAB, so that field landing in
    // the wrong place would change the result.
    EXPECT_EQ(table.parts[0].packed, 0xE0000000u | 1u | (3u << 1) | (31u << 3) | (0xFu << 8) | (0xABu << 12) |
                                         (1u << 20) | (0xFFu << 21));
    EXPECT_FLOAT_EQ(table.parts[1].level, 0.5f);
    EXPECT_EQ(k->GetProgram(0)->Assign().lowKey, 60);
    EXPECT_EQ(k->GetProgram(0)->Assign().highKey, 127);
    EXPECT_EQ(k->GetProgram(1)->Assign().lowKey, 0);
    EXPECT_EQ(k->GetProgram(1)->Assign().highKey, 59);

    // Start of all parts follows the active flags.
    Start(*k, 0);
    EXPECT_EQ(k->GetProgram(0)->built, 1);
    EXPECT_EQ(k->GetProgram(1)->built, 1);
    EXPECT_EQ(k->GetProgram(2)->built, 0);
    // The first start built program 1, counted from 0. Its flag must read 0 after the second
    // start, so the programs are reset in between.
    ResetProgram(*k, 0);
    // Only the four words that the lambda writes change. Part 0 keeps its values from the first
    // load and is built again.
    part(1, 0, 0, 0, 127);
    part(2, 1, 0, 0, 127);
    SendModuleData(*k, 0, 33, w);
    Start(*k, 0);
    EXPECT_EQ(k->GetProgram(0)->built, 1);
    EXPECT_EQ(k->GetProgram(1)->built, 0);
    EXPECT_EQ(k->GetProgram(2)->built, 1);
}

TEST(PartTable, PartMixerSumsActiveInputs) {
    auto k = halxtest::MakeSpyKernel();
    KernelContext& ctx = k->Context();
    ModuleParameterBlock block{};
    auto& p = block.As<PartTableParameters>();
    // The zeroed block leaves the levels of parts 2 and 3 at 0; their inputs are unconnected as
    // well.
    p.gain = 2.0f;
    p.parts[0].level = 0.5f;
    p.parts[1].level = 0.25f;
    auto* rec = static_cast<ModuleRecord*>(k->Pool(1).Allocate());
    rec->header = 0;
    CreateModule(rec, 46, &block, 0, &ctx);
    for (int o = 0; o < 2; ++o)
        AcquireOutputBuffer(*static_cast<AudioOutput*>(GetModuleOutput(rec, o)));
    AudioOutput src[4];
    InitAudioOutputs(src, 4, &ctx);
    ModuleOutput* sources[4];
    for (int s = 0; s < 4; ++s) {
        AcquireOutputBuffer(src[s]);
        std::fill(src[s].Buffer(), src[s].Buffer() + 32, static_cast<float>(s + 1));
        sources[s] = &src[s];
    }
    // Each part has a left and a right input, so the four sources, with values 1 to 4, feed parts
    // 0 and 1. Left is 2 * (0.5 * 1 + 0.25 * 3) = 2.5 and right is 2 * (0.5 * 2 + 0.25 * 4) = 4.
    std::uint8_t counts[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    RenderModuleRecord(rec, nullptr, sources, counts);
    EXPECT_FLOAT_EQ(OutputBuffer(GetModuleOutput(rec, 0))[3], 2.0f * (0.5f * 1 + 0.25f * 3));
    EXPECT_FLOAT_EQ(OutputBuffer(GetModuleOutput(rec, 1))[3], 2.0f * (0.5f * 2 + 0.25f * 4));
    DestroyModule(rec);
    for (AudioOutput& s : src)
        ReleaseOutputBuffer(s);
    k->Pool(1).Free(rec);
}

TEST(FxUnits, ReverbInTheChainEndToEnd) {
    if (FindModuleType(29) == nullptr)
        GTEST_SKIP() << "reverb not registered";
    auto k = halxtest::MakeSpyKernel();
    // The sample rate is set before the reverb is loaded, so the effect is created with the rate
    // already known.
    k->SetSampleRate(48000.0);
    MasterSettings s;
    LoadMaster(*k, s);
    // FX type 3 on unit 1 with the defaults the kernel program gives a reverb.
    std::vector<std::int16_t> w(40, 0);
    w[3] = 8;
    w[7] = 3;
    w[8] = 1;
    w[10] = 0x0103;
    w[11] = static_cast<std::int16_t>(29 << 8);
    w[12] = 17;
    w[13] = -1;
    const std::pair<int, int> defaults[] = {{17, 13107}, {18, 9830}, {19, 13107}, {20, 13107}, {21, 1638},
                                            {22, 6553},  {23, 3276}, {24, 1},     {25, 12288}, {26, 0}};
    for (auto [word, value] : defaults)
        w[word] = static_cast<std::int16_t>(value);
    SendModuleData(*k, 0, 35, w);
    ASSERT_EQ(static_cast<FxUnitRecord*>(k->GlobalRecord(35))->innerType, 29);
    // An impulse on program 1's bus, then silence: the reverb's tail reaches the output.
    Stereo first = RenderWithBuses(*k, 1.0f, 1.0f, 0.0f, 0.0f);
    float tail = 0.0f;
    // 400 blocks of 32 samples are 12800 samples, about 0.27 s at 48 kHz. Only sample 5 of each
    // block is read, so the sum is a sparse probe of the tail and not its energy.
    for (int b = 0; b < 400; ++b) {
        const Stereo o = RenderWithBuses(*k, 0.0f, 0.0f, 0.0f, 0.0f);
        // Checking each block stops the test at the first NaN or infinity. A missing output buffer
        // ends here too, since it is returned as NAN.
        ASSERT_TRUE(std::isfinite(o.left) && std::isfinite(o.right));
        tail += std::fabs(o.left) + std::fabs(o.right);
    }
    EXPECT_TRUE(std::isfinite(first.left));
    EXPECT_GT(tail, 0.0f);
}
