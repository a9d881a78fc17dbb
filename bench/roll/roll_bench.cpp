// The selectors' and the piano roll's repeated work: a 128-key keyboard selector painted, laid out
// and dragged over; a 16 x 64 piano roll painted, given a new grid by the engine and written back.

#include "bench/support/benchparams.h"
#include "jucevelmoralib/src/dirovirarizov/iviewcontrolledwithparamlist.h"
#include "jucevelmoralib/src/widgets/pianoroll/pianoroll.h"
#include "jucevelmoralib/src/widgets/selectors/keyboardselector.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Velmora::Bench;
using namespace Velmora::JuceVelmoraLib;

// Both widgets' benchmarks share this store and it outlives each widget, so values left by one
// benchmark are still there for the next. The two id sets do not overlap. It is declared before
// the generator, which keeps a reference to it.
BenchParams gParams;

// Values and data blocks; a notified write updates the view.
BenchParamGenerator gGenerator(gParams, {.notifyOnSetValue = true, .storesData = true});

// kPressed is a base, not a single id: key k's pressed state sits at kPressed + k, so 128 keys
// take 1000 to 1127.
constexpr std::uint32_t kFirst = 1, kLast = 2, kRoot = 3, kPressed = 1000;

// Gives a selector in a mixed state, so that painting meets keys inside and outside the zone, a
// root key and pressed keys. Values go straight into the store, which notifies nobody, so each one
// is followed by an explicit view update.
std::unique_ptr<KeyboardSelector> MakeSelector()
{
    EnsureJuce();
    KeyboardSelectorAttributes attributes;
    attributes.keyCount = 128;
    attributes.firstKey = 0;
    attributes.whiteInactive = juce::Colour(0xFFE0E0E0);
    attributes.whiteActive = juce::Colour(0xFFFFFFFF);
    attributes.blackInactive = juce::Colour(0xFF303030);
    attributes.blackActive = juce::Colour(0xFF000000);
    attributes.whitePressedActive = attributes.whitePressedInactive = juce::Colour(0xFFFFC080);
    attributes.blackPressedActive = attributes.blackPressedInactive = juce::Colour(0xFF804000);
    attributes.rootActive = juce::Colour(0xFFFF8000);
    attributes.rootInactive = juce::Colour(0xFF0080FF);
    DirovirarizOV::ParamListAttributes parameters;
    parameters.titles = {"FirstNote", "LastNote", "RootNote", "NotePressed"};
    parameters.ids = {kFirst, kLast, kRoot, kPressed};
    auto selector = std::make_unique<KeyboardSelector>("bench", &gGenerator, std::move(parameters), attributes);
    selector->setSize(1500, 80);
    selector->resizedChildren();
    selector->SetActiveZone(30, 90);
    // The root is stored as a fraction of 127: note 60 becomes about 0.472.
    gParams.values[kRoot] = 60.0f / 127.0f;
    selector->UpdateViewFromModel(kRoot);
    // Presses 11 keys, 36, 45 and so on up to 126: seven lie within the zone 30 to 90 and four
    // above it.
    for (std::uint32_t k = 36; k < 128; k += 9)
    {
        gParams.values[kPressed + k] = 1.0f;
        selector->UpdateViewFromModel(kPressed + k);
    }
    return selector;
}

void BM_KeyboardSelectorPaint128(benchmark::State& state)
{
    auto selector = MakeSelector();
    // The image is made once, outside the loop, so its allocation is not timed.
    juce::Image image(juce::Image::ARGB, selector->getWidth(), selector->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        selector->Paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(BM_KeyboardSelectorPaint128);

void BM_KeyboardSelectorLayout128(benchmark::State& state)
{
    auto selector = MakeSelector();
    for (auto _ : state)
    {
        // Called directly because setting an unchanged size would not make JUCE lay the component
        // out again.
        selector->resizedChildren();
        benchmark::DoNotOptimize(selector->GetKeyBounds(127));
    }
}
BENCHMARK(BM_KeyboardSelectorLayout128);

// One drag of the zone's end over all 128 keys: target choice, key lookup, parameter write.
void BM_KeyboardSelectorDragZoneEnd(benchmark::State& state)
{
    auto selector = MakeSelector();
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // Builds a left-button event at the given x, with y fixed near the bottom of the 80-pixel
    // height. The mouse-down position is set to the same point, so an event's distance from its
    // drag start reads as zero.
    auto event = [&](float x) {
        return juce::MouseEvent(source, {x, 70.0f}, left, 0, 0, 0, 0, 0, selector.get(), selector.get(),
                                juce::Time(), {x, 70.0f}, juce::Time(), 1, false);
    };
    for (auto _ : state)
    {
        // The previous iteration's drag moved the zone, so it is put back for every round to do
        // the same work.
        selector->SetActiveZone(30, 90);
        selector->mouseDown(event(1450.0f));
        // Steps of 6 pixels give 125 drag events, the first at 1450 and the last at 706; the
        // release then comes at 700.
        for (float x = 1450.0f; x > 700.0f; x -= 6.0f)
            selector->mouseDrag(event(x));
        selector->mouseUp(event(700.0f));
        benchmark::DoNotOptimize(selector->GetZoneLast());
    }
}
BENCHMARK(BM_KeyboardSelectorDragZoneEnd);

constexpr int kRows = 16, kSteps = 64;
constexpr std::uint32_t kRunning = 11, kStep = 12, kInStep = 13, kState = 14, kP1 = 15, kP2 = 16, kTrack = 17;

// Returns the raw bytes of a row-major float grid, 16 * 64 * 4 = 4096 of them. A non-zero cell is
// a note's start and holds its length in steps, capped so that it ends inside the grid. With seed
// 0, row 1 starts at step 1 and goes on by 4: steps 1, 5 and 9 get lengths 3, 1 and 2. Lengths
// reach 3 at most and starts are at least 3 apart, so notes in a row never overlap.
std::string Grid(int seed)
{
    std::vector<float> grid(kRows * kSteps, 0.0f);
    for (int r = 0; r < kRows; ++r)
        for (int s = (r + seed) % 3; s < kSteps; s += 3 + (r % 4))
            grid[static_cast<std::size_t>(r * kSteps + s)] = static_cast<float>(std::min(1 + (r + s) % 3, kSteps - s));
    // The explicit length matters: empty cells are zero bytes, which would end a plain C string.
    return std::string(reinterpret_cast<const char*>(grid.data()), grid.size() * 4);
}

// Gives a roll that shows the seed 0 grid and is running. The three blocks are rewritten on every
// call, because an earlier benchmark may have written its own grids back to the store.
std::unique_ptr<PianoRoll> MakeRoll()
{
    EnsureJuce();
    const std::string zeros(kRows * kSteps * 4, '\0');
    gParams.data[kState] = Grid(0);
    gParams.data[kP1] = zeros;
    gParams.data[kP2] = zeros;
    DirovirarizOV::ParamListAttributes parameters;
    parameters.titles = {"IsRunning",      "PositionPointerCurrentStep", "PositionPointerInStep", "SequencerState",
                         "SequencerParam1State", "SequencerParam2State", "TrackLength"};
    parameters.ids = {kRunning, kStep, kInStep, kState, kP1, kP2, kTrack};
    auto roll = std::make_unique<PianoRoll>("bench", &gGenerator, std::move(parameters), kRows, kSteps);
    roll->setSize(1280, 320);
    // The grid must be in the store before this call, which makes the roll read it.
    roll->UpdateViewFromModel(kState);
    gParams.values[kRunning] = 1.0f;
    roll->UpdateViewFromModel(kRunning);
    return roll;
}

void BM_PianoRollPaint16x64(benchmark::State& state)
{
    auto roll = MakeRoll();
    juce::Image image(juce::Image::ARGB, roll->getWidth(), roll->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        roll->Paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(BM_PianoRollPaint16x64);

// The engine sends a new note grid; the roll copies and checks it, then an edit writes all grids back.
void BM_PianoRollGridRoundTrip16x64(benchmark::State& state)
{
    auto roll = MakeRoll();
    // Neither grid equals the seed 0 one the roll starts with, and they are used in turn, seed 2
    // first, so every update brings a grid that differs from the last.
    const std::string grids[] = {Grid(1), Grid(2)};
    int i = 0;
    for (auto _ : state)
    {
        // Plays the engine's part: the block changes in the store without a notification, and the
        // next line tells the roll. The string copy is inside the timing.
        gParams.data[kState] = grids[i ^= 1];
        roll->UpdateViewFromModel(kState);
        roll->PushGridsToParameters();
        benchmark::DoNotOptimize(gParams.data[kState].data());
    }
}
BENCHMARK(BM_PianoRollGridRoundTrip16x64);

} // namespace
