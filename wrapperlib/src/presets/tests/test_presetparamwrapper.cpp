// The preset parameter wrapper: which parameters take part in a transfer, and how each stored
// value becomes a parameter value again.
#include "wrapperlib/src/presets/tests/presetsfakes.h"

#include "jucevelmoralib/src/preset/tests/presettestutil.h"
#include "wrapperlib/src/presets/presetparamwrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using namespace PresetsTest;
using Velmora::JuceVelmoraLib::PresetData;

class PresetWrapper : public PresetTest::LoggedTest
{
};

ParamDescriptor Discrete(const std::string& name, std::vector<std::string> items,
                         std::vector<std::pair<std::string, std::vector<std::string>>> history)
{
    // The default of 0 is the first item, so a result on another item cannot be the default by
    // accident.
    ParamDescriptor d = FloatDesc(name, 0.0f);
    d.mIsDiscrete = true;
    d.mDiscreteValues = std::move(items);
    // Each history entry pairs a version with the item names valid from it on, which is what lets
    // a stored value be turned back into a name. The order given by the caller is kept.
    for (auto& [version, names] : history)
        d.mVersionedItemLists.push_back({version, names, {}});
    return d;
}

// One parameter, one preset, what the parameter holds afterwards.
TEST_F(PresetWrapper, ApplyParameterCases)
{
    struct Case
    {
        const char* what;
        ParamDescriptor desc;
        bool internal;
        // Floats and data sit in separate maps of the preset. With both stored fields empty the
        // key is missing altogether, which is not the same as stored empty data.
        std::optional<float> storedFloat;
        std::optional<std::string> storedData;
        std::string presetVersion;
        // Set where the case must show that a value was replaced or left alone; empty means the
        // parameter starts at its default.
        std::optional<float> before;      // the parameter's value before the apply
        std::optional<float> expectFloat; // nullopt: not set at all
        std::optional<std::string> expectData;
        const char* logged;               // a text one log line holds, or null
    };
    ParamDescriptor reset = FloatDesc("Rst", 0.5f, {kResetOnLoad});
    // Different from the default of 0.5, so the result shows that the reset value, and neither the
    // default nor the stored 0.9, was used.
    reset.mResetValueNorm = 0.25f;
    // Items renamed across versions: "Saw" was item 1 of 2 before 2.0.0, now item 2 of 4.
    const auto wave = Discrete("Wave", {"Sine", "Tri", "Saw", "Noise"},
                               {{"1.0.0", {"Sine", "Saw"}}, {"2.0.0", {"Sine", "Tri", "Saw", "Noise"}}});
    // "Old" was item 1 in 1.0.0 and is gone in 2.0.0, so a stored 0.9 resolves to a name with no
    // place in the current list.
    const auto gone = Discrete("Mode", {"A", "B"}, {{"1.0.0", {"A", "Old"}}, {"2.0.0", {"A", "B"}}});
    // For the discrete cases, the newest history entry not above the preset's version is used.
    // Stored 0.75 from 1.5.0 uses the two items of 1.0.0 and means "Saw"; that is now index 2 of
    // 4, so the value becomes 2/3. Stored 0.3 from 2.0.0 is index 1 of 4, "Tri", and becomes 1/3.
    const Case cases[] = {
        {"float stored", FloatDesc("Cut", 0.5f), false, 0.75f, {}, "", {}, 0.75f, {}, nullptr},
        {"missing key sets the default", FloatDesc("Cut", 0.5f), false, {}, {}, "", 0.9f, 0.5f, {}, nullptr},
        {"missing internal data key sets the default bytes", DataDesc("Blob", 4), true, {}, {}, "", {}, {},
         std::string(4, '\0'), nullptr},
        {"above the range is clamped", FloatDesc("Cut", 0.5f), false, 7.0f, {}, "", {}, 1.0f, {}, nullptr},
        {"below the range is clamped", FloatDesc("Cut", 0.5f), false, -3.0f, {}, "", {}, 0.0f, {}, nullptr},
        {"an internal default below 0 stays reachable", FloatDesc("Sel", -1.0f), true, -1.0f, {}, "", 0.5f, -1.0f,
         {}, nullptr},
        {"not a number sets the default", FloatDesc("Cut", 0.5f), false, std::nanf(""), {}, "", 0.9f, 0.5f, {},
         "is not a number"},
        {"resetonload replaces the stored value", reset, false, 0.9f, {}, "", {}, 0.25f, {}, nullptr},
        {"ignoreonload leaves the value", FloatDesc("Tab", 0.0f, {kIgnoreOnLoad}), true, 1.0f, {}, "", 0.5f, {}, {},
         nullptr},
        {"item of an old version found by name", wave, false, 0.75f, {}, "1.5.0", {}, 2.0f / 3.0f, {}, nullptr},
        {"item of the current version", wave, false, 0.3f, {}, "2.0.0", {}, 1.0f / 3.0f, {}, nullptr},
        {"no version counts as 0.0.0: no entry qualifies", wave, false, 0.75f, {}, "", 0.1f, {}, {},
         "does not exist anymore"},
        {"item that no longer exists leaves the value", gone, false, 0.9f, {}, "1.0.0", 0.1f, {}, {},
         "Had value [Old] for parameter [Mode] which does not exist anymore."},
        {"float found only as data is deprecated", FloatDesc("Cut", 0.5f), false, {}, std::string("xx"), "", 0.2f,
         {}, {}, "is deprecated. [Vst/Internal map has been changed to Float/Data]"},
        {"data padded", DataDesc("Blob", 4), true, {}, std::string("abc"), "", {}, {}, std::string("abc\0", 4),
         "Unexpected data size for parameter Blob in preset: P, in bank: K, expected:4, received: 3"},
        {"data cut", DataDesc("Blob", 4), true, {}, std::string("abcdef"), "", {}, {}, std::string("abcd"),
         "Data size too big for parameter Blob in preset: P, in bank: K, expected:4, received: 6"},
        {"variable size data kept", DataDesc("Blob", 4, {kVariableSize}), true, {}, std::string("abcdef"), "", {},
         {}, std::string("abcdef"), nullptr},
        {"empty data gives zeros of the default size", DataDesc("Blob", 4), true, {}, std::string(), "", {}, {},
         std::string(4, '\0'), nullptr},
        {"optimizeload skips an equal value", FloatDesc("Cut", 0.5f, {kOptimizeLoad}), false, 0.7f, {}, "", 0.7f, {},
         {}, nullptr},
        {"optimizeload skips an equal default", FloatDesc("Cut", 0.5f, {kOptimizeLoad}), false, {}, {}, "", 0.5f, {},
         {}, nullptr},
        {"optimizeload sets a different value", FloatDesc("Cut", 0.5f, {kOptimizeLoad}), false, 0.6f, {}, "", 0.7f,
         0.6f, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The parameter is alone in its instrument, so it has index 0 in either list and the id
        // follows from the internal flag alone.
        if (c.internal)
            SetInstrument(0, {}, {c.desc});
        else
            SetInstrument(0, {c.desc}, {});
        FakeParameters params;
        PresetParamWrapper wrapper(nullptr, &params, PresetParamWrapper::kPresetMask, 4);
        const std::uint32_t id = c.internal ? Internal(0) : Vst(0);
        // Written straight into the map and not through a setter, so mSets stays empty and
        // afterwards holds only what the wrapper did.
        if (c.before)
            params.mValues[id] = ParamValue(*c.before);
        PresetData preset;
        preset.mId.mName = "P";
        preset.mId.mPack = "K";
        preset.mId.mInstrumentVersion = c.presetVersion;
        if (c.storedFloat)
            preset.mValues[c.desc.mName] = *c.storedFloat;
        if (c.storedData)
            preset.mStrings[c.desc.mName] = *c.storedData;
        // Cleared just before the call, so only lines logged by this apply count.
        mSink.Clear();
        wrapper.ApplyParameter(preset, id);
        // An untouched parameter is proved by the absence of sets; comparing values would not
        // reveal a needless write of an equal value, which is what the optimizeload cases are
        // about.
        if (!c.expectFloat && !c.expectData)
        {
            EXPECT_TRUE(params.mSets.empty()) << "nothing is set";
        }
        if (c.expectFloat)
        {
            ASSERT_EQ(params.mSets.size(), 1u);
            // The change kind given to the constructor has to arrive with the set.
            EXPECT_EQ(params.mSets[0].kind, 4);
            // The tolerance is for thirds such as 2/3, which have no exact float.
            EXPECT_NEAR(params.GetParamValueAsFloat(id), *c.expectFloat, 1e-6);
        }
        if (c.expectData)
        {
            ASSERT_EQ(params.mSets.size(), 1u);
            // Compared as whole strings, so length and zero bytes count: "abc" must arrive as four
            // bytes, the last one zero.
            EXPECT_EQ(params.Bytes(id), *c.expectData);
        }
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(mSink.Contains(c.logged)) << c.logged;
        }
        else
        {
            // A case without an expected text must stay silent, at least of lines that mention a
            // preset.
            EXPECT_FALSE(mSink.Contains("preset"));
        }
    }
}

TEST_F(PresetWrapper, TheMaskChoosesTheParametersInternalOnesFirstAndSlotsGetPrefixedKeys)
{
    SetInstrument(0, {FloatDesc("A", 0.1f, {kSavedInState, kSavedInPreset}), FloatDesc("B", 0.2f, {kSavedInState})},
                  {FloatDesc("I", 0.3f, {kSavedInPreset, kTransmittedToProcessor}),
                   FloatDesc("J", 0.4f, {kSavedInState, kTransmittedToProcessor})});
    SetInstrument(3, {FloatDesc("S", 0.6f, {kSavedInPreset})}, {});
    FakeParameters params;
    PresetParamWrapper wrapper(nullptr, &params);
    EXPECT_TRUE(wrapper.GetParameterIds(0).empty()) << "mask 0: nothing takes part";

    wrapper.SetFilterMask(PresetParamWrapper::kPresetMask);
    EXPECT_EQ(wrapper.GetParameterIds(0), (std::vector<std::uint32_t>{Internal(0), Vst(0)}));
    wrapper.SetFilterMask(PresetParamWrapper::kProcessorStateMask);
    EXPECT_EQ(wrapper.GetParameterIds(0), (std::vector<std::uint32_t>{Internal(1)}));
    wrapper.SetFilterMask(PresetParamWrapper::kHostStateMask);
    EXPECT_EQ(wrapper.GetParameterIds(0), (std::vector<std::uint32_t>{Internal(1), Vst(0), Vst(1)}));
    // Exclusion works on top of the mask: A still qualifies but is left out until the list is
    // emptied.
    wrapper.SetExcludedIds({Vst(0)});
    EXPECT_EQ(wrapper.GetParameterIds(0), (std::vector<std::uint32_t>{Internal(1), Vst(1)}));
    wrapper.SetExcludedIds({});

    // A loaded slot joins slot 0's transfers with its own keys.
    params.mProxy.SetInstrumentIndexForSlot(1, 3);
    // Besides the change kind, this brings back the preset mask: the three ids afterwards are I, A
    // and the slot's S, with B and J gone.
    wrapper.BeforeLoad(PresetData(), 0);
    EXPECT_EQ(wrapper.GetChangeKind(), 4);
    const auto ids = wrapper.GetParameterIds(0);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[2], Vst(0, 1));
    // Asked for slot 1, the wrapper gives that slot alone; only slot 0 stands for the whole
    // preset.
    EXPECT_EQ(wrapper.GetParameterIds(1), (std::vector<std::uint32_t>{Vst(0, 1)}));
    params.mValues[Vst(0, 1)] = ParamValue(0.9f);
    PresetData filled = wrapper.FillPresetData(0);
    // S is stored under its slot's prefix, so the same instrument in two slots would not share a
    // key.
    EXPECT_EQ(filled.mValues.at("_Slot1_S"), 0.9f);
    EXPECT_EQ(filled.mValues.at("A"), 0.1f);
    EXPECT_EQ(filled.mValues.count("B"), 0u);

    params.mSets.clear();
    filled.mValues["_Slot1_S"] = 0.4f;
    // The preset also holds A and I, but applying it to slot 1 must set only S, read from the
    // prefixed key.
    wrapper.ApplyPresetData(filled, 1);
    ASSERT_EQ(params.mSets.size(), 1u);
    EXPECT_EQ(params.GetParamValueAsFloat(Vst(0, 1)), 0.4f);
    // An operation works with the host state mask and change kind 1. Resetting it brings the mask
    // to 0, with which no parameter takes part, so a later transfer has to choose its mask again.
    wrapper.BeginOperationContext();
    EXPECT_EQ(wrapper.GetChangeKind(), 1);
    EXPECT_EQ(wrapper.GetFilterMask(), PresetParamWrapper::kHostStateMask);
    wrapper.ResetOperationContext();
    EXPECT_EQ(wrapper.GetFilterMask(), 0u);
}

TEST_F(PresetWrapper, OptimizeSaveLeavesDefaultsOutAndTheyComeBackAsDefaults)
{
    // A, D and F are left out when at their default; B lacks the flag and serves as the contrast.
    SetInstrument(0, {FloatDesc("A", 0.5f, {kSavedInPreset, kOptimizeSave}), FloatDesc("B", 0.5f, {kSavedInPreset})},
                  {DataDesc("D", 4, {kSavedInPreset, kOptimizeSave}),
                   FloatDesc("F", 0.5f, {kSavedInPreset, kOptimizeSave})});
    FakeParameters params;
    PresetParamWrapper wrapper(nullptr, &params, PresetParamWrapper::kPresetMask, 4);
    PresetData preset;
    preset.mValues["A"] = 0.9f; // stale entries are removed when the value is at its default
    preset.mStrings["D"] = "zzzz";
    // The first pass runs with untouched parameters, so they are at their defaults. The second,
    // further down, fills the same preset after A and D have changed and must put their keys back.
    for (std::uint32_t id : wrapper.GetParameterIds(0))
        wrapper.FillParameter(preset, id);
    EXPECT_EQ(preset.mValues.count("A"), 0u);
    EXPECT_EQ(preset.mValues.count("F"), 0u);
    EXPECT_EQ(preset.mStrings.count("D"), 0u);
    EXPECT_EQ(preset.mValues.at("B"), 0.5f) << "without the flag a default is stored";

    params.mValues[Vst(0)] = ParamValue(0.8f);
    ParamValue data;
    data.SetData("abcd", 4);
    params.mValues[Internal(0)] = data;
    for (std::uint32_t id : wrapper.GetParameterIds(0))
        wrapper.FillParameter(preset, id);
    EXPECT_EQ(preset.mValues.at("A"), 0.8f);
    EXPECT_EQ(preset.mStrings.at("D"), "abcd");

    // Applying a preset without the key sets the default again.
    FakeParameters other;
    PresetParamWrapper apply(nullptr, &other, PresetParamWrapper::kPresetMask, 4);
    // Moved away from the default first; otherwise a load that did nothing would pass as well.
    other.mValues[Vst(0)] = ParamValue(0.1f);
    other.mValues[Internal(1)] = ParamValue(0.2f);
    // An empty preset is the extreme case of optimized saving: what is missing must read as the
    // default, or a value from the previous preset would remain.
    apply.ApplyPresetData(PresetData(), 0);
    EXPECT_EQ(other.GetParamValueAsFloat(Vst(0)), 0.5f);
    EXPECT_EQ(other.GetParamValueAsFloat(Internal(1)), 0.5f);
}

TEST(PresetWrapperVersions, ComparedAsThreeNumbers)
{
    EXPECT_EQ(PresetParamWrapper::CompareVersions("1.2.3", "1.2.3"), 0);
    // Compared as numbers, 2 is below 10; compared as text the order would be the reverse.
    EXPECT_LT(PresetParamWrapper::CompareVersions("1.2.3", "1.10.0"), 0);
    EXPECT_GT(PresetParamWrapper::CompareVersions("3.3.1.1782", "3.3.0"), 0);
    // Missing parts count as 0, which is why a preset without a version lies below a history that
    // begins at 1.0.0.
    EXPECT_EQ(PresetParamWrapper::CompareVersions("", "0.0.0"), 0);
    EXPECT_LT(PresetParamWrapper::CompareVersions("2", "2.0.1"), 0);
}

} // namespace
