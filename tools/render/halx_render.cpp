// halx_render: plays a Standard MIDI File, or the built-in demo phrase, through the
// engine library and writes the result to a WAV file.
//
//   halx_render --out FILE [--midi FILE] [--engine FILE | --plugin BUNDLE] [--rate HZ]
//               [--tail SECONDS] [--format float|int16|int24]
//
// The engine is loaded as the plug-in loads it: the library by path, its factory
// from GetProcessorFactory, one processor created, initialised and set up for the
// sample rate, then driven in blocks of the engine's preferred size with MIDI
// messages delivered before the block they fall in. With --plugin the VST3 bundle is
// loaded through JUCE's VST3 hosting instead and played in host blocks with the MIDI
// at its sample offsets; its latency is taken off the start.
//
// The file is 32-bit float by default, so nothing clips; integer formats report the
// peak and whether samples were clipped.
#include "basictools/platform/library.h"
#include "engine/include/halcyonx/processorinterface.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#if HALX_RENDER_VST3
#include <juce_audio_processors/juce_audio_processors.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace Processor = Velmora::Processor;

constexpr const char* kUsage =
    "usage: halx_render --out FILE [--midi FILE] [--engine FILE | --plugin BUNDLE] [--rate HZ] [--tail SECONDS]"
    " [--format float|int16|int24]";
// Bounds the time of each event ReadMidiFile accepts. The tail, at most 60 s, is added afterwards,
// so the longest render lasts 1860 s.
constexpr double kMaxSeconds = 30.0 * 60.0;   // refuse to render more than half an hour
// Places the demo's beats and is also the tempo reported to the engine. A MIDI file's own tempo
// only shapes its event times; the engine is still told 120.
constexpr float kTempo = 120.0f;

// A failure to report: one line, and the exit code.
struct Failure : std::runtime_error {
    Failure(const std::string& text, int exitCode) : std::runtime_error(text), code(exitCode) {}
    int code;
};

// Both helpers throw instead of exiting, so the stack unwinds to main and a WavOutput already made
// drops its temporary file. Exit code 1 means the work failed, 2 that the command line was wrong.
[[noreturn]] void Fail(const std::string& text) { throw Failure(text, 1); }
[[noreturn]] void Usage(const std::string& text) { throw Failure(text + " (see --help)", 2); }

// Only out has to be given. An empty midi selects the demo phrase, and an empty plugin selects the
// engine library.
struct Options {
    std::string out;
    std::string midi;
    std::string engine = HALX_RENDER_ENGINE;
    std::string plugin;
    int bits = 32;   // 32: float; 16 and 24: integer
    double rate = 44100.0;
    double tail = 2.0;
};

// strtod stops at the first character it can't use, so anything left over, as in "48000x", is
// refused. The finite check is needed because strtod also reads "nan" and "inf", and a NaN would
// pass both range comparisons. The limits themselves are accepted.
double ParseNumber(const std::string& option, const std::string& text, double low, double high) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(v) || v < low || v > high)
        Usage(option + " takes a number from " + juce::String(low).toStdString() + " to " +
              juce::String(high).toStdString() + ", not \"" + text + "\"");
    return v;
}

// Each option except help takes the next argument as its value, whatever it looks like: "--out
// --midi" names an output file "--midi". When an option is repeated, the last value wins.
Options ParseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            std::exit(0);
        }
        // The name is checked before the value, so an unknown option at the end is reported as
        // unknown and not as lacking a value. A new option must be added here as well as in the
        // chain below, whose last else relies on --tail being the only name left.
        if (arg != "--out" && arg != "--midi" && arg != "--engine" && arg != "--rate" && arg != "--tail" &&
            arg != "--plugin" && arg != "--format")
            Usage("unknown argument \"" + arg + "\"");
        if (i + 1 >= argc)
            Usage(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--out")
            o.out = value;
        else if (arg == "--midi")
            o.midi = value;
        else if (arg == "--engine")
            o.engine = value;
        else if (arg == "--plugin")
            o.plugin = value;
        else if (arg == "--format") {
            if (value == "float")
                o.bits = 32;
            else if (value == "int16")
                o.bits = 16;
            else if (value == "int24")
                o.bits = 24;
            else
                Usage("--format takes float, int16 or int24, not \"" + value + "\"");
        }
        else if (arg == "--rate")
            o.rate = ParseNumber(arg, value, 8000.0, 192000.0);
        else
            o.tail = ParseNumber(arg, value, 0.0, 60.0);
    }
    if (o.out.empty())
        Usage("no output file given (--out FILE)");
#if !HALX_RENDER_VST3
    // Run compiles out the call to RenderPlugin in such a build and would go straight on to Report
    // with no audio written, so the option has to be refused here.
    if (!o.plugin.empty())
        Usage("this build has no VST3 hosting for --plugin");
#endif
    return o;
}

// Makes a path absolute for juce::File, which expects full paths, and folds "." and ".." by text
// alone without following links. If the current folder can't be found, the path comes back
// unchanged.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// --- the music --------------------------------------------------------------------

struct Event {
    // Time from the start of the piece. Both render loops turn it into a sample index with
    // floor(seconds * rate).
    double seconds;
    // Status byte and two data bytes; the last is 0 when the message has only one data byte.
    std::uint8_t bytes[3];
};

void AddNote(std::vector<Event>& events, double beat, double beats, int key, int velocity) {
    const double secondsPerBeat = 60.0 / kTempo;
    events.push_back({beat * secondsPerBeat, {0x90, static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(velocity)}});
    events.push_back({(beat + beats) * secondsPerBeat, {0x80, static_cast<std::uint8_t>(key), 0}});
}

// Eight bars at 120 bpm: a chord each bar under a rising and falling line.
std::vector<Event> DemoPhrase() {
    std::vector<Event> events;
    static constexpr int kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};   // Am F C G
    static constexpr int kLine[16] = {69, 72, 76, 74, 72, 69, 72, 77, 76, 72, 67, 72, 74, 71, 67, 71};
    for (int bar = 0; bar < 8; ++bar) {
        // Holding 3.75 of the 4 beats leaves 0.125 s before the next bar. Key 57 is in the first
        // two chords: it is released at 1.875 s and struck again at 2.0 s, so the release can't
        // cut the new note.
        for (int key : kChords[bar % 4])
            AddNote(events, 4.0 * bar, 3.75, key, 70);
        // Line notes fall on beats 0 and 2 of each bar. The index 2 * bar + step runs from 0 to 15
        // over the eight bars, so the line is played through exactly once.
        for (int step = 0; step < 2; ++step)
            AddNote(events, 4.0 * bar + 2.0 * step, 1.75, kLine[(2 * bar + step) % 16], 96);
    }
    // Beat 32 is 16 s and the release at beat 36 is 18 s, which makes these note-offs the last
    // events and fixes the demo's length before the tail.
    AddNote(events, 32.0, 4.0, 45, 80);   // the closing low A
    AddNote(events, 32.0, 4.0, 69, 80);
    // The render loops take the events in time order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.seconds < b.seconds; });
    return events;
}

// Merges all tracks into one list in time order. The list returned is never empty, since a file
// without a note-on is refused; Run depends on that when it reads the last event.
std::vector<Event> ReadMidiFile(const std::string& path) {
    const juce::File file(Absolute(path));
    if (!file.exists())
        Fail("MIDI file not found: " + path);
    if (file.isDirectory())
        Fail("not a MIDI file but a folder: " + path);
    juce::FileInputStream in(file);
    if (!in.openedOk())
        Fail("cannot open MIDI file " + path + ": " + in.getStatus().getErrorMessage().toStdString());
    juce::MidiFile midi;
    // The flag has JUCE pair note-ons with note-offs, which can add a note-off the file lacks.
    if (!midi.readFrom(in, true))
        Fail("not a readable Standard MIDI File: " + path);
    // Until this call the time stamps are ticks. The length check and Event::seconds below both
    // need seconds, so it has to come before the loop.
    midi.convertTimestampTicksToSeconds();

    std::vector<Event> events;
    bool notes = false;
    for (int t = 0; t < midi.getNumTracks(); ++t) {
        const juce::MidiMessageSequence* track = midi.getTrack(t);
        for (const juce::MidiMessageSequence::MidiEventHolder* holder : *track) {
            const juce::MidiMessage& m = holder->message;
            // Channel voice messages only; meta events, system exclusive and program changes stay out.
            if (m.isMetaEvent() || m.isSysEx() || m.getRawDataSize() < 2 || m.getRawDataSize() > 3 ||
                m.isProgramChange())
                continue;
            // Written as a negated comparison so that a NaN time stamp is refused too, along with
            // negative ones.
            if (!(m.getTimeStamp() >= 0.0) || m.getTimeStamp() > kMaxSeconds)
                Fail("MIDI file lasts longer than " + std::to_string(static_cast<int>(kMaxSeconds / 60)) +
                     " minutes: " + path);
            const std::uint8_t* raw = m.getRawData();
            Event e{m.getTimeStamp(), {raw[0], raw[1], m.getRawDataSize() > 2 ? raw[2] : std::uint8_t{0}}};
            // JUCE doesn't count a note-on with velocity 0 as a note-on, since it acts as a
            // release. A file holding only those is reported as having no notes.
            notes = notes || m.isNoteOn();
            events.push_back(e);
        }
    }
    if (!notes)
        Fail("MIDI file holds no notes: " + path);
    // The tracks were appended one after another, so the list must be sorted as a whole. The sort
    // is stable: a note-off followed by a note-on for the same key at the same time keeps that
    // order.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.seconds < b.seconds; });
    return events;
}

// --- the engine ----------------------------------------------------------------------

class StderrHandler final : public Processor::IProcessorHandler {
public:
    // Passes on severities 1 and 2 only and ignores the rest. They go to stderr, so stdout carries
    // nothing but the final report.
    void Log(const char* text, int severity) override {
        if (severity == 1 || severity == 2)
            std::fprintf(stderr, "halx_render: engine %s: %s\n", severity == 2 ? "error" : "warning",
                         text != nullptr ? text : "");
    }
    void DumpData(const void*, std::uint64_t) override {}
};

// Owns the loaded library, its factory and one processor. The constructor goes through load,
// factory, processor, Initialize and Setup in that order; afterwards the caller alternates Midi
// and Render, with at most BlockSize samples per Render.
class Engine {
public:
    Engine(const std::string& path, double rate) {
        const std::string file = Absolute(path);
        std::string error;
        // The library the user names is trusted, with its own folder.
        const std::string folder = std::filesystem::path(file).parent_path().string();
        if (!mLibrary.OpenInside(file, folder, error))
            Fail("cannot load the engine " + path + ": " + error);
        auto entry = reinterpret_cast<Processor::GetProcessorFactoryFn>(
            mLibrary.GetSymbol(Processor::kGetProcessorFactoryName, &error));
        if (entry == nullptr)
            Fail("the engine " + path + " has no " + Processor::kGetProcessorFactoryName + ": " + error);
        mFactory = entry();
        if (mFactory == nullptr || mFactory->GetInterfaceVersion() < 2)
            Fail("the engine " + path + " gave no usable processor factory");
        Processor::IProcessor* p = mFactory->CreateProcessor();
        if (p == nullptr)
            Fail("the engine " + path + " could not create a processor");
        // The static_cast below checks nothing at run time, so the reported version is the only
        // evidence that the object really is an IProcessor_V2. The processor isn't in mProcessor
        // yet, which is why it is deleted by hand here.
        if (p->GetInfo() == nullptr || p->GetInfo()->mInterfaceVersion < 2) {
            delete p;
            Fail("the engine " + path + " speaks an interface older than version 2");
        }
        mProcessor = static_cast<Processor::IProcessor_V2*>(p);
        // The handler is a member, so it still exists while the destructor body terminates and
        // deletes the processor.
        if (!mProcessor->Initialize(&mHandler, 0, 0))
            Fail("the engine's processor did not initialise");
        Processor::ProcessSetup setup;
        setup.mSampleRate = static_cast<float>(rate);
        if (!mProcessor->Setup(&setup))
            Fail("the engine refused the sample rate " + std::to_string(rate));
        mRate = static_cast<float>(rate);
        const std::uint32_t block = mProcessor->GetPreferredBlockSize(mRate);
        // A preferred size of 0 or above 4096 is replaced by 32: 64 is kept, 8192 becomes 32. Run
        // sizes its buffers from this, so the result must be positive.
        mBlockSize = block > 0 && block <= 4096 ? static_cast<int>(block) : 32;
        // Render always hands over two output pointers.
        if (mProcessor->GetInfo()->mOutputNumber < 2)
            Fail("the engine has fewer than two outputs");
    }

    ~Engine() {
        // The processor goes before the factory, and both before the library. Their code lives in
        // the library, which as a member is unloaded only after this body has finished.
        if (mProcessor != nullptr) {
            mProcessor->Terminate();
            delete mProcessor;
        }
        delete mFactory;
    }
    // A copy would terminate and delete the same processor twice.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    int BlockSize() const { return mBlockSize; }

    // No sample offset is set, so a message is timed to the block that follows. At 32 samples and
    // 44100 Hz that is a grid of about 0.7 ms.
    void Midi(const Event& e) {
        Processor::MidiPacket packet;
        packet.mStatus = e.bytes[0];
        packet.mData1 = e.bytes[1];
        packet.mData2 = e.bytes[2];
        packet.mLength = 3;
        mProcessor->ProcessMidiMessage(&packet);
    }

    // Renders the next samples frames into two separate channel buffers. The last block of a piece
    // may be shorter than BlockSize.
    void Render(float* left, float* right, int samples) {
        float* outputs[2] = {left, right};
        Processor::EngineProcessData data;
        data.mOutputs = outputs;
        data.mNumOutputs = 2;
        data.mNumSamples = static_cast<std::uint32_t>(samples);
        // The header and the time info carry the same four values, so a change to one belongs in
        // the other as well.
        data.mHeader.mOffline = 1;
        data.mHeader.mSampleRate = mRate;
        data.mHeader.mTempo = kTempo;
        data.mHeader.mPlaying = 1;
        data.mTimeInfo.mOffline = 1;
        data.mTimeInfo.mSampleRate = mRate;
        data.mTimeInfo.mTempo = kTempo;
        data.mTimeInfo.mPlaying = 1;
        if (!mProcessor->ProcessBlock(&data))
            Fail("the engine failed to render a block");
        // Collect the block's replies, as the plug-in does after every block.
        Processor::ParameterPacket* changes = nullptr;
        std::uint32_t count = 0;
        mProcessor->GetOutputParameterChanges(&changes, &count);
    }

private:
    // Declared first so that it is destroyed last, after everything made by its code.
    Velmora::Platform::SharedLibrary mLibrary;
    Processor::IProcessorFactory* mFactory = nullptr;
    Processor::IProcessor_V2* mProcessor = nullptr;
    StderrHandler mHandler;
    float mRate = 44100.0f;
    int mBlockSize = 32;
};

// --- the file ---------------------------------------------------------------------------

// A WAV file written beside its target and moved into place when complete, so a failed
// render leaves any earlier file as it was.
class WavOutput {
public:
    // Checks the target and its folder first, then opens a temporary file next to it. Nothing
    // touches the target itself until Finish.
    WavOutput(const std::string& path, double rate, int bits) : mPath(path), mBits(bits) {
        const juce::File target(Absolute(path));
        if (target.isDirectory())
            Fail("cannot write " + path + ": it is a folder");
        if (!target.getParentDirectory().isDirectory())
            Fail("cannot write " + path + ": the folder " +
                 target.getParentDirectory().getFullPathName().toStdString() + " does not exist");
        // Being in the target's own folder, the finished file can be moved into place without
        // crossing file systems. The object deletes the temporary file if the move never happens.
        mTemporary = std::make_unique<juce::TemporaryFile>(target);
        auto stream = std::make_unique<juce::FileOutputStream>(mTemporary->getFile());
        if (!stream->openedOk())
            Fail("cannot write " + path + ": " + stream->getStatus().getErrorMessage().toStdString());
        juce::WavAudioFormat wav;
        // JUCE takes over the stream only when it returns a writer. The unique_ptr therefore keeps
        // it until the null check has passed, and is released only then. With 32 bits the WAV
        // writer stores float samples.
        mWriter.reset(wav.createWriterFor(stream.get(), rate, 2, bits, {}, 0));
        if (mWriter == nullptr)
            Fail("cannot write " + path + ": no WAV writer for " + std::to_string(rate) + " Hz");
        stream.release();   // the writer owns it now
    }

    // The whole block is checked before any of it is written, so a NaN or an infinity ends the
    // render and leaves the target alone. The peak is taken from the float samples, before an
    // integer format can clip them.
    void Write(const float* left, const float* right, int samples) {
        const float* channels[2] = {left, right};
        for (int i = 0; i < samples; ++i)
            for (float v : {left[i], right[i]}) {
                if (!std::isfinite(v))
                    Fail("the rendered audio holds a sample that is not a number");
                mPeak = std::max(mPeak, std::fabs(v));
            }
        if (!mWriter->writeFromFloatArrays(channels, 2, samples))
            Fail("cannot write " + mPath + ": writing failed (disk full?)");
    }

    void Finish() {
        // The writer must be closed before the move: the lengths in the header are completed then,
        // and an open stream could still hold unwritten data.
        mWriter.reset();   // completes the header and closes the stream
        if (!mTemporary->overwriteTargetFileWithTemporary())
            Fail("cannot write " + mPath + ": the finished file could not be moved into place");
    }

    float Peak() const { return mPeak; }
    // A float file keeps values above 1, so only integer formats can clip. A peak of exactly 1.0
    // doesn't count as clipped.
    bool Clipped() const { return mBits != 32 && mPeak > 1.0f; }
    std::string FormatName() const { return mBits == 32 ? "32-bit float" : std::to_string(mBits) + "-bit"; }

private:
    std::string mPath;
    int mBits;
    // Declared before the writer so that, when a render fails, the writer closes its stream first
    // and the temporary file is deleted afterwards.
    std::unique_ptr<juce::TemporaryFile> mTemporary;
    std::unique_ptr<juce::AudioFormatWriter> mWriter;
    float mPeak = 0.0f;
};

#if HALX_RENDER_VST3
// The VST3 bundle hosted by JUCE as a host loads it.
class PluginHost {
public:
    // Loads the first plug-in described in the bundle and prepares it for blocks of at most block
    // samples.
    PluginHost(const std::string& bundle, double rate, int block) : mBlock(block) {
        const std::string path = Absolute(bundle);
        if (!std::filesystem::is_directory(path))
            Fail("cannot load the plug-in " + bundle + ": no such bundle");
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, juce::String(path));
        if (types.isEmpty())
            Fail("cannot load the plug-in " + bundle + ": no VST3 instrument in it");
        juce::String error;
        mInstance = format.createInstanceFromDescription(*types[0], rate, block, error);
        if (mInstance == nullptr)
            Fail("cannot load the plug-in " + bundle + ": " + error.toStdString());
        // Set before prepareToPlay, so the plug-in already knows it is rendering offline when it
        // prepares.
        mInstance->setNonRealtime(true);
        mInstance->prepareToPlay(rate, block);
        // At least two channels, so that Render can read channel 1 even when the plug-in has a
        // mono output.
        mBuffer.setSize(std::max(2, mInstance->getTotalNumOutputChannels()), block);
        // Read after prepareToPlay, because a plug-in may settle its latency while preparing.
        // Negative values are treated as none.
        mLatency = std::max(0, mInstance->getLatencySamples());
    }
    ~PluginHost() {
        if (mInstance != nullptr)
            mInstance->releaseResources();
    }
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    int BlockSize() const { return mBlock; }
    int Latency() const { return mLatency; }

    // The view shares mBuffer's memory but is only samples long, so the short last block needs no
    // new allocation. samples must not exceed BlockSize.
    void Render(float* left, float* right, int samples, juce::MidiBuffer& midi) {
        mBuffer.clear();
        juce::AudioBuffer<float> view(mBuffer.getArrayOfWritePointers(), mBuffer.getNumChannels(), samples);
        mInstance->processBlock(view, midi);
        std::memcpy(left, view.getReadPointer(0), sizeof(float) * static_cast<std::size_t>(samples));
        std::memcpy(right, view.getReadPointer(1), sizeof(float) * static_cast<std::size_t>(samples));
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> mInstance;
    juce::AudioBuffer<float> mBuffer;
    int mBlock;
    int mLatency = 0;
};

// Host blocks of 512 with each message at its sample offset.
void RenderPlugin(const Options& options, const std::vector<Event>& events, std::int64_t total, WavOutput& output) {
    // JUCE's message system must exist before the plug-in is created and until it is gone;
    // declared first, it is destroyed after host.
    const juce::ScopedJuceInitialiser_GUI juce;
    PluginHost host(options.plugin, options.rate, 512);
    const int block = host.BlockSize();
    // Renders the latency on top of the total, because the same number of samples is dropped at
    // the start and exactly total are written.
    const std::int64_t length = total + host.Latency();
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    std::int64_t skip = host.Latency();   // the plug-in's delay, taken off the start
    std::size_t next = 0;
    for (std::int64_t done = 0; done < length; done += block) {
        const int n = static_cast<int>(std::min<std::int64_t>(block, length - done));
        juce::MidiBuffer midi;
        while (next < events.size() &&
               static_cast<std::int64_t>(std::floor(events[next].seconds * options.rate)) < done + n) {
            const Event& e = events[next++];
            // The offset counts from the start of the block. At 48000 Hz an event at 0.25 s is
            // sample 12000; the block starting at 11776 takes it at offset 224.
            const std::int64_t at =
                std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(e.seconds * options.rate)) - done);
            // The mask joins the two statuses that have a single data byte: 0xC0 to 0xCF and 0xD0
            // to 0xDF both give 0xC0.
            const int size = (e.bytes[0] & 0xE0) == 0xC0 ? 2 : 3;   // program change and pressure: two bytes
            midi.addEvent(e.bytes, size, static_cast<int>(at));
        }
        host.Render(left.data(), right.data(), n, midi);
        // The delay may cover more than one block. With a latency of 700 the first block is
        // dropped whole, the second loses 188 samples and writes the other 324.
        const std::int64_t drop = std::min<std::int64_t>(skip, n);
        skip -= drop;
        if (n > drop)
            output.Write(left.data() + drop, right.data() + drop, static_cast<int>(n - drop));
    }
}
#endif

// Finish comes first, so the success line is printed only once the file is in its place.
int Report(const Options& options, std::int64_t total, WavOutput& output) {
    output.Finish();
    // The logarithm of 0 is minus infinity, so a silent file is shown as -144. A peak of 0.5 gives
    // -6.0 dBFS.
    const double peakDb = output.Peak() > 0.0f ? 20.0 * std::log10(output.Peak()) : -144.0;
    std::printf("halx_render: wrote %s (%.2f s, %.0f Hz, stereo %s, peak %.1f dBFS%s)\n",
                Absolute(options.out).c_str(), static_cast<double>(total) / options.rate, options.rate,
                output.FormatName().c_str(), peakDb, output.Clipped() ? ", clipped" : "");
    return 0;
}

int Run(int argc, char** argv) {
    const Options options = ParseArguments(argc, argv);
    const std::vector<Event> events = options.midi.empty() ? DemoPhrase() : ReadMidiFile(options.midi);
    WavOutput output(options.out, options.rate, options.bits);   // before rendering: a bad path fails at once
    // The events are sorted and not empty, so the last one is the latest. With it at 1.0 s and a
    // tail of 0.5 s at 48000 Hz the total is 72000 samples.
    const double seconds = events.back().seconds + options.tail;
    const auto total = static_cast<std::int64_t>(std::ceil(seconds * options.rate));
    if (!options.plugin.empty()) {
#if HALX_RENDER_VST3
        RenderPlugin(options, events, total, output);
#endif
        return Report(options, total, output);
    }
    Engine engine(options.engine, options.rate);
    const int block = engine.BlockSize();
    std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
    std::size_t next = 0;
    for (std::int64_t done = 0; done < total; done += block) {
        // The last block is cut to what is left: the demo's 882000 samples in blocks of 32 end
        // with one of 16.
        const int n = static_cast<int>(std::min<std::int64_t>(block, total - done));
        // Every event that falls inside this block goes in before it.
        while (next < events.size() &&
               static_cast<std::int64_t>(std::floor(events[next].seconds * options.rate)) < done + n)
            engine.Midi(events[next++]);
        engine.Render(left.data(), right.data(), n);
        output.Write(left.data(), right.data(), n);
    }
    return Report(options, total, output);
}

} // namespace

int main(int argc, char** argv) {
    try {
        // Failure is caught before std::exception, from which it derives, or its exit code would
        // be lost. Each handler prints a single line with the program's name.
        return Run(argc, argv);
    } catch (const Failure& f) {
        std::fprintf(stderr, "halx_render: %s\n", f.what());
        return f.code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "halx_render: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "halx_render: unexpected failure\n");
        return 1;
    }
}
