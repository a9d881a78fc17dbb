// What feeds each voice module (first connection record, input counts, render operation)
// is kept by the program between connection changes: edits while voices sound must reach it.
#include "programbuilders.h"

#include <cstring>

using namespace halxtest4;

namespace {

// Oscillator -> mixer -> high-pass -> low-pass -> voice output, with envelope, voice
// control and an LFO chain of the program.
std::vector<Conn> Patch() {
    return {{0, 0, 6, 0},  {6, 0, 8, 4},   {1, 0, 2, 0},  {2, 0, 9, 0},   {9, 0, 4, 0}, {4, 0, 5, 0},
            {5, 0, 8, 0},  {29, 0, 5, 1}, {23, 0, 29, 0}, {20, 0, 23, 0}, {20, 0, 29, 1}};
}

std::unique_ptr<halxtest::SpyKernel> Playing(std::vector<Conn> conns) {
    auto k = halxtest::MakeSpyKernel();
    k->SetClock(halxtest::StillClock());   // the same start phases in both kernels
    ResetProgram(*k, 1);
    SendConnectionList(*k, 1, conns);
    SendAssign(*k, 1, 0, 1, 8);
    Start(*k, 1);
    halxtest::RenderBlock(*k);   // the block stamp from that clock
    for (int key : {48, 60, 64, 67, 71})
        NoteOn(*k, 0, key);
    return k;
}

// Output 0 of the voices' modules of the patch, block samples or value, by voice.
std::vector<float> VoiceOutputs(HalcyonXKernel& k) {
    std::vector<float> out;
    Program& p = *k.GetProgram(0);
    for (int v = 0; v < kNumVoices; ++v) {
        if (k.GetVoice(v).Owner() != 0)
            continue;
        for (int slot : {2, 9, 4, 5, 6}) {
            ModuleOutput* o = GetModuleOutput(k.GetVoice(v).records[p.connections.PositionOf(slot)], 0);
            if (o == nullptr)
                continue;
            const float* b = o->Kind() == kOutputAudio ? static_cast<AudioOutput*>(o)->Buffer() : nullptr;
            if (b != nullptr)
                out.insert(out.end(), b, b + 32);
            else
                out.push_back(o->value);
        }
    }
    return out;
}

} // namespace

// A connection of zero amount adds nothing to what its input hears, so a program that
// gains or loses one while voices sound renders as the program that always had the
// final list. Each edit moves the first records of the modules after its destination.
TEST(VoiceFeeds, EditsWhileVoicesSoundRenderAsTheEditedList) {
    struct Case {
        const char* name;
        Conn edit;
        bool add;
    };
    const Case cases[] = {
        {"added into the voice control's first reader", {20, 0, 2, 0, 0}, true},
        {"added into the envelope", {20, 0, 6, 1, 0}, true},
        {"removed from the oscillator", {20, 0, 2, 0, 0}, false},
        {"removed from the high-pass filter", {20, 0, 4, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Conn> with = Patch();
        with.push_back(c.edit);
        auto edited = Playing(c.add ? Patch() : with);
        auto reference = Playing(c.add ? with : Patch());
        Program& p = *edited->GetProgram(0);
        const int voiceModules = p.connections.Bands().voiceModules;
        float energy = 0.0f;
        for (int b = 0; b < 40; ++b) {
            if (b == 12) {
                if (c.add) {
                    ASSERT_EQ(AddSorted(*edited, p, 1, c.edit), 0);
                } else {
                    const int i = IndexOf(p, c.edit.src, c.edit.out, c.edit.dst, c.edit.in);
                    ASSERT_GE(i, 0);
                    ASSERT_EQ(RemoveConnection(*edited, 1, i), 0);
                }
                EXPECT_EQ(p.connections.Bands().voiceModules, voiceModules);
            }
            halxtest::RenderBlock(*edited);
            halxtest::RenderBlock(*reference);
            const std::vector<float> a = VoiceOutputs(*edited), e = VoiceOutputs(*reference);
            ASSERT_EQ(a.size(), e.size()) << "block " << b;
            ASSERT_EQ(std::memcmp(a.data(), e.data(), a.size() * sizeof(float)), 0) << "block " << b;
            for (float x : a)
                energy += x * x;
        }
        EXPECT_GT(energy, 0.0f);
    }
}
