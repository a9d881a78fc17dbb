/*
 * Drives a scope step by step, with no wait for real time and no audio device. SetUp fills both
 * parameters, Make builds a scope through the component registry, and Publish and Notes write a
 * parameter's bytes before telling the scope to read them. Tick pushes signal, moves mNow and
 * calls the timer callback directly, so each test decides what a tick sees. Publish has to come
 * before the first Tick that should read samples, because it gives the scope its ring.
 */
#pragma once

// Oscilloscopes built from XML on fake data parameters ([1] the ring's handle, [2] the note
// frequencies), a hand clock, and a producer that pushes a signal into a ring from its own
// thread as the audio thread would.

#include "../../tests/widgettestsupport.h"

#include "basictools/audio/audioscopebuffer.h"
#include "jucevelmoralib/src/dirovirarizov/componentregistry.h"
#include "jucevelmoralib/src/widgets/scopes/oscilloscope.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

namespace ScopeTest {

constexpr std::uint32_t kStream = 1, kFrequencies = 2;

class DataController : public WidgetTest::FakeController
{
public:
    using FakeController::FakeController;
    // The Oscilloscope constructor throws if the frequencies parameter isn't a data parameter.
    bool IsDataParam() const override { return GetParamId() == kStream || GetParamId() == kFrequencies; }
};

class DataGenerator : public Velmora::JuceVelmoraLib::IParameterControllerGenerator
{
public:
    // Only a reference is kept, so the manager must outlive the generator and its controllers.
    explicit DataGenerator(WidgetTest::FakeParameterManager& manager) : mManager(manager) {}
    Velmora::JuceVelmoraLib::IParameterController* CreateParameterController(
        std::uint32_t id, Velmora::JuceVelmoraLib::SmartComponent*, Velmora::JuceVelmoraLib::IViewControlled* view) override
    {
        return new DataController(id, view, mManager);
    }
    void Rebind(Velmora::JuceVelmoraLib::IParameterController* controller, std::uint32_t id) override
    {
        controller->SetParamId(id);
    }

private:
    WidgetTest::FakeParameterManager& mManager;
};

inline std::string Bytes(const std::vector<float>& values)
{
    // The floats' own memory layout, which the scope copies back with memcpy: four values make 16
    // bytes.
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A signal pushed as the audio thread would: its own thread, samples at the ring's rate.
class Producer
{
public:
    explicit Producer(Velmora::AudioScopeBuffer& buffer) : mBuffer(buffer) {}
    void Push(const std::function<float(double seconds)>& signal, int count)
    {
        std::vector<float> block(static_cast<std::size_t>(count));
        const double rate = mBuffer.GetSampleRate();
        for (int i = 0; i < count; ++i)
            block[static_cast<std::size_t>(i)] = signal(static_cast<double>(mPosition + i) / rate);
        // The position carries over between calls, so the signal continues without a jump in
        // phase: after 882 samples the next block starts at 882 / rate.
        mPosition += count;
        std::thread audio([&] { mBuffer.Push(block.data(), block.size()); });
        // Joined before returning, because the thread uses the local block by reference and a tick
        // must find the samples in the ring.
        audio.join();
    }

private:
    Velmora::AudioScopeBuffer& mBuffer;
    long long mPosition = 0;
};

inline float Sine(double frequency, double seconds)
{
    return static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * seconds));
}

class ScopeFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // Set before Make, since the scope asks this generator for its controllers while it is
        // built.
        mContext.mParamControllerGenerator = &mData;
        // Four frequencies of 0 Hz give the scope room for four notes with none sounding.
        mParams.data[kFrequencies] = Bytes({0.0f, 0.0f, 0.0f, 0.0f});
        mParams.data[kStream] = std::string(8, '\0');
    }
    template <class Scope = Velmora::JuceVelmoraLib::Oscilloscope>
    std::unique_ptr<Scope> Make(const std::string& element, int width = 200, int height = 100,
                                const std::string& attributes = "")
    {
        GuiTest::XmlFragment fragment("<" + element + " " + attributes + "><multiple_params param='1'/>"
                                      "<multiple_params param='2'/></" + element + ">");
        auto component = Velmora::JuceVelmoraLib::DirovirarizOV::ComponentRegistry::Instance().Create(
            element, fragment.Root(), "scope", mContext);
        std::unique_ptr<Scope> scope(dynamic_cast<Scope*>(component.get()));
        EXPECT_NE(scope, nullptr);
        // The cast pointer now belongs to scope; releasing it here keeps the object from being
        // deleted twice.
        component.release();
        // Installed before a ring is published, as that already takes a time stamp. The lambda
        // holds the fixture, so the scope must not be ticked after the fixture is gone.
        scope->SetClock([this] { return mNow; });
        scope->setSize(width, height);
        scope->UpdateAfterChildrenLoading();
        // The scope is on no screen, so without this its ticks would discard samples and draw
        // nothing.
        scope->SetTreatAsShowing(true);
        return scope;
    }
    // Publishes the stream's handle in the scope-buffer parameter, as the audio component does.
    void Publish(Velmora::JuceVelmoraLib::Oscilloscope& scope, const Velmora::ScopeStream& stream)
    {
        const auto bytes = Velmora::ScopeStreamTable::ToBytes(stream.GetHandle());
        mParams.data[kStream].assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        scope.UpdateViewFromModel(kStream);
    }
    void Notes(Velmora::JuceVelmoraLib::Oscilloscope& scope, const std::vector<float>& hz)
    {
        mParams.data[kFrequencies] = Bytes(hz);
        scope.UpdateViewFromModel(kFrequencies);
    }
    // One 20 ms tick: the producer delivers 20 ms of signal, then the timer fires.
    void Tick(Velmora::JuceVelmoraLib::Oscilloscope& scope, Producer& producer,
              const std::function<float(double)>& signal, double rate = 44100.0)
    {
        producer.Push(signal, static_cast<int>(rate * 0.02));
        // The clock moves before the callback, so the scope sees 20 ms elapsed and asks for the
        // 882 samples just pushed at 44100 Hz. With the clock unmoved it would read nothing.
        mNow += 20000000;
        scope.timerCallback();
    }

    DataGenerator mData{mParams};
    std::int64_t mNow = 1000000000;
};

} // namespace ScopeTest
