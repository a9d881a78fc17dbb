#include "audiofilter.h"

#include "enginestate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

namespace Velmora::Processor {

namespace {

int Truncate(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

std::string Int(int v, bool plus = false) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (plus && v >= 0)
        s.insert(s.begin(), '+');
    return s;
}

std::string Fixed(float v, int digits) {
    if (std::isnan(v))
        return std::signbit(v) ? "-nan" : "nan";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    char buf[96];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, digits);
    return std::string(buf, r.ptr);
}

std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::string FormatDisplayValue(int unit, float value) {
    switch (unit) {
    case 0: return Int(Truncate(value)) + " db";
    case 1: return Fixed(value, 2) + " Hz";
    case 2: return Int(Truncate(value)) + " bpm";
    case 3:
        if (value == 0.0f)
            return "Stopped";
        if (value == 1.0f)
            return "Tempo";
        if (value < 0.0f)
            return "Tempo / " + Int(Truncate(-value));
        return "Tempo * " + Int(Truncate(value));
    case 4:
    case 7: return Fixed(value, 6);
    case 5: return Int(Truncate(value)) + " ms";
    case 6: return Int(Truncate(value), true) + " semitone";
    case 8: return value == 0.0f ? "Off" : "On";
    case 9: return Int(Truncate(value)) + "%";
    case 10: return Int(Truncate(value)) + " deg";
    default: return std::string();
    }
}

// --- VelmoraAudioFilter ------------------------------------------------------------

VelmoraAudioFilter::VelmoraAudioFilter() : mTextSlots(ParameterMapping::kNumEngineParameters) {
    for (auto& slot : mTextSlots)
        slot.fill(0);
}

VelmoraAudioFilter::~VelmoraAudioFilter() {
    mKernelProgram.reset();
    if (mKernel) {
        mKernel->RemoveListener(this);
        mKernel->DeleteProgramsHook();
        mKernel.reset();
    }
}

bool VelmoraAudioFilter::Initialise() {
    mKernel = CreateKernel();
    if (!mKernel)
        return false;
    mKernel->Init();
    mKernel->AddListener(this);
    return true;
}

void VelmoraAudioFilter::SetParameter(int id, float value) {
    if (!mParameters || !ParameterMapping::Valid(id))
        return;
    mParameters->Value(id) = value;
    if (ParameterMapper* m = mParameters->Mapper(id))
        m->Apply(id, value);
}

void VelmoraAudioFilter::SetSampleRate(double rate) {
    if (mKernel)
        mKernel->SetSampleRate(rate);
}

std::string VelmoraAudioFilter::GetParameterKey(int id) const {
    ParameterMapper* m = mParameters ? mParameters->Mapper(id) : nullptr;
    return m != nullptr ? m->GetKey(id) : std::string();
}

std::string VelmoraAudioFilter::GetParameterDisplayName(int id) const {
    ParameterMapper* m = mParameters ? mParameters->Mapper(id) : nullptr;
    return m != nullptr ? m->GetName(id) : std::string();
}

float VelmoraAudioFilter::GetParameter(int id) {
    if (!mParameters || !ParameterMapping::Valid(id))
        return 0.0f;
    if (ParameterMapper* m = mParameters->Mapper(id)) {
        const float v = m->GetValue(id);
        if (v >= 0.0f)
            mParameters->Value(id) = v;
        if (v != -1.0f)
            return v;
    }
    return mParameters->Value(id);
}

std::string VelmoraAudioFilter::GetParameterText(int id) const {
    ParameterMapper* m = mParameters ? mParameters->Mapper(id) : nullptr;
    return m != nullptr ? m->ValueToText(id, mParameters->Value(id)) : std::string();
}

void VelmoraAudioFilter::SetParameterFromHost(int id, float value) {
    // Announce the write before looking at the flag, so a load that starts now waits for it.
    mHostWritesInFlight.fetch_add(1);
    if (!mLoading.load())
        SetParameter(id, value);
    mHostWritesInFlight.fetch_sub(1);
}

VelmoraAudioFilter::LoadingScope::LoadingScope(VelmoraAudioFilter& filter)
    : mFilter(filter), mMessages(*filter.mKernel) {
    mFilter.mLoading.store(true);
    while (mFilter.mHostWritesInFlight.load() != 0)
        std::this_thread::yield();
}

VelmoraAudioFilter::LoadingScope::~LoadingScope() { mFilter.mLoading.store(false); }

void VelmoraAudioFilter::ProcessBlock(const AudioBlock& audio, const MidiEvents& midi) {
    for (int i = 0; i < midi.count; ++i)
        HandleMidiMessage(midi.events[i]);
    if (audio.numSamples <= 0)
        return;
    float* left = audio.numChannels > 0 ? audio.channels[0] : nullptr;
    float* right = audio.numChannels > 1 ? audio.channels[1] : nullptr;
    const int steps = audio.numSamples / halcyonx::kBlockSamples;
    const int rest = audio.numSamples - steps * halcyonx::kBlockSamples;
    float scratchL[halcyonx::kBlockSamples];
    float scratchR[halcyonx::kBlockSamples];
    for (int j = 0; j < steps; ++j) {
        RenderSamples(scratchL, scratchR, halcyonx::kBlockSamples);
        if (left != nullptr)
            std::copy(scratchL, scratchL + halcyonx::kBlockSamples, left + j * halcyonx::kBlockSamples);
        if (right != nullptr)
            std::copy(scratchR, scratchR + halcyonx::kBlockSamples, right + j * halcyonx::kBlockSamples);
    }
    if (rest > 0) {
        RenderSamples(scratchL, scratchR, rest);
        if (left != nullptr)
            std::copy(scratchL, scratchL + rest, left + steps * halcyonx::kBlockSamples);
        if (right != nullptr)
            std::copy(scratchR, scratchR + rest, right + steps * halcyonx::kBlockSamples);
    }
}

void VelmoraAudioFilter::RenderSamples(float* left, float* right, int count) {
    int done = 0;
    while (count > 0) {
        if (mCached == 0) {
            float* outs[2] = {mCacheLeft, mCacheRight};
            mKernel->Process(nullptr, 0, 2, outs, halcyonx::kBlockSamples);
            mCached = halcyonx::kBlockSamples;
        }
        const int q = std::min(mCached, count);
        const int from = halcyonx::kBlockSamples - mCached;
        std::copy(mCacheLeft + from, mCacheLeft + from + q, left + done);
        std::copy(mCacheRight + from, mCacheRight + from + q, right + done);
        mCached -= q;
        count -= q;
        done += q;
    }
}

void VelmoraAudioFilter::HandleMidiMessage(const MidiMessage& message) {
    const int s = message.bytes[0];
    const int d1 = message.bytes[1];
    const int d2 = message.bytes[2];
    switch (s & 0xF0) {
    case 0x80:
    case 0x90:
        mKernel->HandleNoteMessage(s, d1, d2);
        return;
    case 0xE0: {
        const int b = (d2 * 128 + d1) - 8192;
        const auto w = static_cast<std::uint16_t>(2 * b + 16384);
        for (int program = 1; program <= 2; ++program) {
            const std::uint16_t words[2] = {static_cast<std::uint16_t>(36 | (program << 8)), w};
            mKernel->ExecuteMessage(words, 2);
        }
        return;
    }
    case 0xB0:
        if (d1 == 64)
            SetHoldPedal(d2 >= 64);
        else if (d1 == 123)
            mKernel->AllNotesOff();
        return;
    case 0xA0:
    case 0xD0:
        mKernel->HandleAftertouch(s, d1, d2);
        return;
    default:
        break;
    }
    if (s == 0xFA)
        mKernel->TransportStart();
    else if (s == 0xFC)
        mKernel->TransportStop();
}

void VelmoraAudioFilter::OnParameterDisplay(int /*program*/, int /*slot*/, int parameter, int unit, float value,
                                            std::int32_t tag) {
    if (tag < 0 || tag >= mParameterCount || parameter < 0)
        return;
    const std::string text = FormatDisplayValue(unit, value);
    auto& slot = mTextSlots[tag];
    const std::size_t n = std::min(text.size(), slot.size() - 1);
    std::memcpy(slot.data(), text.data(), n);
    slot[n] = 0;
}

// --- HalcyonAudioFilter ----------------------------------------------------------------

HalcyonAudioFilter::~HalcyonAudioFilter() {
    {
        std::lock_guard<std::mutex> lock(mPendingLock);
        mStopLoader = true;
        mPendingBlob.clear();
        mPending = false;
    }
    mPendingChanged.notify_all();
    if (mLoader.joinable())
        mLoader.join();
    // Wait for a load in progress on another thread.
    std::lock_guard<std::mutex> lock(mStateLock);
    mKernelProgram.reset();
    mParameters.reset();
}

std::unique_ptr<halcyonx::HalcyonXKernel> HalcyonAudioFilter::CreateKernel() {
    return std::make_unique<halcyonx::HalcyonXKernel>();
}

bool HalcyonAudioFilter::Initialise() {
    if (!VelmoraAudioFilter::Initialise())
        return false;
    // The kernel program posts the default multi: programs 1 and 2, part table, master and FX units.
    mKernelProgram = std::make_unique<halcyonx::HalcyonKernelProgram>(mKernel.get(), mNotifier);
    mKernelProgram->Initialise();
    // No audio thread runs yet: run the default multi now, so the first block's MIDI finds it built.
    while (mKernel->HasPendingMessages())
        mKernel->DrainMessages(256);
    mParameters = std::make_unique<HalcyonParameters>(this, mKernelProgram.get());
    mParameters->Build();
    // Read every value back once, as a host does after creating the engine, so the
    // stored values (which the state carries) are those of the default multi.
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id)
        GetParameter(id);
    // Pass the play mode through its mapper once, as every state load ends, so a
    // state written now reads back to the same engine.
    mParameters->ReapplyParameter(928);
    mParameters->ReapplyParameter(927);
    while (mKernel->HasPendingMessages())
        mKernel->DrainMessages(256);
    return true;
}

std::string HalcyonAudioFilter::GetParameterName(int id) const {
    if (id >= 969 && id <= 980)
        return kOutputNames[id - 969];
    return VelmoraAudioFilter::GetParameterName(id);
}

void HalcyonAudioFilter::SetHoldPedal(bool down) {
    SetParameterFromHost(234, down ? 1.0f : 0.0f);
    SetParameterFromHost(235, down ? 1.0f : 0.0f);
}

void HalcyonAudioFilter::OnModuleData(int program, int slot, int /*moduleByte*/, const std::uint8_t* payload,
                                      int size) {
    // Output values: upper set from kernel program 1, lower set from the others.
    float* set = mOutputValues + (program == 1 ? 0 : 6);
    switch (slot) {
    case 23:
        if (size >= 4)
            set[5] = static_cast<float>(ReadU32(payload)) / 16384.0f;
        break;
    case 24:
        if (size >= 4)
            set[4] = static_cast<float>(static_cast<std::int32_t>(ReadU32(payload))) * (1.0f / 31.0f);
        break;
    case 25:
        if (size >= 16) {
            set[0] = static_cast<float>(ReadU32(payload)) / 16384.0f;
            set[1] = static_cast<float>(ReadU32(payload + 4)) / 16384.0f;
            set[2] = 2.0f * (static_cast<float>(ReadU32(payload + 8)) / 16384.0f) - 1.0f;
            set[3] = 2.0f * (static_cast<float>(ReadU32(payload + 12)) / 16384.0f) - 1.0f;
        }
        break;
    case 40: {
        if (size < 2)
            break;
        const int key = payload[0];
        const int status = payload[1];
        const bool split = mMultiMode == 2;
        if (key == mLastKey && status == mLastStatus) {
            if (!(split && mLastKey >= mSplitKey) && mNotifier != nullptr)
                mNotifier->NotifyKeyState(static_cast<std::uint8_t>(mLastKey), 0);
        } else if (!(split && key >= mSplitKey) && mNotifier != nullptr) {
            mNotifier->NotifyKeyState(static_cast<std::uint8_t>(key), status == 0x90 ? 1 : 0);
        }
        mLastKey = key;
        mLastStatus = status;
        break;
    }
    default:
        break;
    }
}

// --- engine state -----------------------------------------------------------------------

void HalcyonAudioFilter::GetStateInformation(std::vector<std::uint8_t>& block) {
    std::lock_guard<std::mutex> lock(mStateLock);
    std::vector<std::uint8_t> out;
    out.reserve(16384);
    StateWriter w(out);
    const std::vector<std::uint8_t> info = InfoChunkPayload();
    std::vector<std::uint8_t> chunk;
    chunk.reserve(256);
    w.F32(mStateVersion);

    w.String(kStateSectionNames[0]);
    w.Chunk(kChunkInfo, info);
    {
        VHPresetOutputStream stream(chunk);
        mKernelProgram->WriteGlobalModules(stream);
    }
    w.Chunk(kChunkMult, chunk);
    chunk.clear();
    mParameters->WriteMultiParameters(chunk);
    w.Chunk(kChunkCmul, chunk);
    chunk.clear();
    w.Chunk(kChunkEnd, {});
    w.U32(0);

    // "UPPER" holds kernel program 2, "LOWER" kernel program 1.
    for (int program : {2, 1}) {
        w.String(kStateSectionNames[program == 2 ? 1 : 2]);
        w.Chunk(kChunkInfo, info);
        {
            VHPresetOutputStream stream(chunk);
            mKernelProgram->SaveProgram(program, stream);
        }
        w.Chunk(kChunkProg, chunk);
        chunk.clear();
        mParameters->WriteProgramParameters(program - 1, chunk);
        w.Chunk(kChunkCach, chunk);
        chunk.clear();
        w.Chunk(kChunkEnd, {});
        w.U32(0);
    }
    block = std::move(out);
}

namespace {
// The version of an "info" payload: the string "version" and an i32 (0 when cut).
int InfoVersion(const StateChunk& c) {
    const void* nul = std::memchr(c.payload, 0, c.length);
    if (nul == nullptr)
        return 0;
    const std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - c.payload);
    if (std::string(reinterpret_cast<const char*>(c.payload), n) != "version" || c.length - (n + 1) < 4)
        return 0;
    return static_cast<std::int32_t>(ReadU32(c.payload + n + 1));
}
} // namespace

void HalcyonAudioFilter::ReadMultiSection(const StateSection& section) {
    for (const StateChunk& c : section.chunks) {
        if (c.id == kChunkMult) {
            VHPresetInputStream stream(c.payload, c.length);
            mKernelProgram->LoadProgram(0, stream);
        } else if (c.id == kChunkCmul) {
            mParameters->ReadMultiParameters(c.payload, c.length);
        }
    }
    mParameters->ReapplyParameter(928);
    mParameters->ReapplyParameter(927);
}

void HalcyonAudioFilter::ReadProgramSection(const StateSection& section, int program) {
    int version = 0;
    for (const StateChunk& c : section.chunks) {
        if (c.id == kChunkInfo) {
            version = InfoVersion(c);
        } else if (c.id == kChunkProg) {
            VHPresetInputStream stream(c.payload, c.length);
            mKernelProgram->LoadProgram(program, stream);
        } else if (c.id == kChunkCach) {
            mParameters->ReadProgramParameters(program - 1, c.payload, c.length, version);
        }
    }
    mKernelProgram->SendModuleData(0, 33);
    mParameters->ReapplyParameter(928);
    mParameters->ReapplyParameter(927);
}

StateResult HalcyonAudioFilter::LoadState(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || !mKernel || !mKernelProgram || !mParameters)
        return StateResult::Refused;
    ParsedState parsed;
    const StateFraming framing = ReadEngineStateFraming(static_cast<const std::uint8_t*>(data), size, parsed);
    if (framing == StateFraming::Malformed)
        return StateResult::Refused;
    LoadingScope loading(*this);
    mStateVersion = parsed.version;
    if (parsed.sections[0].present)
        ReadMultiSection(parsed.sections[0]);
    if (parsed.sections[1].present)
        ReadProgramSection(parsed.sections[1], 2);
    if (parsed.sections[2].present)
        ReadProgramSection(parsed.sections[2], 1);
    return framing == StateFraming::Complete ? StateResult::Complete : StateResult::Cut;
}

StateResult HalcyonAudioFilter::SetStateDeferred(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || !mKernel)
        return StateResult::Refused;
    const auto self = std::this_thread::get_id();
    std::thread::id none{};
    mMessageThread.compare_exchange_strong(none, self);
    if (mMessageThread.load() == self) {
        {
            // A blob still waiting is older than this one.
            std::lock_guard<std::mutex> lock(mPendingLock);
            mPendingBlob.clear();
            mPending = false;
        }
        std::lock_guard<std::mutex> lock(mStateLock);
        return LoadState(data, size);
    }
    // Check the framing here so a bad blob is refused before anything is queued.
    ParsedState parsed;
    const StateFraming framing = ReadEngineStateFraming(static_cast<const std::uint8_t*>(data), size, parsed);
    if (framing == StateFraming::Malformed)
        return StateResult::Refused;
    {
        std::lock_guard<std::mutex> lock(mPendingLock);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        mPendingBlob.assign(bytes, bytes + size);
        mPending = true;
        if (!mLoader.joinable() && !mStopLoader)
            mLoader = std::thread([this] { LoaderLoop(); });
    }
    mPendingChanged.notify_all();
    return framing == StateFraming::Complete ? StateResult::Complete : StateResult::Cut;
}

void HalcyonAudioFilter::LoaderLoop() {
    std::unique_lock<std::mutex> lock(mPendingLock);
    for (;;) {
        mPendingChanged.wait(lock, [this] { return mStopLoader || (mPending && !mPaused); });
        if (mStopLoader)
            return;
        std::vector<std::uint8_t> blob;
        blob.swap(mPendingBlob);
        mPending = false;
        mLoaderBusy = true;
        lock.unlock();
        {
            std::lock_guard<std::mutex> state(mStateLock);
            if (!blob.empty() && mParameters)
                LoadState(blob.data(), blob.size());
        }
        mDeferredLoads.fetch_add(1);
        lock.lock();
        mLoaderBusy = false;
        mPendingChanged.notify_all();
    }
}

void HalcyonAudioFilter::PauseDeferredLoads(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mPendingLock);
        mPaused = paused;
    }
    mPendingChanged.notify_all();
}

void HalcyonAudioFilter::WaitForDeferredLoads() {
    std::unique_lock<std::mutex> lock(mPendingLock);
    mPendingChanged.wait(lock, [this] { return mStopLoader || mPaused || (!mPending && !mLoaderBusy); });
}

} // namespace Velmora::Processor
