/*
 * Drives function generators by hand and compares what they write to a parameter with the expected
 * waveforms. A factory hands each generator a timer that never fires, so time advances only when a
 * test calls Tick. The written values go through a controller into a store that the fixture owns.
 * Generators are built from XML fragments, and a bad description shows up as an exception whose
 * text is compared.
 */
#include "guitestsupport.h"

#include "basictools/cexception.h"
#include "jucevelmoralib/src/dirovirarizov/functiongenerator.h"

#include <cmath>
#include <map>

namespace {

using Velmora::CException;
using namespace Velmora::JuceVelmoraLib;
using ::testing::HasSubstr;

// Keeps the requested interval for inspection and claims to be running, but calls nothing back.
class QuietTimer : public AnimTimer
{
public:
    void Start(int intervalMs) override { mInterval = intervalMs; }
    void Stop() override {}
    bool IsRunning() const override { return true; }
    int mInterval = 0;
};

class Store : public IParameterControllerGenerator
{
public:
    class Controller : public GuiTest::InertParameterController
    {
    public:
        Controller(std::uint32_t id, Store& store) : InertParameterController(id, nullptr), mStore(store) {}
        // The map lookup creates a missing entry with 0, so a parameter that no test has set reads
        // as 0.
        float GetValue() override { return mStore.values[mControllerParamId]; }
        void SetValue(float value, bool notify) override
        {
            // The value is stored either way, but only notifying writes are logged. That lets the
            // tests use the position in the log as the tick number.
            mStore.values[mControllerParamId] = value;
            if (notify)
                mStore.written.push_back(value);
        }

    private:
        Store& mStore;
    };
    IParameterController* CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled*) override
    {
        return new Controller(id, *this);
    }
    void Rebind(IParameterController*, std::uint32_t) override {}
    std::map<std::uint32_t, float> values;
    std::vector<float> written;
};

class FunctionGenerators : public GuiTest::LoggedTest
{
protected:
    void SetUp() override
    {
        GuiTest::LoggedTest::SetUp();
        SetAnimTimerFactory([this] {
            auto timer = std::make_unique<QuietTimer>();
            // The generator owns the timer; this raw pointer is for looking only and is valid just
            // as long as the generator that received it.
            mTimer = timer.get();
            return std::unique_ptr<AnimTimer>(std::move(timer));
        });
    }
    void TearDown() override
    {
        // The installed factory captures this fixture, so it must be dropped before the fixture
        // goes away.
        SetAnimTimerFactory({});
        GuiTest::LoggedTest::TearDown();
    }
    std::unique_ptr<FunctionGenerator> Make(const std::string& xml, std::vector<std::uint32_t> ids = {1})
    {
        // The XML node lives only during this call, so a generator must take what it needs from it
        // while being created.
        GuiTest::XmlFragment node(xml);
        return std::unique_ptr<FunctionGenerator>(FunctionGenerator::Create(node.Root(), "fg", &mStore, ids));
    }
    std::string Error(const std::string& xml, std::vector<std::uint32_t> ids = {1})
    {
        try
        {
            Make(xml, ids);
        }
        catch (const CException& error)
        {
            return error.what();
        }
        // An empty result means nothing was thrown, which makes the substring checks fail as they
        // should.
        return {};
    }
    Store mStore;
    QuietTimer* mTimer = nullptr;
};

TEST_F(FunctionGenerators, EightWaveformsOverTenTicksPerPeriod)
{
    const float s2 = static_cast<float>(std::sin(6.283185307179586 * 0.2));
    const float c2 = static_cast<float>(std::cos(6.283185307179586 * 0.2));
    struct Case
    {
        const char* type;
        std::map<int, float> expected; // tick -> value written
    };
    // With 100 ms in steps of 10 ms the position runs from 0 to 10 inclusive, so the linear ramp
    // reaches 1 at tick 10 and starts again at tick 11. Square flips on every tick. Sine and
    // cosine are mapped to 0..1, for instance (0 + 1) / 2 = 0.5 at tick 5, while the pure forms
    // keep their sign and reach -1.
    const Case cases[] = {
        {"square", {{0, 1.0f}, {1, 0.0f}, {2, 1.0f}, {11, 0.0f}}},
        {"linear", {{0, 0.0f}, {3, 0.3f}, {10, 1.0f}, {11, 0.0f}, {12, 0.1f}}},
        {"exponential", {{0, 0.0f}, {2, 1.0f - std::exp(-1.0f)}, {11, 0.0f}}},
        {"sine", {{0, 0.5f}, {2, (s2 + 1.0f) / 2.0f}, {5, 0.5f}, {11, 0.5f}}},
        {"cosine", {{0, 1.0f}, {2, (c2 + 1.0f) / 2.0f}, {5, 0.0f}, {11, 1.0f}}},
        {"pure-sine", {{0, 0.0f}, {2, s2}, {5, 0.0f}}},
        {"pure-cosine", {{0, 1.0f}, {5, -1.0f}}},
    };
    for (const Case& c : cases)
    {
        // Clearing the log before each generator makes index 0 its first tick.
        mStore.written.clear();
        auto generator =
            Make(std::string(R"(<function-generator increment-time="10" function-time="100" function-type=")") + c.type + "\"/>");
        EXPECT_EQ(mTimer->mInterval, 10);
        for (int tick = 0; tick < 13; ++tick)
            generator->Tick();
        for (const auto& [tick, value] : c.expected)
            EXPECT_NEAR(mStore.written[static_cast<std::size_t>(tick)], value, 1e-5f) << c.type << " tick " << tick;
    }
    mStore.written.clear();
    auto random = Make(R"(<function-generator increment-time="10" function-time="100" function-type="random" min-val="0.2" max-val="0.4"/>)");
    for (int tick = 0; tick < 50; ++tick)
        random->Tick();
    const auto [lowest, highest] = std::minmax_element(mStore.written.begin(), mStore.written.end());
    // The lower limit may be reached and the upper may not. The last check rules out a generator
    // that keeps repeating one number.
    EXPECT_GE(*lowest, 0.2f);
    EXPECT_LT(*highest, 0.4f);
    EXPECT_LT(*lowest, *highest);
}

TEST_F(FunctionGenerators, ReversedRampsFallFromTheTop)
{
    auto generator = Make(R"(<function-generator increment-time="10" function-time="1000" function-type="linear" reverse="1"/>)");
    EXPECT_FLOAT_EQ(generator->GetValue(), 1.0f);
    generator->Tick();
    generator->Tick();
    // 1000 ms in steps of 10 ms makes each step 0.01. The first tick writes the starting value
    // 1.0, so only the second one arrives at 0.99.
    EXPECT_NEAR(mStore.written.back(), 0.99f, 1e-6f);
}

TEST_F(FunctionGenerators, SecondParameterStretchesThePeriod)
{
    // The second parameter is read during creation, so its value has to be in the store
    // beforehand.
    mStore.values[2] = 1.0f;
    auto fastest = Make(R"(<function-generator increment-time="10" function-time="100" function-type="sine" max-time="5000"/>)", {1, 2});
    // At 1 the period shrinks to a single increment of 10 ms, and the active type becomes square.
    // At 0 it stretches to max-time, and the described sine returns on the next tick.
    EXPECT_EQ(fastest->GetFunctionTime(), 10);
    EXPECT_EQ(fastest->GetActiveType(), FunctionType::Square);
    mStore.values[2] = 0.0f;
    fastest->Tick();
    EXPECT_EQ(fastest->GetFunctionTime(), 5000);
    EXPECT_EQ(fastest->GetActiveType(), FunctionType::Sine);
}

TEST_F(FunctionGenerators, DescriptionErrors)
{
    // Half of the function time is already too coarse an increment, while the 10 of 100 used above
    // is accepted. Zero and negative increments give the same error.
    EXPECT_THAT(Error(R"(<function-generator increment-time="50" function-time="100" function-type="sine"/>)"),
                HasSubstr("Invalid increment time for this action"));
    EXPECT_THAT(Error(R"(<function-generator increment-time="0" function-time="100" function-type="sine"/>)"),
                HasSubstr("Invalid increment time for this action"));
    EXPECT_THAT(Error(R"(<function-generator increment-time="-5" function-time="100" function-type="sine"/>)"),
                HasSubstr("Invalid increment time for this action"));
    EXPECT_THAT(Error(R"(<function-generator increment-time="5" function-time="100" function-type="triangle"/>)"),
                HasSubstr("Invalid function type : triangle"));
    EXPECT_THAT(Error(R"(<function-generator increment-time="5" function-time="100" function-type="sine" min-val="0.8" max-val="0.2"/>)"),
                HasSubstr("Invalid range : min is higher than max"));
    EXPECT_THAT(Error(R"(<function-generator increment-time="5" function-time="100" function-type="sine"/>)", {1, 2, 3}),
                HasSubstr("Too many parameters attached to this function, only 2 parameters can be used"));
    EXPECT_THAT(Error(R"(<function-generator function-time="100" function-type="sine"/>)"),
                HasSubstr("Attribute (increment-time) required not defined"));
    // Limits outside 0..1 are not an error: the minimum of -1 is clipped, so the ramp starts at 0.
    auto clipped = Make(R"(<function-generator increment-time="5" function-time="100" function-type="linear" min-val="-1" max-val="2"/>)");
    EXPECT_FLOAT_EQ(clipped->GetValue(), 0.0f);
}

} // namespace
