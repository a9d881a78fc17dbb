/*
 * Stands between the host's threads and the kernel: it applies parameter writes, renders audio,
 * publishes display texts and saves or loads the engine state. One thread at a time holds the edit
 * flag; host writes go into a queue, and whoever holds the flag runs them on release, so a writer
 * that finds it taken can leave. Audio comes in fixed kernel blocks, and a small cache bridges
 * host blocks of other lengths. A state is checked as a whole before any of it is applied, either
 * at once or on a loader thread. Initialise has to succeed before audio or MIDI is handed in,
 * because those paths use the kernel without a test.
 */
#include "audiofilter.h"

#include "enginestate.h"
#include "engine/src/kernel/moduletypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

namespace Velmora::Processor {

namespace {

// Casting NaN or an out-of-range float to int is undefined, so those cases are settled first.
// 2147483647.0f is really 2147483648 as a float, hence >= rather than >. -3.7 gives -3.
int Truncate(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// A small text builder over a fixed buffer (never allocates; cuts at the end).
class TextOut {
public:
    TextOut(char* out, std::size_t size) : mOut(out), mSize(size) {
        if (mSize > 0)
            mOut[0] = 0;
    }
    TextOut& Put(const char* text) {
        while (*text != 0)
            PutChar(*text++);
        return *this;
    }
    TextOut& Int(int v, bool plus = false) {
        char buf[16];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        if (plus && v >= 0)
            PutChar('+');
        for (const char* c = buf; c != r.ptr; ++c)
            PutChar(*c);
        return *this;
    }
    TextOut& Fixed(float v, int digits) {
        if (std::isnan(v))
            return Put(std::signbit(v) ? "-nan" : "nan");
        if (std::isinf(v))
            return Put(v < 0 ? "-inf" : "inf");
        // Large enough for the longest float: 39 digits before the point, a sign, the point and
        // the few decimals asked for.
        char buf[96];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, digits);
        for (const char* c = buf; c != r.ptr; ++c)
            PutChar(*c);
        return *this;
    }
    std::size_t Length() const { return mLength; }

private:
    void PutChar(char c) {
        // Leaves one byte for the terminator: with a size of 3, "abc" is kept as "ab". With a size
        // of 0 nothing is written at all.
        if (mLength + 1 < mSize) {
            mOut[mLength++] = c;
            mOut[mLength] = 0;
        }
    }
    char* mOut;
    std::size_t mSize;
    std::size_t mLength = 0;
};

// Puts the bytes together lowest first, so the result does not depend on the machine's byte order
// or on alignment.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

std::size_t FormatDisplayValue(int unit, float value, char* out, std::size_t size) {
    TextOut t(out, size);
    switch (unit) {
    case halcyonx::kDisplayDecibel: t.Int(Truncate(value)).Put(" db"); break;
    case halcyonx::kDisplayHertz: t.Fixed(value, 2).Put(" Hz"); break;
    case halcyonx::kDisplayBpm: t.Int(Truncate(value)).Put(" bpm"); break;
    case halcyonx::kDisplayTempoFactor:
        // -4 reads "Tempo / 4" and 3 reads "Tempo * 3"; 0 and 1 have words of their own and must
        // be tested first.
        if (value == 0.0f)
            t.Put("Stopped");
        else if (value == 1.0f)
            t.Put("Tempo");
        else if (value < 0.0f)
            t.Put("Tempo / ").Int(Truncate(-value));
        else
            t.Put("Tempo * ").Int(Truncate(value));
        break;
    case halcyonx::kDisplayNumber:
    case halcyonx::kDisplayChoice: t.Fixed(value, 6); break;
    case halcyonx::kDisplayMilliseconds: t.Int(Truncate(value)).Put(" ms"); break;
    case halcyonx::kDisplaySemitones: t.Int(Truncate(value), true).Put(" semitone"); break;
    case halcyonx::kDisplaySwitch: t.Put(value == 0.0f ? "Off" : "On"); break;
    case halcyonx::kDisplayPercent: t.Int(Truncate(value)).Put("%"); break;
    case halcyonx::kDisplayDegrees: t.Int(Truncate(value)).Put(" deg"); break;
    default: break;
    }
    return t.Length();
}

std::string FormatDisplayValue(int unit, float value) {
    char text[SharedText::kSize];
    const std::size_t n = FormatDisplayValue(unit, value, text, sizeof text);
    return std::string(text, n);
}

// --- HostWriteQueue ----------------------------------------------------------------

HostWriteQueue::HostWriteQueue() : mCells(new Cell[kCapacity]) {
    // A cell whose sequence equals a position is free for the write at that position, so cell i
    // starts at i. Positions are masked with kCapacity - 1, which needs a capacity that is a power
    // of two.
    for (std::uint32_t i = 0; i < kCapacity; ++i)
        mCells[i].sequence.store(i, std::memory_order_relaxed);
}

// Claims a position with the compare-exchange, fills the cell and only then publishes it by
// setting its sequence to position + 1. A difference below 0 means the cell still holds a write
// from the lap before, so the queue is full; above 0 means another thread took the position, so it
// is read again.
bool HostWriteQueue::Push(int id, float value) {
    std::uint32_t pos = mEnqueue.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = mCells[pos & (kCapacity - 1)];
        const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
        // Unsigned subtraction read as signed keeps the comparison right when the counters wrap
        // past 32 bits.
        const auto diff = static_cast<std::int32_t>(seq - pos);
        if (diff == 0) {
            if (mEnqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.id.store(id, std::memory_order_relaxed);
                cell.value.store(value, std::memory_order_relaxed);
                // Sequentially consistent: an editor that ends after a failed attempt of
                // this thread to take the edit must see the write (EndEdit).
                cell.sequence.store(pos + 1, std::memory_order_seq_cst);
                return true;
            }
        } else if (diff < 0) {
            return false;   // full
        } else {
            pos = mEnqueue.load(std::memory_order_relaxed);
        }
    }
}

// Mirrors Push: a cell is ready at position + 1. For position 5, Push leaves 6, Pop waits for 6
// and then stores 5 + kCapacity, which frees the cell for the next lap.
bool HostWriteQueue::Pop(Write& out) {
    std::uint32_t pos = mDequeue.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = mCells[pos & (kCapacity - 1)];
        const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::int32_t>(seq - (pos + 1));
        if (diff == 0) {
            if (mDequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                out.id = cell.id.load(std::memory_order_relaxed);
                out.value = cell.value.load(std::memory_order_relaxed);
                // Released only after id and value are copied out; earlier, a writer could
                // overwrite them during the copy.
                cell.sequence.store(pos + kCapacity, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false;   // empty
        } else {
            pos = mDequeue.load(std::memory_order_relaxed);
        }
    }
}

// Takes nothing out. A cell that is claimed but not yet published counts as empty; its writer
// tries to take the edit itself after publishing.
bool HostWriteQueue::Empty() const {
    const std::uint32_t pos = mDequeue.load(std::memory_order_seq_cst);
    const Cell& cell = mCells[pos & (kCapacity - 1)];
    return static_cast<std::int32_t>(cell.sequence.load(std::memory_order_seq_cst) - (pos + 1)) < 0;
}

// --- SharedText ----------------------------------------------------------------------

void SharedText::Write(const char* text, std::size_t length) {
    length = std::min(length, kSize - 1);
    // Plain load and store rather than an exchange, so two writes to the same text must not
    // overlap. The version is even at rest.
    const std::uint32_t v = mVersion.load(std::memory_order_relaxed);
    mVersion.store(v + 1, std::memory_order_relaxed);   // odd: a write is under way
    // Keeps the odd version ahead of the words, so a reader that sees a new word also sees that
    // the version moved.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t w = 0; w < kWords; ++w) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            const std::size_t i = 8 * w + b;
            // Packs eight characters a word, lowest byte first. Everything past the length becomes
            // 0, which clears a longer old text and ends the new one.
            const auto c = static_cast<std::uint64_t>(i < length ? static_cast<unsigned char>(text[i]) : 0);
            word |= c << (8 * b);
        }
        mWords[w].store(word, std::memory_order_relaxed);
    }
    mVersion.store(v + 2, std::memory_order_release);
}

// Copies the words without a lock and starts over when a write was under way or came in between.
// The result is cut to size - 1 characters and always terminated, except for a size of 0, where
// out is not touched.
std::size_t SharedText::Read(char* out, std::size_t size) const {
    if (size == 0)
        return 0;
    char copy[kSize];
    for (;;) {
        const std::uint32_t before = mVersion.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        for (std::size_t w = 0; w < kWords; ++w) {
            const std::uint64_t word = mWords[w].load(std::memory_order_relaxed);
            for (std::size_t b = 0; b < 8; ++b)
                copy[8 * w + b] = static_cast<char>((word >> (8 * b)) & 0xFF);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        // A changed version means the copy may mix two texts.
        if (mVersion.load(std::memory_order_relaxed) == before)
            break;
    }
    copy[kSize - 1] = 0;
    const std::size_t n = std::min(std::strlen(copy), size - 1);
    std::memcpy(out, copy, n);
    out[n] = 0;
    return n;
}

bool SharedText::Empty() const { return (mWords[0].load(std::memory_order_acquire) & 0xFF) == 0; }

// --- VelmoraAudioFilter ------------------------------------------------------------

VelmoraAudioFilter::VelmoraAudioFilter()
    : mLatest(new std::atomic<float>[ParameterMapping::kNumEngineParameters]),
      mLatestPending(new std::atomic<bool>[ParameterMapping::kNumEngineParameters]),
      mReadBack(new std::atomic<float>[ParameterMapping::kNumEngineParameters]),
      mTextSlots(new SharedText[ParameterMapping::kNumEngineParameters]) {
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id) {
        mReadBack[id].store(0.0f, std::memory_order_relaxed);
        mLatest[id].store(0.0f, std::memory_order_relaxed);
        mLatestPending[id].store(false, std::memory_order_relaxed);
    }
}

VelmoraAudioFilter::~VelmoraAudioFilter() {
    // The kernel program works on the kernel, so it goes first. The listener is removed before the
    // programs are deleted, so that deletion cannot call back into this object.
    mKernelProgram.reset();
    if (mKernel) {
        mKernel->RemoveListener(this);
        mKernel->DeleteProgramsHook();
        mKernel.reset();
    }
}

bool VelmoraAudioFilter::Initialise() {
    // CreateKernel is supplied by the derived class, which is why this cannot happen in the
    // constructor.
    mKernel = CreateKernel();
    if (!mKernel)
        return false;
    mKernel->Init();
    mKernel->AddListener(this);
    return true;
}

// Stores the value before applying it, since a mapper may read the table while it works; the old
// value is handed on for mappers that ignore repeats. An infinity or a NaN is dropped. Callers
// hold the edit, as EndEdit does when it runs the queue.
void VelmoraAudioFilter::SetParameter(int id, float value) {
    if (!mParameters || !ParameterMapping::Valid(id) || !std::isfinite(value))
        return;
    const float previous = mParameters->Value(id);
    mParameters->Value(id) = value;
    if (ParameterMapper* m = mParameters->Mapper(id))
        m->ApplyWrite(id, value, previous);
    ReadParameter(id, false);   // what readers on other threads get (GetParameter)
    if (mWriteSink != nullptr)
        mWriteSink(mWriteContext, id, previous, value);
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

float VelmoraAudioFilter::ReadParameter(int id) { return ReadParameter(id, true); }

// The mapper's value wins over the stored one unless it is -1, which stands for no value. Other
// negative values are returned and published but not stored: a split key of -5 gives -5 and leaves
// the table as it was. With store false the table does not change at all.
float VelmoraAudioFilter::ReadParameter(int id, bool store) {
    if (!mParameters || !ParameterMapping::Valid(id))
        return 0.0f;
    float result = mParameters->Value(id);
    if (ParameterMapper* m = mParameters->Mapper(id)) {
        const float v = m->GetValue(id);
        if (v >= 0.0f && store)
            mParameters->Value(id) = v;
        if (v != -1.0f)
            result = v;
    }
    mReadBack[id].store(result, std::memory_order_relaxed);
    return result;
}

float VelmoraAudioFilter::GetParameter(int id) {
    if (!mParameters || !ParameterMapping::Valid(id))
        return 0.0f;
    // Once a thread renders, the others read the read-back values and never take the edit:
    // the rendering thread would find it taken and leave its host writes to the reader, which
    // would run them late, outside the block they belong to.
    if (mKernel && !mKernel->MayTouchKernelHere())
        return mReadBack[id].load(std::memory_order_relaxed);
    // Tries once and does not wait. If the edit is taken, even by this same thread, the last
    // published value is the answer.
    EditScope edit(*this, false);
    if (edit.Held())
        return ReadParameter(id);
    return mReadBack[id].load(std::memory_order_relaxed);
}

void VelmoraAudioFilter::RefreshReadBack() {
    // Publishes without storing, so refreshing the read-back values cannot alter the table.
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id)
        ReadParameter(id, false);
}

std::string VelmoraAudioFilter::GetParameterText(int id) const {
    ParameterMapper* m = mParameters ? mParameters->Mapper(id) : nullptr;
    return m != nullptr ? m->ValueToText(id, mParameters->Value(id)) : std::string();
}

bool VelmoraAudioFilter::SetParameterFromHost(int id, float value) {
    if (!ParameterMapping::Valid(id) || !std::isfinite(value))
        return false;
    // Queued first, then run by whoever edits: this thread when no one else does.
    const bool mayWait = mEditor.load(std::memory_order_relaxed) != std::this_thread::get_id() &&
                         !(mKernel && mKernel->IsRenderingThread());
    // The editing thread would wait for itself and the rendering thread must not wait, so a full
    // queue sends their write to one slot per id, where a newer value replaces the older. While
    // such a slot is pending, their further writes go there too: the queue runs first, so a newer
    // queued value would be undone by the older slot.
    if (!mayWait) {
        if (mLatestCount.load(std::memory_order_acquire) > 0 || !mHostWrites.Push(id, value)) {
            mLatest[id].store(value, std::memory_order_relaxed);
            // Counts an id only when its flag turns from false to true, so two writes to one id
            // count once. The value is stored before the flag.
            if (!mLatestPending[id].exchange(true, std::memory_order_acq_rel))
                mLatestCount.fetch_add(1, std::memory_order_acq_rel);
        }
    } else {
        while (!mHostWrites.Push(id, value)) {
            { const EditScope drain(*this, false); }   // runs the queue when no one edits
            std::this_thread::yield();
        }
    }
    // Runs the queue on release. If another thread holds the edit, its EndEdit runs the write
    // instead.
    const EditScope edit(*this, false);
    return true;
}

void VelmoraAudioFilter::ApplyLatestWrites() {
    if (mLatestCount.load(std::memory_order_acquire) == 0)
        return;
    for (int id = 0; id < ParameterMapping::kNumEngineParameters; ++id) {
        // The plain load skips idle ids cheaply. The flag is cleared before the value is read, so
        // a write arriving meanwhile is either read here or flags the id again.
        if (!mLatestPending[id].load(std::memory_order_relaxed) ||
            !mLatestPending[id].exchange(false, std::memory_order_acq_rel))
            continue;
        SetParameter(id, mLatest[id].load(std::memory_order_relaxed));
        // Counted down only once applied: a later write of this id may then take the queue.
        mLatestCount.fetch_sub(1, std::memory_order_acq_rel);
    }
}

bool VelmoraAudioFilter::TryBeginEdit() {
    bool expected = false;
    // Not re-entrant: a thread that already holds the edit gets false too.
    if (!mEditing.compare_exchange_strong(expected, true, std::memory_order_seq_cst))
        return false;
    mEditor.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

void VelmoraAudioFilter::EndEdit() {
    for (;;) {
        HostWriteQueue::Write w;
        // The queue goes before the slots, because a thread's slot writes are newer than what it
        // queued.
        while (mHostWrites.Pop(w))
            SetParameter(w.id, w.value);
        ApplyLatestWrites();
        // Cleared while the flag is still held; afterwards it could wipe the id of the next
        // editor.
        mEditor.store(std::thread::id{}, std::memory_order_relaxed);
        // The flag is released before the last look at the queue. The other way round, a write
        // could arrive after the look, find the edit taken and be left with no one to run it. If
        // the edit cannot be taken back, its new holder runs the write.
        mEditing.store(false, std::memory_order_seq_cst);
        // A write queued after the last look, by a thread that found the edit taken.
        if ((mHostWrites.Empty() && mLatestCount.load(std::memory_order_acquire) == 0) || !TryBeginEdit())
            return;
    }
}

// Without wait the scope may end up not holding the edit, so a caller that depends on it asks
// Held(). With wait it spins until it succeeds; a thread that already holds the edit would spin
// for ever.
VelmoraAudioFilter::EditScope::EditScope(VelmoraAudioFilter& filter, bool wait) : mFilter(filter) {
    mHeld = mFilter.TryBeginEdit();
    while (!mHeld && wait) {
        std::this_thread::yield();
        mHeld = mFilter.TryBeginEdit();
    }
}

VelmoraAudioFilter::EditScope::~EditScope() {
    if (mHeld)
        mFilter.EndEdit();
}

// Needs a kernel, since it is dereferenced here; LoadState tests for one first.
VelmoraAudioFilter::LoadingScope::LoadingScope(VelmoraAudioFilter& filter)
    : mFilter(filter), mMessages(*filter.mKernel), mEdit(filter, true) {
    mFilter.mLoading.store(true);
}

VelmoraAudioFilter::LoadingScope::~LoadingScope() {
    mFilter.mLoading.store(false);
    // Readers that cannot take the edit see only the read-back values, so the loaded ones are
    // published here.
    mFilter.RefreshReadBack();
    // mEdit ends next and runs the host writes that waited, after the load's messages.
}

// The short path needs an empty cache, because cached samples are older and must leave first, and
// two distinct buffers, because the kernel writes both sides.
void VelmoraAudioFilter::ProcessBlock(const AudioBlock& audio, const MidiEvents& midi) {
    // One kernel block straight into two host buffers, nothing cached: the common call.
    if (midi.count <= 0 && audio.numSamples == halcyonx::kBlockSamples && mCached == 0 && audio.numChannels > 1 &&
        audio.channels[0] != nullptr && audio.channels[1] != nullptr && audio.channels[0] != audio.channels[1]) {
        float* outs[2] = {audio.channels[0], audio.channels[1]};
        mKernel->Process(nullptr, 0, 2, outs, halcyonx::kBlockSamples);
        return;
    }
    ProcessBlockInParts(audio, midi);
}

void VelmoraAudioFilter::ProcessBlockInParts(const AudioBlock& audio, const MidiEvents& midi) {
    // All events run before the first sample of the block, also when the block has no samples.
    for (int i = 0; i < midi.count; ++i)
        HandleMidiMessage(midi.events[i]);
    if (audio.numSamples <= 0)
        return;
    float* left = audio.numChannels > 0 ? audio.channels[0] : nullptr;
    float* right = audio.numChannels > 1 ? audio.channels[1] : nullptr;
    // With kernel blocks of 32 samples, a host block of 100 gives 3 steps and a rest of 4. The
    // rest renders a fourth block and leaves 28 samples cached, so the next call starts with those
    // and goes through the scratch buffers.
    const int steps = audio.numSamples / halcyonx::kBlockSamples;
    const int rest = audio.numSamples - steps * halcyonx::kBlockSamples;
    float scratchL[halcyonx::kBlockSamples];
    float scratchR[halcyonx::kBlockSamples];
    for (int j = 0; j < steps; ++j) {
        if (mCached == 0 && left != nullptr && right != nullptr && left != right) {
            // Whole kernel blocks render straight into the host's buffers.
            float* outs[2] = {left + j * halcyonx::kBlockSamples, right + j * halcyonx::kBlockSamples};
            mKernel->Process(nullptr, 0, 2, outs, halcyonx::kBlockSamples);
            continue;
        }
        // Also used for a single channel or two equal pointers: both sides are rendered, and a
        // side without a buffer is dropped.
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

// Serves samples from the cache and renders a new kernel block only when it is empty. The unread
// samples sit at the cache's end: with 28 of 32 left, reading starts at index 4.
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
        // The two 7-bit halves give -8192 to 8191 around the centre. Centre (0, 64) becomes 16384,
        // the lowest position 0 and the highest 32766. Both programs get it, whatever the channel.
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
    // Start and stop are system messages without a channel, so they are compared as whole bytes
    // after the switch.
    if (s == 0xFA)
        mKernel->TransportStart();
    else if (s == 0xFC)
        mKernel->TransportStop();
}

void VelmoraAudioFilter::OnParameterDisplay(int /*program*/, int /*slot*/, int parameter, int unit, float value,
                                            std::int32_t tag) {
    // The tag is the parameter id and picks the text slot, so anything outside the slots is
    // dropped. The text is built on the stack without allocating.
    if (tag < 0 || tag >= mParameterCount || parameter < 0)
        return;
    char text[SharedText::kSize];
    const std::size_t n = FormatDisplayValue(unit, value, text, sizeof text);
    mTextSlots[tag].Write(text, n);
}

std::size_t VelmoraAudioFilter::ReadTextSlot(int id, char* out, std::size_t size) const {
    if (id < 0 || id >= mParameterCount) {
        // An unknown id still leaves a terminated empty text when there is room for one.
        if (size > 0)
            out[0] = 0;
        return 0;
    }
    return mTextSlots[id].Read(out, size);
}

std::string VelmoraAudioFilter::TextSlot(int id) const {
    char text[SharedText::kSize];
    const std::size_t n = ReadTextSlot(id, text, sizeof text);
    return std::string(text, n);
}

// --- HalcyonAudioFilter ----------------------------------------------------------------

HalcyonAudioFilter::~HalcyonAudioFilter() {
    {
        // Set under the lock the loader waits with, so it cannot miss the change between its test
        // and its sleep. A waiting blob is dropped.
        std::lock_guard<std::mutex> lock(mPendingLock);
        mStopLoader = true;
        mPendingBlob.clear();
        mPending = false;
    }
    mPendingChanged.notify_all();
    // Joined before mStateLock is taken: the loader takes that lock for a load, so joining while
    // holding it could block for ever.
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
    // The mode comes after the split key because in split mode it works out the key ranges from
    // that key.
    mParameters->ReapplyParameter(927);
    while (mKernel->HasPendingMessages())
        mKernel->DrainMessages(256);
    return true;
}

std::string HalcyonAudioFilter::GetParameterName(int id) const {
    // Ids 969 to 980 map to the twelve names at index 0 to 11.
    if (id >= 969 && id <= 980)
        return kOutputNames[id - 969];
    return VelmoraAudioFilter::GetParameterName(id);
}

void HalcyonAudioFilter::SetHoldPedal(bool down) {
    // Goes the host's way, so the write is queued when another thread edits, and the rendering
    // thread does not wait. Both ids get the same state.
    SetParameterFromHost(234, down ? 1.0f : 0.0f);
    SetParameterFromHost(235, down ? 1.0f : 0.0f);
}

void HalcyonAudioFilter::OnModuleData(int program, int slot, int /*moduleByte*/, const std::uint8_t* payload,
                                      int size) {
    // Output values: upper set from kernel program 1, lower set from the others.
    std::atomic<float>* set = mOutputValues + (program == 1 ? 0 : 6);
    // Six values for each set, so index 0 to 5 lands at 0 to 5 or 6 to 11. A payload that is too
    // short leaves the old values standing.
    const auto put = [set](int index, float value) { set[index].store(value, std::memory_order_relaxed); };
    switch (slot) {
    case 23:
        if (size >= 4)
            put(5, static_cast<float>(ReadU32(payload)) / 16384.0f);
        break;
    case 24:
        if (size >= 4)
            put(4, static_cast<float>(static_cast<std::int32_t>(ReadU32(payload))) * (1.0f / 31.0f));
        break;
    case 25:
        if (size >= 16) {
            put(0, static_cast<float>(ReadU32(payload)) / 16384.0f);
            put(1, static_cast<float>(ReadU32(payload + 4)) / 16384.0f);
            // Moves 0..1 to -1..1: a raw 8192 is 0.5 and becomes 0.
            put(2, 2.0f * (static_cast<float>(ReadU32(payload + 8)) / 16384.0f) - 1.0f);
            put(3, 2.0f * (static_cast<float>(ReadU32(payload + 12)) / 16384.0f) - 1.0f);
        }
        break;
    case 40: {
        if (size < 2)
            break;
        const int key = payload[0];
        const int status = payload[1];
        const bool split = mMultiMode == 2;
        // The same key and status twice in a row is passed on as state 0. In split mode only keys
        // below the split key are reported: with a split at 60, key 59 is and key 60 is not.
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
    // The state lock comes first and the edit second, the same order as in a load; the reverse
    // order could leave two threads waiting for each other.
    std::lock_guard<std::mutex> lock(mStateLock);
    const EditScope edit(*this, true);
    // Built apart and moved into the caller's block at the end, so the block is replaced in one
    // go.
    std::vector<std::uint8_t> out;
    out.reserve(16384);
    StateWriter w(out);
    const std::vector<std::uint8_t> info = InfoChunkPayload();
    std::vector<std::uint8_t> chunk;
    chunk.reserve(256);
    w.F32(mStateVersion.load());

    w.String(kStateSectionNames[0]);
    w.Chunk(kChunkInfo, info);
    {
        VHPresetOutputStream stream(chunk);
        mKernelProgram->WriteGlobalModules(stream);
    }
    w.Chunk(kChunkMult, chunk);
    // One buffer serves all chunks, so it must be emptied before each use or the earlier bytes
    // would be written again.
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
    // Looks for the terminator only within the chunk. The shortest payload that counts has 12
    // bytes: seven letters, the terminator and four bytes of number. The terminator's index is
    // below the length, so the subtraction further down cannot wrap.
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
    // Split key first, then mode, as in Initialise, so that split ranges follow the loaded key.
    mParameters->ReapplyParameter(928);
    mParameters->ReapplyParameter(927);
}

void HalcyonAudioFilter::ReadProgramSection(const StateSection& section, int program) {
    // Stays 0 until an info chunk is met. Chunks are taken in stored order, so the info chunk has
    // to come before the entries that are read with its version, as GetStateInformation writes it.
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
    // Slot 33 is the part table; it is sent again after the program is loaded, and the play mode
    // then sets its key ranges.
    mKernelProgram->SendModuleData(0, 33);
    mParameters->ReapplyParameter(928);
    mParameters->ReapplyParameter(927);
}

StateResult HalcyonAudioFilter::CheckState(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || !mKernelProgram)
        return StateResult::Refused;
    ParsedState parsed;
    const StateFraming framing = ReadEngineStateFraming(static_cast<const std::uint8_t*>(data), size, parsed);
    if (framing == StateFraming::Malformed)
        return StateResult::Refused;
    if (framing == StateFraming::Cut)
        return StateResult::Cut;
    bool finite = true;
    for (int s = 0; s < 3; ++s) {
        for (const StateChunk& c : parsed.sections[s].chunks) {
            if (c.id == kChunkMult || c.id == kChunkProg) {
                VHPresetInputStream stream(c.payload, c.length);
                // Section 0 is checked as the multi; both program sections are checked as program
                // 1, whichever one they load into.
                if (mKernelProgram->CheckProgram(s == 0 ? 0 : 1, stream) != 0)
                    return StateResult::Cut;
            } else if (c.id == kChunkCmul || c.id == kChunkCach) {
                const auto check = HalcyonParameters::CheckEntries(c.payload, c.length);
                if (check == HalcyonParameters::EntryCheck::Cut)
                    return StateResult::Cut;
                // Only noted here, since a later chunk may still be cut, and Cut takes precedence
                // over Refused.
                finite = finite && check == HalcyonParameters::EntryCheck::Whole;
            }
        }
    }
    return finite ? StateResult::Complete : StateResult::Refused;
}

// Callers hold mStateLock. The edit is held over check and load together, so no host write runs
// between them, and on a failed check the engine keeps its state.
StateResult HalcyonAudioFilter::LoadState(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || !mKernel || !mKernelProgram || !mParameters)
        return StateResult::Refused;
    LoadingScope loading(*this);
    // Nothing changes unless the whole blob can be read.
    const StateResult check = CheckState(data, size);
    if (check != StateResult::Complete)
        return check;
    ParsedState parsed;
    ReadEngineStateFraming(static_cast<const std::uint8_t*>(data), size, parsed);
    mStateVersion.store(parsed.version);
    // A section that is not present leaves its part of the engine as it was.
    if (parsed.sections[0].present)
        ReadMultiSection(parsed.sections[0]);
    if (parsed.sections[1].present)
        ReadProgramSection(parsed.sections[1], 2);
    if (parsed.sections[2].present)
        ReadProgramSection(parsed.sections[2], 1);
    return StateResult::Complete;
}

StateResult HalcyonAudioFilter::SetStateDeferred(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || !mKernel)
        return StateResult::Refused;
    const auto self = std::this_thread::get_id();
    std::thread::id none{};
    // The first thread to call while none is set becomes the message thread and loads at once.
    // Other threads only check and queue, so for them Complete means accepted, not yet loaded.
    mMessageThread.compare_exchange_strong(none, self);
    if (mMessageThread.load() == self) {
        {
            // A blob still waiting is older than this one.
            std::lock_guard<std::mutex> lock(mPendingLock);
            // Otherwise the loader would apply the older blob after this one.
            mPendingBlob.clear();
            mPending = false;
        }
        std::lock_guard<std::mutex> lock(mStateLock);
        return LoadState(data, size);
    }
    // Check the blob here so a bad one is refused before anything is queued.
    StateResult check = StateResult::Refused;
    {
        const EditScope edit(*this, true);
        check = CheckState(data, size);
    }
    if (check != StateResult::Complete)
        return check;
    {
        std::lock_guard<std::mutex> lock(mPendingLock);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // There is one waiting place, so a newer blob replaces one that has not started. The bytes
        // are copied because the caller's memory need not outlast this call.
        mPendingBlob.assign(bytes, bytes + size);
        mPending = true;
        // The loader thread is started by the first queued blob and not once the engine is
        // shutting down.
        if (!mLoader.joinable() && !mStopLoader)
            mLoader = std::thread([this] { LoaderLoop(); });
    }
    mPendingChanged.notify_all();
    return StateResult::Complete;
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
        // Set before the lock is released, so a waiter cannot find the blob neither pending nor
        // being loaded.
        mLoaderBusy = true;
        lock.unlock();
        {
            // The pending lock is free during the load, so a new blob can be queued meanwhile and
            // is picked up on the next round.
            std::lock_guard<std::mutex> state(mStateLock);
            if (!blob.empty() && mParameters && LoadState(blob.data(), blob.size()) != StateResult::Complete)
                Log("Engine state refused on loading: nothing changed", 2);
        }
        // Counts finished attempts, refused ones included.
        mDeferredLoads.fetch_add(1);
        lock.lock();
        mLoaderBusy = false;
        // Wakes threads in WaitForDeferredLoads, which share this condition with the loader.
        mPendingChanged.notify_all();
    }
}

void HalcyonAudioFilter::PauseDeferredLoads(bool paused) {
    {
        std::lock_guard<std::mutex> lock(mPendingLock);
        // Holds back the next load only; one already running goes on to its end. Waiting threads
        // are woken as well, because a pause ends their wait.
        mPaused = paused;
    }
    mPendingChanged.notify_all();
}

void HalcyonAudioFilter::WaitForDeferredLoads() {
    std::unique_lock<std::mutex> lock(mPendingLock);
    // Also returns on a pause or a stop, so a return alone does not prove that the queued state
    // was loaded.
    mPendingChanged.wait(lock, [this] { return mStopLoader || mPaused || (!mPending && !mLoaderBusy); });
}

} // namespace Velmora::Processor
