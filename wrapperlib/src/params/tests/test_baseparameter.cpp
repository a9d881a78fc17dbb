/*
 * Checks parameter objects from three sides: the strings, lists and mappings they share, the
 * conversions between normalized values, plain values and host text, and the notification of
 * listeners. The helpers at the top build a discrete or a continuous parameter and turn fixed host
 * text buffers into strings that can be compared. Recorder and SelfRemover are the listeners: one
 * notes the calls it gets, the other edits the listener list while being called. Each test builds
 * its own parameters, so the tests need no order among themselves.
 */
#include "wrapperlib/src/params/baseparameter.h"
#include "wrapperlib/src/params/paramdescriptor.h"
#include "wrapperlib/tests/wrappertestsupport.h"

#include <memory>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace Velmora::WrapperLib;

namespace {

// Stops at the first zero or after 128 units, so a buffer filled without a terminator is not read
// past its end.
std::u16string Text(const Steinberg::Vst::String128 text)
{
    std::u16string result;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        result.push_back(static_cast<char16_t>(text[i]));
    return result;
}

std::u16string ToString(const VstParam& param, double normalized)
{
    Steinberg::Vst::String128 text = {};
    param.toString(normalized, text);
    return Text(text);
}

// The plain value of such a parameter is the index of the item, so with two names the plain values
// are 0 and 1.
std::unique_ptr<VstParam> Discrete(const std::vector<std::string>& names, float def = 0.0f)
{
    return std::make_unique<VstParam>(3, true, "Mode", "", def, 1, names, 0, Velmora::MappingTools::Mapping());
}

// The mapping is linear from min to max: on a range of 0 to 1000, normalized 0.25 stands for 250.
std::unique_ptr<VstParam> Continuous(float min, float max, float def = 0.5f)
{
    return std::make_unique<VstParam>(4, false, "Freq", "Hz", def, 1, std::vector<std::string>{}, 0, Velmora::MappingTools::Mapping(min, max, "linear"));
}

// Item lists repeat over parameters and instances: equal lists are one list, whoever made it
// first may go, and a different list keeps its own items.
TEST(VstParamTest, EqualItemListsAreOneList)
{
    auto first = Discrete({"Saw", "Square"});
    auto second = Discrete({"Saw", "Square"});
    const InternalParam internal(7, "Shape", true, {"Saw", "Square"}, "", ParamValue(0.0f), 0.0f);
    auto other = Discrete({"Saw", "Pulse"});
    // The addresses are compared, not the contents: equal text in two separate lists would fail
    // here. The internal parameter shows that the sharing crosses the two parameter classes.
    EXPECT_EQ(&first->GetValueNames(), &second->GetValueNames());
    EXPECT_EQ(&first->GetValueNames(), &internal.GetValueNames());
    EXPECT_NE(&first->GetValueNames(), &other->GetValueNames());
    // Destroys the parameter that was built first. The reads that follow fail if the shared list
    // belonged to it alone.
    first.reset();
    EXPECT_EQ(second->GetValueNames(), (std::vector<std::string>{"Saw", "Square"}));
    EXPECT_EQ(other->GetValueNames(), (std::vector<std::string>{"Saw", "Pulse"}));
    EXPECT_EQ(ToString(*second, 1.0), u"Square");
}

// Names, units and mappings repeat over instances: equal ones are one, which outlives the
// parameter that made it; a renamed parameter has its own name and leaves the others' alone.
TEST(VstParamTest, EqualNamesUnitsAndMappingsAreShared)
{
    auto first = Continuous(20.0f, 20000.0f);
    auto second = Continuous(20.0f, 20000.0f);
    const InternalParam internal(7, "Freq", false, {}, "Hz", ParamValue(0.0f), 0.0f);
    EXPECT_EQ(&first->GetName(), &second->GetName());
    EXPECT_EQ(&first->GetName(), &internal.GetName());
    EXPECT_EQ(&first->GetUnitName(), &second->GetUnitName());
    EXPECT_EQ(&first->GetMapping(), &second->GetMapping());
    // The temporary parameter lives until the end of the statement, so both names exist at once
    // and cannot share an address by reuse of memory.
    EXPECT_NE(&first->GetName(), &Discrete({"A", "B"})->GetName());
    EXPECT_NE(&first->GetMapping(), &Continuous(20.0f, 2000.0f)->GetMapping());
    first.reset();
    EXPECT_EQ(second->GetName(), "Freq");
    EXPECT_EQ(second->GetUnitName(), "Hz");
    // These go through the mapping after its first user is gone: the top of the range must still
    // be 20000 and the bottom, 20, must still give 0.
    EXPECT_DOUBLE_EQ(second->toPlain(1.0), 20000.0);
    EXPECT_DOUBLE_EQ(second->toNormalized(20.0), 0.0);
    EXPECT_DOUBLE_EQ(Continuous(20.0f, 2000.0f)->toPlain(1.0), 2000.0);

    // This parameter starts out with the name the others use, so writing the new name into the
    // shared string would also show up in the checks on second and internal.
    auto renamed = Continuous(20.0f, 20000.0f);
    renamed->SetName("Cutoff");
    EXPECT_EQ(renamed->GetName(), "Cutoff");
    EXPECT_EQ(Text(renamed->getInfo().title), u"Cutoff");
    EXPECT_EQ(Text(renamed->getInfo().units), u"Hz");
    EXPECT_EQ(second->GetName(), "Freq");
    EXPECT_EQ(Text(second->getInfo().title), u"Freq");
    // The second rename starts from a name of its own rather than the common one, and the host
    // title must follow this time too.
    renamed->SetName("Brightness");
    EXPECT_EQ(Text(renamed->getInfo().title), u"Brightness");
    EXPECT_EQ(internal.GetName(), "Freq");
}

// Copies out what each call delivers, so a test can look at the calls after the notification is
// over. Data values are noted as -1, which lies outside the 0 to 1 range used here and avoids
// GetFloat's type assertion.
struct Recorder : IParamListener
{
    void OnParamValueChanged(std::uint32_t id, const ParamValue* value, std::int32_t origin) override
    {
        calls.push_back({id, value->IsFloat() ? value->GetFloat() : -1.0f, origin});
    }
    struct Call
    {
        std::uint32_t id;
        float value;
        std::int32_t origin;
    };
    std::vector<Call> calls;
};

TEST(VstParamTest, DiscreteConversions)
{
    std::unique_ptr<VstParam> param = Discrete({"Off", "On"});
    // The step count is the number of items less one: two items have one step between them.
    EXPECT_EQ(param->getInfo().stepCount, 1);
    // With two items the switch lies at exactly 0.5, which already belongs to the second one.
    EXPECT_EQ(param->toPlain(0.49), 0.0);
    EXPECT_EQ(param->toPlain(0.5), 1.0);
    EXPECT_EQ(param->toPlain(1.0), 1.0);
    EXPECT_EQ(param->toNormalized(1.0), 1.0);
    EXPECT_EQ(ToString(*param, 0.7), u"On");

    struct FromCase
    {
        std::u16string text;
        bool ok;
        double normalized;
    };
    // A text is accepted as an exact item name or as an index within the list. Case matters, so
    // "on" fails, and "2" is one past the last index.
    const FromCase cases[] = {{u"On", true, 1.0}, {u"Off", true, 0.0}, {u"1", true, 1.0}, {u"0", true, 0.0},
                              {u"2", false, 0.0}, {u"-1", false, 0.0}, {u"", false, 0.0}, {u"on", false, 0.0},
                              {u"x", false, 0.0}};
    for (const FromCase& c : cases)
    {
        // The start value lies outside the normalized range, so an accepted text that writes no
        // result is noticed.
        double normalized = -5.0;
        EXPECT_EQ(param->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(c.text.c_str()), normalized), c.ok)
            << std::string(c.text.begin(), c.text.end());
        if (c.ok)
        {
            EXPECT_EQ(normalized, c.normalized);
        }
    }
    double ignored = 0.0;
    EXPECT_FALSE(param->fromString(nullptr, ignored));

    // One item leaves zero steps, so index divided by step count would be 0 / 0. The expected
    // result is a plain 0 both ways.
    std::unique_ptr<VstParam> single = Discrete({"Only"});
    EXPECT_EQ(single->getInfo().stepCount, 0);
    EXPECT_EQ(single->toNormalized(0.0), 0.0);
    EXPECT_EQ(single->toPlain(0.9), 0.0);

    std::unique_ptr<VstParam> four = Discrete({"a", "b", "c", "d"});
    EXPECT_EQ(four->getInfo().stepCount, 3);
    EXPECT_EQ(four->toPlain(0.5), 2.0);
    // Index 3 of four items is the last, 3 / 3 = 1.0, and index 4 must be refused.
    double last = -5.0;
    EXPECT_TRUE(four->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(u"3"), last));
    EXPECT_EQ(last, 1.0);
    EXPECT_FALSE(four->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(u"4"), last));
    EXPECT_EQ(NormalizedToDiscreteIndex(-0.1f, 4), 0);
    // Outside the 32-bit range the index is the most negative integer, raised to 0.
    EXPECT_EQ(NormalizedToDiscreteIndex(1e12f, 4), 0);
    // The top of the range gives the last index, 3, not the item count, 4.
    EXPECT_EQ(NormalizedToDiscreteIndex(1.0f, 4), 3);
    EXPECT_EQ(NormalizedToDiscreteIndex(-1e12f, 4), 0);
    // An empty list has no valid index; the answer is 0 rather than -1.
    EXPECT_EQ(NormalizedToDiscreteIndex(0.5f, 0), 0);
}

TEST(VstParamTest, ContinuousTexts)
{
    struct Case
    {
        float min, max;
        double normalized;
        std::u16string text;
    };
    // The decimals shrink as the number grows, for about three digits: 0.44 * 1000 gives "440",
    // 0.125 * 100 gives "12.5" and 0.5 gives "0.500". Negative ranges follow the same pattern: -1
    // + 0.25 * 2 is "-0.500".
    const Case cases[] = {{0, 1000, 0.44, u"440"},  {0, 100, 0.125, u"12.5"}, {0, 10, 0.314159, u"3.14"},
                          {0, 1, 0.5, u"0.500"},     {-1000, 0, 0.75, u"-250"}, {-1, 1, 0.25, u"-0.500"}};
    for (const Case& c : cases)
        EXPECT_EQ(ToString(*Continuous(c.min, c.max), c.normalized), c.text) << c.normalized;

    std::unique_ptr<VstParam> freq = Continuous(0, 1000);
    double normalized = 0.0;
    EXPECT_TRUE(freq->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(u"250"), normalized));
    EXPECT_NEAR(normalized, 0.25, 1e-6);
    // A comma counts as a decimal point, so this is 12.5 / 1000 = 0.0125. Reading that stopped at
    // the comma would give 0.012.
    EXPECT_TRUE(freq->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(u"12,5"), normalized));
    EXPECT_NEAR(normalized, 0.0125, 1e-6);
    EXPECT_FALSE(freq->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(u"abc"), normalized));
}

// Under a decimal comma locale, plain printf would write "12,5" and plain strtod would stop at the
// point in "12.5". Display must keep the point, and typed text must work in both forms.
TEST(VstParamTest, ContinuousTextsUnderADecimalCommaLocale)
{
    std::unique_ptr<VstParam> freq = Continuous(0, 100);
    BtTest::DecimalCommaLocale locale(true);
    BT_REQUIRE_DECIMAL_COMMA(locale);
    EXPECT_EQ(ToString(*freq, 0.125), u"12.5");
    // 0.005 * 100 is 0.5, which takes the three-decimal form.
    EXPECT_EQ(ToString(*freq, 0.005), u"0.500");
    for (const std::u16string text : {u"12.5", u"12,5"})
    {
        double normalized = 0.0;
        EXPECT_TRUE(freq->fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(text.c_str()), normalized));
        EXPECT_NEAR(normalized, 0.125, 1e-6);
    }
}

TEST(VstParamTest, ConstructionClampsTheHostValue)
{
    // A default above 1 is kept as it was given, while the value that the host and GetValue see is
    // limited to 1.
    std::unique_ptr<VstParam> param = Continuous(0, 1, 1.5f);
    EXPECT_EQ(param->getNormalized(), 1.0);
    EXPECT_EQ(param->GetDefaultValue(), 1.5f);
    EXPECT_EQ(param->GetValue()->GetFloat(), 1.0f);
    EXPECT_EQ(Text(param->getInfo().title), u"Freq");
    EXPECT_EQ(Text(param->getInfo().shortTitle), u"Freq");
    EXPECT_EQ(Text(param->getInfo().units), u"Hz");

    // A String128 has room for 127 units and the terminator, so 200 characters are cut to 127.
    const std::string longName(200, 'n');
    std::unique_ptr<VstParam> longParam = std::make_unique<VstParam>(1, false, longName, "", 0.0f, 1, std::vector<std::string>{}, 0, Velmora::MappingTools::Mapping());
    EXPECT_EQ(Text(longParam->getInfo().title).size(), 127u);
    EXPECT_EQ(Text(longParam->getInfo().shortTitle).size(), 127u);
    // The shorter name must fully replace the long title, with none of the old characters left
    // behind it. GetName returns the UTF-8 text, while the title holds the same name in UTF-16.
    longParam->SetName("Renamed é");
    EXPECT_EQ(Text(longParam->getInfo().title), u"Renamed é");
    EXPECT_EQ(longParam->GetName(), "Renamed é");
}

TEST(VstParamTest, NamesReachTheHostInUtf16)
{
    // Malformed input turns into U+FFFD and the text around it survives. The four-byte case needs
    // two UTF-16 units, D83C and DFB9. The literal with the lone byte is split in two because
    // "\x80b" would be read as one longer hex escape.
    const struct
    {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"ASCII", "Osc 1 Level", u"Osc 1 Level"},
        {"two bytes", "R\xC3\xA9sonance", u"R\u00E9sonance"},
        {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        {"four bytes", "\xF0\x9F\x8E\xB9", u"\U0001F3B9"},
        {"a lone continuation byte", "a\x80" "b", u"a\uFFFDb"},
        {"a cut sequence", "a\xC3", u"a\uFFFD"},
        {"empty", "", u""},
    };
    for (const auto& c : cases)
    {
        // Testing the converter alone and then the parameter shows whether a failure lies in the
        // conversion or in the copy to the host's title fields.
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.what;
        std::unique_ptr<VstParam> param = std::make_unique<VstParam>(1, false, c.utf8, "", 0.0f, 1, std::vector<std::string>{}, 0, Velmora::MappingTools::Mapping());
        EXPECT_EQ(Text(param->getInfo().title), c.utf16) << c.what;
        EXPECT_EQ(Text(param->getInfo().shortTitle), c.utf16) << c.what;
    }
}

TEST(VstParamTest, SetValueClampsForEveryOrigin)
{
    struct Case
    {
        float value;
        std::int32_t origin;
        double stored;
    };
    // Values outside 0 to 1 are paired with different origins, so a clamp that applied to just one
    // of them would fail. The last two rows check that values within the range pass unchanged.
    const Case cases[] = {{1.2f, 0, 1.0}, {-0.5f, 1, 0.0}, {1.2f, 2, 1.0}, {0.25f, 0, 0.25}, {0.75f, 7, 0.75}};
    for (const Case& c : cases)
    {
        // A fresh parameter at 0.5 for each row: none of the expected results is 0.5, so a call
        // that stored nothing fails.
        std::unique_ptr<VstParam> param = Continuous(0, 1, 0.5f);
        param->SetValue(ParamValue(c.value), c.origin);
        EXPECT_FLOAT_EQ(static_cast<float>(param->getNormalized()), static_cast<float>(c.stored))
            << c.value << " origin " << c.origin;
    }
}

TEST(BaseParameterTest, ListenersInOrderAndRemoval)
{
    // Must exist before the failing removal below, whose log lines it is asked for.
    WrapperTest::LogCapture log;
    InternalParam param(0x80000003u, "Internal", false, {}, "", ParamValue(0.1f), 0.1f);
    Recorder a, b;
    param.AddListener(&a);
    param.AddListener(&b);
    // Adding a listener again is a second registration, not a duplicate to drop: a single change
    // then reaches a twice and b once.
    param.AddListener(&a);
    param.SetValueAndNotify(ParamValue(0.3f), 2);
    ASSERT_EQ(a.calls.size(), 2u);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(a.calls[0].value, 0.3f);
    EXPECT_EQ(a.calls[0].id, 0x80000003u);
    EXPECT_EQ(a.calls[0].origin, 2);

    // One removal takes away one registration, so a and b are left. The next call removes the
    // other one of a, and the third finds none, logs it and returns false.
    EXPECT_TRUE(param.RemoveListener(&a));
    EXPECT_EQ(param.GetListeners().size(), 2u);
    EXPECT_TRUE(param.RemoveParamListener(&a));
    EXPECT_FALSE(param.RemoveListener(&a));
    EXPECT_TRUE(log.Contains("could not find listener to remove "));
    EXPECT_TRUE(log.Contains(" [ Velmora::WrapperLib::BaseParameter::RemoveListener ] "));

    // Notified without storing.
    const ParamValue notified(0.9f);
    // Both registrations of a are gone, so only b hears this. The stored value stays at 0.3.
    param.NotifyChange(&notified, 6);
    EXPECT_EQ(b.calls.back().value, 0.9f);
    EXPECT_EQ(param.GetValue()->GetFloat(), 0.3f);
}

// Listeners that change the list while they are called.
struct SelfRemover : IParamListener
{
    // Must be set before the first notification, as the callback uses it unchecked. The other two
    // pointers are optional and are skipped when null.
    BaseParameter* param = nullptr;
    IParamListener* alsoRemove = nullptr;
    IParamListener* add = nullptr;
    int calls = 0;
    void OnParamValueChanged(std::uint32_t, const ParamValue*, std::int32_t) override
    {
        ++calls;
        param->RemoveListener(this);
        if (alsoRemove != nullptr)
            param->RemoveListener(alsoRemove);
        if (add != nullptr)
            param->AddListener(add);
    }
};

TEST(BaseParameterTest, ListChangesDuringNotificationAreSafe)
{
    // During the first call the list changes from first, removedByFirst, last to last, added. A
    // loop that simply went on with index 1 would then call added and miss last, which is what the
    // checks rule out.
    InternalParam param(0x80000000u, "P", false, {}, "", ParamValue(0.0f), 0.0f);
    SelfRemover first;
    Recorder removedByFirst, added, last;
    first.param = &param;
    first.alsoRemove = &removedByFirst;
    first.add = &added;
    param.AddListener(&first);
    param.AddListener(&removedByFirst);
    param.AddListener(&last);
    param.SetValueAndNotify(ParamValue(0.5f), 2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(removedByFirst.calls.empty()); // removed before its turn: not called
    EXPECT_EQ(last.calls.size(), 1u);
    EXPECT_TRUE(added.calls.empty()); // added during the loop: waits for the next one
    EXPECT_EQ(param.GetListeners(), (std::vector<IParamListener*>{&last, &added}));
    // Sends a second round without a new value, now over the changed list: last reaches two calls
    // and added gets its first, while first stays at one.
    param.NotifyListeners(2);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(added.calls.size(), 1u);
    EXPECT_EQ(last.calls.size(), 2u);
}

TEST(InternalParamTest, BuiltFromDescriptor)
{
    // The descriptor's display name becomes the parameter's name, and its float serves as both
    // default and current value.
    ParamDescriptor descriptor;
    descriptor.mDisplayName = "Shown";
    descriptor.mIsDiscrete = true;
    descriptor.mDiscreteValues = {"a", "b"};
    descriptor.mUnitName = "ms";
    descriptor.mData = ParamValue(0.25f);
    InternalParam floatParam(0x80000005u, descriptor);
    EXPECT_EQ(floatParam.GetName(), "Shown");
    EXPECT_TRUE(floatParam.IsDiscrete());
    EXPECT_EQ(floatParam.GetNbValueNames(), 2u);
    EXPECT_EQ(floatParam.GetDefaultValue(), 0.25f);
    EXPECT_EQ(floatParam.GetValue()->GetFloat(), 0.25f);

    // Three bytes without the closing zero. Data has no float default, so GetDefaultValue is 0,
    // while the value itself must match the descriptor's in type, size and bytes.
    descriptor.mData.SetData("abc", 3);
    InternalParam dataParam(0x80000006u, descriptor);
    EXPECT_EQ(dataParam.GetDefaultValue(), 0.0f);
    EXPECT_EQ(*dataParam.GetValue(), descriptor.mData);
}

} // namespace
