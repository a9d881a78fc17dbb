// The engine's state blob, through its public interface: the library is loaded with dlopen,
// a processor made by GetProcessorFactory takes each input with SetState. An accepted state
// must round-trip through GetState, and a block must render from it.
#include "engine/include/halcyonx/processorinterface.h"
#include "fuzz/fuzzdriver.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Velmora::Processor;

namespace {

// Drives one processor that is made in the setup and shared by all runs, so each input meets
// whatever state earlier ones left in it. The setup loads the library, initializes the processor
// and sets its sample rate before it asks for a state, then takes two seeds from it. A run stops
// early if SetState refuses the input; otherwise CurrentState reads the state back, the processor
// must accept it again, and Render plays one block.
IProcessor* gProcessor = nullptr;
long gAccepted = 0;
std::vector<float> gLeft(32), gRight(32); // one engine block

// Asks for the size with a null buffer, then fills a buffer of that size and trims it to the size
// reported by the second call. A failure of either call gives an empty vector, which the run
// treats as a finding.
std::vector<std::uint8_t> CurrentState()
{
    std::uint64_t size = 0;
    if (!gProcessor->GetState(nullptr, &size))
        return {};
    std::vector<std::uint8_t> state(static_cast<std::size_t>(size));
    if (!gProcessor->GetState(state.data(), &size))
        return {};
    state.resize(static_cast<std::size_t>(size));
    return state;
}

void Render()
{
    EngineProcessData record;
    float* outputs[2] = {gLeft.data(), gRight.data()};
    record.mOutputs = outputs;
    // Two channels of 32 samples match gLeft and gRight; a larger mNumSamples needs larger
    // buffers.
    record.mNumOutputs = 2;
    record.mNumSamples = 32;
    record.mHeader.mSampleRate = 48000.0f;
    record.mHeader.mTempo = 120.0f;
    record.mTimeInfo.mSampleRate = 48000.0f;
    record.mTimeInfo.mTempo = 120.0f;
    MidiPacket note;
    note.mStatus = 0x90;
    note.mData1 = 60;
    note.mData2 = 100;
    note.mLength = 3;
    record.mMidiPackets = &note;
    record.mNumMidiPackets = 1;
    if (auto* v2 = dynamic_cast<IProcessor_V2*>(gProcessor))
        v2->ProcessBlock(&record);
    else
        gProcessor->Process(&record);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    void* library = dlopen(HALX_FUZZ_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        std::fprintf(stderr, "cannot load the engine: %s\n", dlerror());
        std::exit(2);
    }
    auto getFactory = reinterpret_cast<GetProcessorFactoryFn>(dlsym(library, kGetProcessorFactoryName));
    IProcessorFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
    gProcessor = factory != nullptr ? factory->CreateProcessor() : nullptr;
    delete factory;
    if (gProcessor == nullptr || !gProcessor->Initialize(nullptr))
    {
        std::fprintf(stderr, "cannot make an engine processor\n");
        std::exit(2);
    }
    ProcessSetup setup;
    setup.mSampleRate = 48000.0f;
    gProcessor->Setup(&setup);
    // Seeds: the default state, and one with every parameter moved.
    const std::vector<std::uint8_t> initial = CurrentState();
    HalxFuzz::AddSeed(initial.data(), initial.size());
    const std::uint32_t count = gProcessor->GetInfo()->mParameterNumber;
    // Spreads the values over 0.00 to 1.00 in steps of 0.01: id 1 gives 0.37, and id 3 gives 111 %
    // 101 = 10, so 0.10. Id 0 gets 0.
    for (std::uint32_t id = 0; id < count; ++id)
        gProcessor->SetParameter(id, static_cast<float>((id * 37) % 101) / 100.0f);
    const std::vector<std::uint8_t> moved = CurrentState();
    HalxFuzz::AddSeed(moved.data(), moved.size());
    // Puts the default state back, so the first input doesn't start from the moved parameters.
    gProcessor->SetState(initial.data(), initial.size());
    // The chunk names of the state framing, in both byte orders.
    for (const char* word : {"info", "mult", "cmul", "prog", "cach", "end ", "ofni", "tlum", "lumc", "gorp", "hcac",
                             " dne"})
        HalxFuzz::AddDictionaryWord(word);
    std::atexit([] { std::fprintf(stderr, "fuzz_engine_state: %ld states accepted\n", gAccepted); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!gProcessor->SetState(data, size))
        return 0;
    ++gAccepted;
    const std::vector<std::uint8_t> state = CurrentState();
    if (state.empty() || !gProcessor->SetState(state.data(), state.size()))
    {
        std::fprintf(stderr, "an accepted state does not load again from GetState\n");
        // abort raises SIGABRT, which turns a failed round trip into a finding with its input
        // saved by the driver.
        std::abort();
    }
    Render();
    return 0;
}
