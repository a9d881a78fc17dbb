// Output roles changed between blocks: the oscillator keeps which outputs carry a
// generator's role and whether one passes input A with its parameters, so a role set by a
// message must be heard in the next block exactly as the same role loaded with a program.
#include "modulerig.h"

#include <cstring>
#include <memory>

using namespace halcyonx;
using moduletest::Harness;

namespace {

struct RoleCase {
    const char* name;
    int parameter;   // 12-15: outputs 0-3, 16: output 4
    int value;
    int output;      // the only output connected
    int before;      // the role it had
};

const RoleCase kRoleCases[] = {
    {"output 0 saw to pulse", 12, kRolePulse, 0, kRoleSaw},
    {"output 0 saw to sine", 12, kRoleSine, 0, kRoleSaw},
    {"output 0 saw to triangle", 12, kRoleTriangle, 0, kRoleSaw},
    {"output 0 saw to external", 12, kRoleExternal, 0, kRoleSaw},
    {"output 0 sine to saw", 12, kRoleSaw, 0, kRoleSine},
    {"output 1 none to sine", 13, kRoleSine, 1, kRoleNone},
    {"output 3 none to pulse", 15, kRolePulse, 3, kRoleNone},
    {"output 4 pulse to external", 16, kRoleExternal, 4, kRolePulse},
};

std::vector<int> Words(const RoleCase& c, bool after) {
    std::vector<int> p = moduletest::OscParams(kRoleNone);
    if (c.parameter == 16)
        p[12] = kRoleSaw;
    p[c.parameter] = after ? c.value : c.before;
    return p;
}

struct Voice {
    std::unique_ptr<Harness> h;
    ModuleOutput* key = nullptr;
    float* inputA = nullptr;
};

Voice MakeVoice(const RoleCase& c) {
    Voice v;
    v.h = std::make_unique<Harness>(3, Words(c, false), 48000.0f, 3);
    v.h->Connect(c.output);
    v.key = v.h->AddControl(0, 0.1f, 16384, 0x31);
    v.inputA = v.h->AddAudio(4, 12000);
    return v;
}

} // namespace

TEST(OscillatorRoles, RoleSetBetweenBlocksSoundsAsRoleLoaded) {
    for (const RoleCase& c : kRoleCases) {
        Voice set = MakeVoice(c), loaded = MakeVoice(c), kept = MakeVoice(c);
        // The same start phases (they come from the clock at creation).
        for (Voice* v : {&loaded, &kept}) {
            v->h->As<OscillatorRecord>().sawPhase = set.h->As<OscillatorRecord>().sawPhase;
            v->h->As<OscillatorRecord>().syncPhase = set.h->As<OscillatorRecord>().syncPhase;
        }
        bool changed = false;
        for (int b = 0; b < 8; ++b) {
            if (b == 3) {
                ASSERT_TRUE(set.h->Set(c.parameter, c.value)) << c.name;
                loaded.h->Load(Words(c, true));
            }
            for (Voice* v : {&set, &loaded, &kept}) {
                v->key->value = 0.1f + 0.02f * static_cast<float>(b);
                for (int i = 0; i < 32; ++i)
                    v->inputA[i] = 0.5f * static_cast<float>((b * 32 + i) % 7) - 1.0f;
                v->h->Render();
            }
            const float* a = set.h->Audio(c.output).Buffer();
            const float* l = loaded.h->Audio(c.output).Buffer();
            const float* k = kept.h->Audio(c.output).Buffer();
            ASSERT_EQ(std::memcmp(a, l, 32 * sizeof(float)), 0) << c.name << ", block " << b;
            if (b < 3) {
                ASSERT_EQ(std::memcmp(a, k, 32 * sizeof(float)), 0) << c.name << ", block " << b;
            }
            changed = changed || std::memcmp(a, k, 32 * sizeof(float)) != 0;
            if (b >= 3 && c.value == kRoleExternal) {
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ(a[i], set.inputA[i] * (12000.0f / 16384.0f)) << c.name << ", block " << b << ", sample " << i;
            }
        }
        EXPECT_TRUE(changed) << c.name;
    }
}
