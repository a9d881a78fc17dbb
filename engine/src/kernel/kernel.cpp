#include "kernel.h"

#include "denormalguard.h"
#include "dspfunctions.h"
#include "moduletypes.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace halcyonx {

namespace {

constexpr float kVoiceSpread[kNumVoices] = {
    -0.0467f, 0.1814f, -0.1471f, 0.5458f, -0.0341f, 0.0285f, 0.2667f, 0.0148f, -0.0239f, -0.2081f, 0.0736f,
    -0.334f,  0.1786f, 0.4059f,  -0.1729f, 0.2145f, 0.3135f, -0.3984f, -0.3602f, 0.1428f, -0.1f,    0.1725f,
    0.2039f,  0.178f,  0.3226f,  0.1672f,  0.2977f, -0.3006f, -0.0049f, -0.0392f, -0.401f, 0.0643f};

constexpr float kSlotSpread[kNumSlots] = {
    0.0028f,  0.2095f,  -0.0711f, -0.1954f, -0.3103f, -0.3066f, 0.1822f,  -0.1972f, 0.0417f,  -0.3491f, 0.1979f,
    -0.1216f, 0.36f,    0.3537f,  0.0936f,  -0.0034f, 0.3998f,  0.3216f,  0.1449f,  0.318f,   0.1602f,  -0.158f,
    -0.2103f, -0.1588f, 0.0341f,  0.2271f,  -0.1907f, 0.3385f,  0.0681f,  -0.1296f, 0.2027f,  0.0466f,  -0.0551f,
    0.1946f,  0.1213f,  0.2948f,  0.4568f,  0.0226f,  0.3801f,  -0.327f,  0.4797f};

constexpr int kPoolCapacity[kNumPoolClasses] = {64, 170, 170, 170, 170, 68, 5};

constexpr float kOutputGain = 2.818383f;   // +9 dB

// Initial-exec: the audio thread reads it, and a dlopen'ed module's dynamic TLS block would be
// allocated on a thread's first access.
__attribute__((tls_model("initial-exec"))) thread_local const KernelMessenger* tLoaderMessenger = nullptr;

std::int32_t TagOf(std::uint16_t low, std::uint16_t high) {
    const std::int32_t lo = static_cast<std::int16_t>(low);
    const std::int32_t hi = static_cast<std::int16_t>(high);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hi) << 16) | lo;
}

void WriteU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Words a message needs, and how far the run advances past it; 0 for an unknown opcode.
struct MessageLength {
    int needed;
    int advance;
};

MessageLength LengthOf(const std::uint16_t* w, int available) {
    switch (w[0] & 0xFF) {
    case kOpSetParameter: return {6, 6};
    case kOpConnectionAmount: case kOpConnectionShape: return {3, 4};
    case kOpAddConnection: case kOpReplaceConnection: return {10, 10};
    case kOpRemoveConnection: case kOpMidi: case kOpSequencerNoteOn: case kOpSequencerNoteOff:
    case kOpPitchBend: case kOpKeyPressure: case kOpChannelPressure: case kOpHoldMode:
        return {2, 2};
    case kOpProgramOff: case kOpProgramOn: case kOpNoEffect24: case kOpNoEffect25: case kOpResetProgram:
    case kOpStartPrograms:
        return {1, 1};
    case kOpProductHook: return {4, 4};
    case kOpModuleData: {
        if (available < 3)
            return {3, 3};
        int length = w[2] >> 8;
        const int slot = FindModuleSlot(w[1] & 0xFF, w[1] >> 8, w[2] & 0xFF);
        if (slot == 24)
            length += 256;
        length = std::max(length, 4);
        return {length, (length + 1) & ~1};
    }
    default: return {0, 0};
    }
}

// Null pointers in sixteen-byte stores, unrolled so that they stay stores (a string
// store is slow to start for this size).
template <int N> inline void ClearPointers(float* (&list)[N]) {
    static_assert(N % 2 == 0);
    const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 32
    for (int i = 0; i < N; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list + i), zero);
}

// A block of one value in sixteen-byte stores.
inline void FillBlock(float* out, float value) {
    const __m128 v = _mm_set1_ps(value);
#pragma GCC unroll 8
    for (int i = 0; i < kBlockSamples; i += 4)
        _mm_storeu_ps(out + i, v);
}

// Two blocks of one value each, in 32-byte stores.
__attribute__((target("avx"))) void FillBlocksAvx(float* a, float va, float* b, float vb) {
    const __m256 x = _mm256_set1_ps(va);
    const __m256 y = _mm256_set1_ps(vb);
#pragma GCC unroll 4
    for (int i = 0; i < kBlockSamples; i += 8) {
        _mm256_storeu_ps(a + i, x);
        _mm256_storeu_ps(b + i, y);
    }
}

// The blocks of the buses whose bits are set zeroed, in 32-byte stores.
__attribute__((target("avx"))) void ClearBusesAvx(float* const* buses, std::uint32_t present) {
    const __m256 z = _mm256_setzero_ps();
    for (; present != 0; present &= present - 1) {
        float* p = buses[__builtin_ctz(present)];
        _mm256_storeu_ps(p, z);
        _mm256_storeu_ps(p + 8, z);
        _mm256_storeu_ps(p + 16, z);
        _mm256_storeu_ps(p + 24, z);
    }
}

} // namespace

// --- KernelMessenger -----------------------------------------------------------

void KernelMessenger::PostMessage(const KernelMessage& message) {
    MessageInbox& inbox = tLoaderMessenger == this ? mLoaderInbox : mHostInbox;
    const std::uint64_t sequence = mNextSequence.fetch_add(1, std::memory_order_relaxed);
    if (!OnRenderingThread()) {
        inbox.Post(message, sequence, true);
        return;
    }
    // Everything pending is older than this message: run it (in order) until there is room.
    while (!inbox.Post(message, sequence, false))
        RunPendingMessages();
}

bool KernelMessenger::TakeNextMessage(KernelMessage& out) {
    std::uint64_t host = 0;
    std::uint64_t loader = 0;
    const bool hasHost = mHostInbox.PeekSequence(host);
    const bool hasLoader = mLoaderInbox.PeekSequence(loader);
    if (hasHost && (!hasLoader || host < loader))
        return mHostInbox.Take(out);
    if (hasLoader)
        return mLoaderInbox.Take(out);
    return false;
}

void KernelMessenger::MarkRenderingThread() {
    const std::thread::id self = std::this_thread::get_id();
    if (mRenderingThread.load(std::memory_order_relaxed) != self)
        mRenderingThread.store(self, std::memory_order_relaxed);
}

bool KernelMessenger::MayTouchKernelHere() const {
    const std::thread::id renderer = mRenderingThread.load(std::memory_order_relaxed);
    return renderer == std::thread::id{} || renderer == std::this_thread::get_id();
}

bool KernelMessenger::OnRenderingThread() const {
    return mRenderingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

KernelMessenger::LoaderScope::LoaderScope(KernelMessenger& messenger) : mPrevious(tLoaderMessenger) {
    tLoaderMessenger = &messenger;
}

KernelMessenger::LoaderScope::~LoaderScope() { tLoaderMessenger = mPrevious; }

// --- KernelBase ----------------------------------------------------------------

KernelBase::KernelBase() : mContext(std::make_unique<KernelContext>()) {
    KernelContext& c = *mContext;
    c.kernel = this;
    c.bufferPool.Reset();
    std::copy(std::begin(kVoiceSpread), std::end(kVoiceSpread), c.voiceSpread);
    std::copy(std::begin(kSlotSpread), std::end(kSlotSpread), c.slotSpread);
    c.blockTicks = mClock.Now();
    for (int k = 0; k < kNumPoolClasses; ++k) {
        mPools[k] = std::make_unique<ModulePool>(LargestRecordOfClass(k), kPoolCapacity[k]);
        c.pools[k] = mPools[k].get();
    }
}

std::uint8_t* KernelBase::AllocateModuleReply(int program, int group, int type, int instance, int moduleByte,
                                              int payloadSize) {
    if (payloadSize < 0 || payloadSize > 0xFFFF)
        return nullptr;
    std::uint8_t* r = AllocateReply(payloadSize + 8);
    if (r == nullptr)
        return nullptr;
    r[0] = kReplyModuleData;
    r[1] = static_cast<std::uint8_t>(program);
    r[2] = static_cast<std::uint8_t>(group);
    r[3] = static_cast<std::uint8_t>(type);
    r[4] = static_cast<std::uint8_t>(instance);
    r[5] = static_cast<std::uint8_t>(moduleByte);
    WriteU16(r + 6, static_cast<std::uint16_t>(payloadSize));
    return r + 8;
}

int KernelBase::Init() {
    mContext->blockTicks = mClock.Now();
    CreateGlobalModules();
    CreatePrograms();
    for (int p = 0; p < kNumPrograms; ++p) {
        Program* prog = mPrograms[p].get();
        if (prog == nullptr)
            continue;
        prog->context = mContext.get();
        prog->pools = mContext->pools;
        prog->voices = mVoices;
        prog->index = p;
        AssignBlock& a = prog->Assign();
        a.lowKey = 0;
        a.highKey = 127;
        a.voiceCount = 32;
    }
    for (int i = 0; i < kNumVoices; ++i) {
        Voice& v = mVoices[i];
        v.context = mContext.get();
        v.pools = mContext->pools;
        v.program = nullptr;
        v.voiceState = static_cast<std::uint32_t>(i) | (static_cast<std::uint32_t>(kNoOwner) << 17);
        v.key = 0;
    }
    mContext->soundingVoices = 0;
    return 0;
}

// --- SoftwareKernel: messages ---------------------------------------------------

SoftwareKernel::SoftwareKernel() : mScaleWithAvx(ProcessorHasAvx()) {
    mArpeggiator.Reset();
    mArpeggiator.playMode = &mPlayMode;
    mArpeggiator.context = mContext.get();
    mSequencerChannel = 1;
}

void SoftwareKernel::DrainMessages(int maximum) {
    KernelMessage message;
    for (int n = 0; n < maximum; ++n) {
        if (!TakeNextMessage(message))
            return;
        ExecuteMessage(message.words, message.wordCount);
    }
}

bool SoftwareKernel::PartActive(int part) const {
    // The part table decides once it has been loaded; until then the two parts of the multi.
    if (mPartTableLoaded && mPartTable != nullptr)
        return part >= 0 && part < kNumPrograms && (mPartTable->parts[part].packed & 1u) != 0;
    return part == 0 || part == 1;
}

void SoftwareKernel::PartNoteOff(Program& program, int key) {
    if (program.Assign().voiceCount == 1)
        program.NoteOffMono(key);
    else
        program.NoteOffPoly(key);
}

void SoftwareKernel::ApplyMidiToPart(int part, int status, int key, int velocity, bool feedArpeggiator) {
    Program* prog = GetProgram(part);
    if (prog == nullptr)
        return;
    const int type = status >> 4;
    if (type == 0xB && key == 123) {
        for (int i = 0; i < kNumVoices; ++i)
            if (mVoices[i].Owner() == part && mVoices[i].State() != kVoiceFree)
                prog->FreeVoice(mVoices[i]);
        prog->heldNotes.Reset();
        prog->releasedNotes.Reset();
        mArpeggiator.heldCount = 0;
    }
    // With the part's arpeggiator on, played keys only feed it; the notes it
    // steps (feedArpeggiator false) play.
    const bool arpOn = feedArpeggiator && part < 2 && mPlayMode.partSwitch[part] != 0;
    if (!arpOn) {
        if (type == 9 && velocity != 0) {
            prog->NoteOn(key, velocity);
        } else if (type == 8 || (type == 9 && velocity == 0)) {
            if (prog->heldNotes.Contains(key))
                PartNoteOff(*prog, key);
        }
    }
    if (feedArpeggiator && (type == 8 || (type == 9 && prog->KeyInRange(key))))
        mArpeggiator.NoteInput(part, type, key, velocity);
}

int SoftwareKernel::ExecuteMessage(const std::uint16_t* words, int wordCount) {
    Settle();   // the message acts on the modules as the skipped blocks left them
    ++mContext->messagesRun;
    int result = 0;
    int pos = 0;
    while (pos < wordCount) {
        const std::uint16_t* w = words + pos;
        const MessageLength len = LengthOf(w, wordCount - pos);
        if (len.needed == 0)
            return -1;
        // A message cut short by the word count is not run.
        if (pos + len.needed > wordCount || pos + len.needed > KernelMessage::kMaxWords + 2)
            return -1;
        const int opcode = w[0] & 0xFF;
        const int target = w[0] >> 8;
        Program* prog = target >= 1 && target <= kNumPrograms ? GetProgram(target - 1) : nullptr;
        result = 0;
        switch (opcode) {
        case kOpSetParameter: {
            const int slot = FindModuleSlot(w[1] & 0xFF, w[1] >> 8, w[2] & 0xFF);
            const int parameter = w[2] >> 8;
            const auto value = static_cast<std::int16_t>(w[3]);
            float display = 0.0f;
            int unit = 0;
            bool reported = false;
            if (slot >= 0 && target == 0) {
                reported = SetGlobalModuleParameter(slot, parameter, value, &display, &unit);
            } else if (slot >= 0 && slot < kNumProgramSlots && prog != nullptr) {
                reported = SetModuleParameter(kModuleSlots[slot].type, value, parameter, &display, &unit,
                                              &prog->blocks[slot], mContext.get());
            }
            const std::int32_t tag = TagOf(w[4], w[5]);
            if (reported && tag >= 0) {
                if (std::uint8_t* r = AllocateReply(16)) {
                    const SlotInfo& s = kModuleSlots[slot];
                    r[0] = kReplyParameter;
                    r[1] = static_cast<std::uint8_t>(target);
                    r[2] = s.group;
                    r[3] = s.type;
                    r[4] = s.instance;
                    r[5] = static_cast<std::uint8_t>(parameter);
                    r[6] = static_cast<std::uint8_t>(unit);
                    r[7] = 0;
                    WriteU16(r + 8, w[4]);
                    WriteU16(r + 10, w[5]);
                    std::memcpy(r + 12, &display, 4);
                }
            }
            break;
        }
        case kOpConnectionAmount:
            if (prog != nullptr && (w[1] >> 8) < kMaxConnections)
                prog->connections.SetAmountAt(w[1] >> 8, static_cast<std::int16_t>(w[2]));
            break;
        case kOpConnectionShape:
            if (prog != nullptr && (w[1] >> 8) < kMaxConnections)
                prog->connections.SetShapeAt(w[1] >> 8, w[2]);
            break;
        case kOpAddConnection:
            if (prog != nullptr) {
                ConnectionRecord rec;
                result = DecodeConnection(w, 2, rec) ? prog->AddConnectionAt(w[1] >> 8, rec) : -1;
            }
            break;
        case kOpRemoveConnection:
            if (prog != nullptr)
                result = prog->RemoveConnectionAt(w[1] >> 8);
            break;
        case kOpReplaceConnection:
            if (prog != nullptr) {
                ConnectionRecord rec;
                const int index = w[1] >> 8;
                if (index < prog->connections.Count() && DecodeConnection(w, 2, rec))
                    prog->ReplaceConnectionAt(index, rec);
            }
            break;
        case kOpMidi: {
            const int status = target;
            const int part = status & 0x0F;
            if (part < kNumPrograms)
                ApplyMidiToPart(part, status & 0xF0, w[1] & 0xFF, w[1] >> 8, true);
            break;
        }
        case kOpProgramOff:
            if (prog != nullptr)
                prog->enabled = 0;
            break;
        case kOpProgramOn:
            // A program that stood silent while off starts fresh, as a layer switched on does.
            if (prog != nullptr) {
                if (prog->enabled == 0 && prog->built && prog->missedBlocks != 0)
                    prog->Rebuild();
                prog->enabled = 1;
            }
            break;
        case kOpModuleData: {
            const int slot = FindModuleSlot(w[1] & 0xFF, w[1] >> 8, w[2] & 0xFF);
            const int count = len.needed - 4;
            if (slot >= 0 && target == 0) {
                LoadGlobalModule(slot, count, w + 2);
            } else if (slot >= 0 && slot < kNumProgramSlots && prog != nullptr) {
                const SlotInfo& s = kModuleSlots[slot];
                ModuleParameterBlock& block = prog->blocks[slot];
                block.StampHead(s.type, s.instance, s.group, slot, prog->index + 1);
                LoadModuleParameters(s.type, w + 2, count, &block, mContext.get());
            }
            break;
        }
        case kOpNoEffect24:
        case kOpNoEffect25:
            break;
        case kOpSequencerNoteOn: {
            const int part = target >> 4;
            const int channel = target & 0x0F;
            if (part < kNumPrograms && channel == mSequencerChannel) {
                const int r = GetProgram(part)->NoteOn(w[1] & 0xFF, w[1] >> 8);
                result = r < 0 ? r : 1;
            }
            break;
        }
        case kOpSequencerNoteOff: {
            const int part = target >> 4;
            if (part < kNumPrograms) {
                Program* p = GetProgram(part);
                const int key = w[1] & 0xFF;
                if (p->heldNotes.Contains(key)) {
                    PartNoteOff(*p, key);
                    result = 1;
                }
            }
            break;
        }
        case kOpResetProgram:
            if (target == 0) {
                for (int p = 0; p < kNumPrograms; ++p)
                    if (Program* q = GetProgram(p)) {
                        q->enabled = 0;
                        q->Reset();
                    }
            } else if (prog != nullptr) {
                prog->enabled = 0;
                prog->Reset();
            }
            break;
        case kOpStartPrograms:
            StartPrograms(target);
            break;
        case kOpProductHook:
            if (prog != nullptr)
                prog->ProductHook4(static_cast<std::int16_t>(w[2]), static_cast<std::int16_t>(w[3]));
            break;
        case kOpPitchBend:
            if (prog != nullptr)
                prog->pitchBend = 6.1035156e-5f * static_cast<float>(w[1]) - 1.0f;
            break;
        case kOpHoldMode:
            // Hold mode of part `target`; 0 also releases the notes the hold queued.
            if (target < kNumPrograms)
                SetPartHold(target, w[1]);
            break;
        case kOpKeyPressure:
            if (target < kNumPrograms)
                GetProgram(target)->KeyPressure(w[1] & 0xFF, w[1] >> 8);
            break;
        case kOpChannelPressure:
            if (target < kNumPrograms)
                GetProgram(target)->channelPressure = 0.007874016f * static_cast<float>(w[1] >> 8);
            break;
        default:
            return -1;
        }
        pos += len.advance;
    }
    return result;
}

// --- SoftwareKernel: replies ------------------------------------------------------

std::uint8_t* SoftwareKernel::AllocateReply(int size) {
    if (size <= 0 || size >= kReplyBytes)
        return nullptr;
    const int freeStaging = kSizeRing - 1 - StagedReplies();
    if (freeStaging < 1)
        return nullptr;
    const int read = mReplyRead.load(std::memory_order_acquire);
    std::uint8_t* record = nullptr;
    if (mReplyWrite < read) {
        if (mReplyWrite + size >= read)
            return nullptr;
        record = mReplyData + mReplyWrite;
        mReplyWrite += size;
    } else if (mReplyWrite + size < kReplyBytes) {
        record = mReplyData + mReplyWrite;
        mReplyWrite += size;
    } else {
        if (size >= read || freeStaging < 2)
            return nullptr;
        mStaging[mStagingWrite] = -1;
        mStagingWrite = (mStagingWrite + 1) % kSizeRing;
        record = mReplyData;
        mReplyWrite = size;
    }
    mStaging[mStagingWrite] = size;
    mStagingWrite = (mStagingWrite + 1) % kSizeRing;
    return record;
}

void SoftwareKernel::PublishReplies() {
    int write = mPublishedWrite.load(std::memory_order_relaxed);
    const int read = mPublishedRead.load(std::memory_order_acquire);
    while (mStagingRead != mStagingWrite) {
        const int next = (write + 1) % kSizeRing;
        if (next == read)
            break;   // the rest waits for the next publication
        mPublished[write] = mStaging[mStagingRead];
        mStagingRead = (mStagingRead + 1) % kSizeRing;
        write = next;
    }
    mPublishedWrite.store(write, std::memory_order_release);
}

int SoftwareKernel::ConsumeReplies() {
    int dispatched = 0;
    int read = mPublishedRead.load(std::memory_order_relaxed);
    const int write = mPublishedWrite.load(std::memory_order_acquire);
    while (read != write) {
        const std::int32_t s = mPublished[read];
        if (s < 0) {
            mReplyRead.store(0, std::memory_order_release);
        } else {
            const int offset = mReplyRead.load(std::memory_order_relaxed);
            DispatchReply(mReplyData + offset, s);
            mReplyRead.store(offset + s, std::memory_order_release);
            ++dispatched;
        }
        read = (read + 1) % kSizeRing;
        mPublishedRead.store(read, std::memory_order_release);
    }
    return dispatched;
}

void SoftwareKernel::DispatchReply(const std::uint8_t* record, int size) {
    if (size < 1)
        return;
    switch (record[0]) {
    case kReplyArpeggiatorNote: {
        if (size < 4)
            return;
        const std::uint8_t bytes[2] = {record[2], static_cast<std::uint8_t>(record[1] & 0xF0)};
        for (SoftwareKernelListener* l : mListeners)
            l->OnModuleData(0, 40, 0, bytes, 2);
        break;
    }
    case kReplyParameter: {
        if (size < 16)
            return;
        const int slot = FindModuleSlot(record[2], record[3], record[4]);
        float value;
        std::memcpy(&value, record + 12, 4);
        const std::int32_t tag =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadU16(record + 8)) |
                                      (static_cast<std::uint32_t>(ReadU16(record + 10)) << 16));
        for (SoftwareKernelListener* l : mListeners)
            l->OnParameterDisplay(record[1], slot, record[5], record[6], value, tag);
        break;
    }
    case kReplyModuleData: {
        if (size < 8)
            return;
        const int slot = FindModuleSlot(record[2], record[3], record[4]);
        const int n = std::min<int>(ReadU16(record + 6), size - 8);
        for (SoftwareKernelListener* l : mListeners)
            l->OnModuleData(record[1], slot, record[5], record + 8, n);
        break;
    }
    default:
        // No I/O here (this may be the audio thread): counted for the processor to report.
        mUnknownReplyKind.store(record[0], std::memory_order_relaxed);
        mUnknownReplies.fetch_add(1, std::memory_order_release);
        break;
    }
}

// --- SoftwareKernel: MIDI ------------------------------------------------------------

void SoftwareKernel::ExecutePacked(std::uint32_t packed) {
    const std::uint16_t words[2] = {static_cast<std::uint16_t>(packed & 0xFFFF),
                                    static_cast<std::uint16_t>(packed >> 16)};
    ExecuteMessage(words, 2);
}

void SoftwareKernel::HandleNoteMessage(int status, int key, int velocity) {
    // Messages posted before the note (a program still being built after set-up or a state
    // load) take effect first: the note plays on the program they leave, not on one they
    // then tear down, and is not skipped while the program is half built.
    if (MayTouchKernelHere()) {
        KernelMessage pending;
        while (TakeNextMessage(pending))
            ExecuteMessage(pending.words, pending.wordCount);
    }
    for (int p = 0; p < kNumPrograms; ++p) {
        Program* prog = GetProgram(p);
        if (prog == nullptr || !prog->built || !prog->enabled)
            continue;
        const int partStatus = (status & 0xF0) | p;
        const std::uint32_t packed = static_cast<std::uint32_t>(kOpMidi | (partStatus << 8)) |
                                     (static_cast<std::uint32_t>((key & 0xFF) | ((velocity & 0xFF) << 8)) << 16);
        HoldState& hold = mHold[p];
        if ((status & 0xF0) == 0x90 && velocity > 0) {
            if (!prog->KeyInRange(key))
                continue;
            if (hold.read != hold.write && hold.mode == 2) {
                hold.write = (hold.write + kHoldRing - 1) % kHoldRing;
                ExecutePacked(hold.ring[hold.write]);
            }
            ExecutePacked(packed);
        } else if (hold.mode == 0) {
            ExecutePacked(packed);
        } else {
            if ((hold.write + 1) % kHoldRing == hold.read) {
                const std::uint32_t oldest = hold.ring[hold.read];
                hold.read = (hold.read + 1) % kHoldRing;
                ExecutePacked(oldest);
            }
            hold.ring[hold.write] = packed;
            hold.write = (hold.write + 1) % kHoldRing;
        }
    }
}

void SoftwareKernel::SetPartHold(int part, int mode) {
    HoldState& hold = mHold[part];
    hold.mode = mode;
    if (mode != 0)
        return;
    while (hold.read != hold.write) {
        const std::uint32_t queued = hold.ring[hold.read];
        hold.read = (hold.read + 1) % kHoldRing;
        ExecutePacked(queued);
    }
}

void SoftwareKernel::HandleAftertouch(int status, int data1, int data2) {
    const int type = status & 0xF0;
    if (type != 0xA0 && type != 0xD0)
        return;
    for (int p = 0; p < kNumPrograms; ++p) {
        Program* prog = GetProgram(p);
        if (prog == nullptr || !prog->built || !prog->enabled || prog->channel != (status & 0x0F))
            continue;
        std::uint16_t words[2];
        if (type == 0xD0) {
            words[0] = static_cast<std::uint16_t>(kOpChannelPressure | (p << 8));
            words[1] = static_cast<std::uint16_t>((data1 & 0xFF) << 8);
        } else {
            words[0] = static_cast<std::uint16_t>(kOpKeyPressure | (p << 8));
            words[1] = static_cast<std::uint16_t>((data1 & 0xFF) | ((data2 & 0xFF) << 8));
        }
        ExecuteMessage(words, 2);
    }
}

void SoftwareKernel::AllNotesOff() {
    for (int p = 0; p < kNumPrograms; ++p) {
        const std::uint16_t words[2] = {static_cast<std::uint16_t>(kOpMidi | ((0xB0 + p) << 8)), 123};
        ExecuteMessage(words, 2);
    }
}

void SoftwareKernel::StartPrograms(int target) {
    auto* self = static_cast<HalcyonXKernel*>(this);
    ModuleRecord* const externals[2] = {self->GlobalRecord(32), nullptr};
    auto start = [&](int p) {
        if (Program* prog = GetProgram(p)) {
            prog->Build(externals);
            prog->enabled = 1;
        }
    };
    if (target >= 1 && target <= kNumPrograms) {
        start(target - 1);
    } else if (target == 0) {
        for (int p = 0; p < kNumPrograms; ++p)
            if (PartActive(p))
                start(p);
    }
    mArpeggiator.Reset();
    mArpeggiator.playMode = &mPlayMode;
    mArpeggiator.context = mContext.get();
}

// --- SoftwareKernel: rendering -----------------------------------------------------

void SoftwareKernel::SetSampleRate(double sr) {
    if (!(sr > 0.0))
        return;
    Settle();
    KernelContext& c = *mContext;
    c.sampleRate = static_cast<float>(sr);
    c.invSampleRate = static_cast<float>(1.0 / sr);
    c.twiceSampleRate = static_cast<float>(2.0 * sr);
    c.invTwiceSampleRate = static_cast<float>(1.0 / (2.0 * sr));
    c.samplesPerMs = static_cast<float>(sr * 0.001);
    c.msPerSample = static_cast<float>(1000.0 / sr);
    c.blockDuration = static_cast<float>(32.0 / sr);
    c.blockLength = 32.0f;
    c.invBlockLength = 1.0f / 32.0f;
    PrepareModuleTypesForRate(c.sampleRate);
}

void SoftwareKernel::Process(const float* const* /*inputs*/, int /*inputCount*/, int outputCount,
                             float* const* outputs, int sampleCount) {
    const DenormalGuard denormals;   // decaying voices must not fall into slow denormal arithmetic
    // 1-2. Stamp the clock (the outputs are written at the end).
    mContext->blockTicks = mClock.Now();

    // 3-4. Messages, then the hook.
    MarkRenderingThread();
    if (!mHoldMessages && HasPendingMessages())
        DrainMessages(256);
    PreRenderHook();

    if (mQuiet) {
        if (StaysQuiet(sampleCount)) {
            QuietBlock(outputCount, outputs, sampleCount);
            return;
        }
        Settle();
    }
    RenderBlock(outputCount, outputs, sampleCount);
}

void SoftwareKernel::RenderBlock(int outputCount, float* const* outputs, int sampleCount) {
    KernelContext& c = *mContext;

    // 5. Arpeggiator clock.
    std::uint32_t offMessage = 0;
    std::uint32_t onMessage = 0;
    {
        for (int p = 0; p < 2; ++p) {
            const int now = mPlayMode.partSwitch[p];
            if (now != mPreviousArpSwitch[p]) {
                mArpTransition[p] = now != 0 ? 1 : 2;
                mPreviousArpSwitch[p] = now;
            }
        }
        mArpeggiator.sampleAccumulator += 32;
        auto pack = [](int status, int key, int velocity) {
            return static_cast<std::uint32_t>(kOpMidi | (status << 8)) |
                   (static_cast<std::uint32_t>((key & 0xFF) | ((velocity & 0xFF) << 8)) << 16);
        };
        if (mArpeggiator.IsRunning()) {
            std::int64_t period;
            if (mPlayMode.syncSwitch != 0) {
                const float r = mPlayMode.syncDivision;
                const float d = r >= 0.0f ? r * c.tempo / 60.0f : (0.016666668f / -r) * c.tempo;
                const float samples = 1.0f / (d / c.sampleRate);
                period = std::isfinite(samples) && samples > 0.0f ? static_cast<std::int64_t>(samples) : 0;
            } else {
                const float samples = c.sampleRate * 60.0f / mPlayMode.freeRate;
                period = std::isfinite(samples) && samples > 0.0f ? static_cast<std::int64_t>(samples) : 0;
            }
            if (mArpeggiator.heldCount == 0 && mArpeggiator.lastNote >= 0) {
                offMessage = pack(0x90, mArpeggiator.lastNote, 0);
                mArpeggiator.lastNote = -1;
            } else if (period > 0 && mArpeggiator.sampleAccumulator >= period && mArpeggiator.heldCount > 0) {
                mArpeggiator.sampleAccumulator -= period;
                if (mArpeggiator.lastNote >= 0)
                    offMessage = pack(0x80, mArpeggiator.lastNote, 0);
                int key = 0;
                int velocity = 0;
                if (mArpeggiator.Step(key, velocity)) {
                    onMessage = pack(0x90, key, velocity);
                    mArpeggiator.lastNote = key;
                }
            }
        }
    }

    // 6. Arpeggiator transitions and notes per part (nothing to do without either).
    int transitions = 0;
    for (int p = 0; p < kNumPrograms; ++p)
        transitions |= mArpTransition[p];
    for (int p = 0; p < kNumPrograms && (transitions | offMessage | onMessage) != 0; ++p) {
        Program* prog = GetProgram(p);
        if (prog == nullptr)
            continue;
        if (mArpTransition[p] != 0) {
            const int transition = mArpTransition[p];
            mArpTransition[p] = 0;
            for (int k = 0; k < mArpeggiator.heldCount && k < 32; ++k) {
                const int key = mArpeggiator.heldKeys[k];
                if (prog->heldNotes.Contains(key))
                    PartNoteOff(*prog, key);
                if (transition == 2)
                    prog->NoteOn(key, 85);
            }
        } else if (prog->built && prog->enabled && p < 2 && mPlayMode.partSwitch[p] != 0) {
            for (std::uint32_t m : {offMessage, onMessage}) {
                if (m == 0)
                    continue;
                if (std::uint8_t* r = AllocateReply(4)) {
                    r[0] = kReplyArpeggiatorNote;
                    r[1] = static_cast<std::uint8_t>((m >> 8) & 0xFF);
                    r[2] = static_cast<std::uint8_t>((m >> 16) & 0xFF);
                    r[3] = static_cast<std::uint8_t>(m >> 24);
                }
                const int status = static_cast<int>((m >> 8) & 0xF0);
                ApplyMidiToPart(p, status, static_cast<int>((m >> 16) & 0xFF), static_cast<int>(m >> 24), false);
            }
        }
    }

    // The voices that render this block (program modules change no voice state).
    Voice* renderList[kNumVoices];
    int renderCount = 0;
    std::uint32_t sounding = 0;   // bit per owning program
    static_assert(kNumPrograms <= 32);
    // In voice order, from the bits of the playing and releasing voices.
    for (std::uint32_t bits = c.soundingVoices; bits != 0; bits &= bits - 1) {
        Voice& v = mVoices[__builtin_ctz(bits)];
        renderList[renderCount++] = &v;
        sounding |= 1u << v.Owner();
    }

    // 7. Program modules of phase 0. A program switched off renders nothing once its
    // voices have ended (it starts fresh when switched on again).
    bool renders[kNumPrograms] = {};
    std::uint32_t rendering = 0;   // the same, bit per program
    std::uint32_t builtPrograms = 0;
    for (int p = 0; p < kNumPrograms; ++p) {
        Program* prog = GetProgram(p);
        if (prog == nullptr || !prog->built)
            continue;
        builtPrograms |= 1u << p;
        renders[p] = prog->enabled != 0 || ((sounding >> p) & 1u) != 0;
        if (!renders[p])
            prog->missedBlocks = 1;
        rendering |= static_cast<std::uint32_t>(renders[p]) << p;
    }
    for (std::uint32_t bits = rendering; bits != 0; bits &= bits - 1) {
        const int p = __builtin_ctz(bits);
        GetProgram(p)->RenderModules(0, ((sounding >> p) & 1u) != 0);
    }

    // 8-9. Voices into the program buses.
    float* buses[kNumPrograms * kNumBusesPerProgram];
    ClearPointers(buses);
    const std::uint32_t busMask = GetProgramOutputs(buses);
    // Buses cleared in an earlier block that no voice has written since still hold +0.
    const bool busesClear = c.idleShortcuts && mBusesClear && renderCount == 0 &&
                            std::equal(buses, buses + 16, mClearedBuses);
    if (!busesClear) {
        std::uint32_t present = busMask;
        if (sampleCount != kBlockSamples) {
            for (; present != 0; present &= present - 1) {
                float* bus = buses[__builtin_ctz(present)];
                std::fill(bus, bus + sampleCount, 0.0f);
            }
        } else if (mScaleWithAvx) {
            ClearBusesAvx(buses, present);
        } else {
            for (; present != 0; present &= present - 1)
                ClearBlock(buses[__builtin_ctz(present)]);
        }
    }
    // Only a block that leaves the buses clear has its list looked at again.
    mBusesClear = renderCount == 0 && sampleCount == kBlockSamples;
    if (mBusesClear)
        std::copy(buses, buses + 16, mClearedBuses);
    // Each program renders its own voices together (programs share no voice state
    // and write separate buses).
    for (std::uint32_t bits = sounding & builtPrograms; bits != 0; bits &= bits - 1) {
        const int p = __builtin_ctz(bits);
        if (sounding == (1u << p)) {
            // The only owner: the render list is its own.
            GetProgram(p)->RenderVoices(renderList, renderCount, &buses[p * kNumBusesPerProgram]);
            break;
        }
        Voice* own[kNumVoices];
        int n = 0;
        for (int i = 0; i < renderCount; ++i)
            if (renderList[i]->Owner() == p)
                own[n++] = renderList[i];
        GetProgram(p)->RenderVoices(own, n, &buses[p * kNumBusesPerProgram]);
    }

    // 10-11. Program modules of phase 1; the master.
    for (std::uint32_t bits = rendering; bits != 0; bits &= bits - 1)
        GetProgram(__builtin_ctz(bits))->RenderModules(1);
    c.zeroBusCount = 0;
    if (renderCount == 0 && sampleCount == kBlockSamples)
        for (std::uint32_t bits = busMask; bits != 0; bits &= bits - 1)
            c.zeroBuses[c.zeroBusCount++] = buses[__builtin_ctz(bits)];
    RenderMaster();
    c.zeroBusCount = 0;

    // 12. Output gain into the outputs (the master's buffers keep their block), silence
    // in the others, test tone.
    if (outputCount == 2 && sampleCount == kBlockSamples && outputs[0] != nullptr && outputs[1] != nullptr &&
        mMasterOutputs[0] != nullptr && mMasterOutputs[1] != nullptr) {
        ScaleBlock(outputs[0], mMasterOutputs[0]);
        ScaleBlock(outputs[1], mMasterOutputs[1]);
    } else {
        WriteOutputs(outputCount, outputs, sampleCount);
    }
    if (TestToneOn())
        mTestTone.Add(outputCount > 0 ? outputs[0] : nullptr, outputCount > 1 ? outputs[1] : nullptr, sampleCount,
                      static_cast<double>(c.invSampleRate));

    // 13-14. Free finished voices; publish the block's replies.
    // Only rendering finishes a voice, so the finished ones are in the render list
    // (in voice order, as the voices themselves).
    for (int i = 0; i < renderCount; ++i)
        if (Voice& v = *renderList[i]; v.State() == kVoiceFinished)
            if (Program* owner = GetProgram(v.Owner()))
                owner->FreeVoice(v);
    if (renderCount == 0 && sampleCount == kBlockSamples)
        EnterQuiet(renders, buses);
    if (mStagingRead != mStagingWrite)
        PublishReplies();
}

namespace {

// A whole block: a fixed count the compiler turns into a few vector multiplies
// (the same products at either width).
inline __attribute__((always_inline)) void ScaleLoop(float* __restrict out, const float* __restrict in) {
    for (int i = 0; i < kBlockSamples; ++i)
        out[i] = in[i] * kOutputGain;
}
__attribute__((target("avx"))) void ScaleBlockAvx(float* __restrict out, const float* __restrict in) {
    ScaleLoop(out, in);
}

} // namespace

void SoftwareKernel::ScaleBlock(float* __restrict out, const float* __restrict in) const {
    if (mScaleWithAvx)
        ScaleBlockAvx(out, in);
    else
        ScaleLoop(out, in);
}

void SoftwareKernel::WriteOutputs(int outputCount, float* const* outputs, int sampleCount) {
    for (int k = 0; k < outputCount; ++k) {
        if (outputs[k] == nullptr)
            continue;
        if (const float* m = k < 2 ? mMasterOutputs[k] : nullptr; m != nullptr && sampleCount == kBlockSamples)
            ScaleBlock(outputs[k], m);
        else if (m != nullptr)
            for (int i = 0; i < sampleCount; ++i)
                outputs[k][i] = m[i] * kOutputGain;
        else
            std::fill(outputs[k], outputs[k] + sampleCount, 0.0f);
    }
}

// --- SoftwareKernel: quiet blocks --------------------------------------------------
//
// With no voice, no message and no arpeggio, a program's modules (rendering without
// voices) are LFOs, Nebulos and noise that only move clocks on, and modules whose
// render leaves everything as it stands. A block of them can then be skipped: the
// master still renders (its inputs are the same +0 buses), the program only counts
// the block. A modulator read only by LFO delays renders its indicator, display and
// sample-and-hold blocks on the way (the delays take its values in the block after);
// such a block of any other modulator ends the stretch. Any message, a change of
// tempo, rate or wiring, or Settle makes the counted blocks up at once, exactly.

void SoftwareKernel::EnterQuiet(const bool* renders, float* const* buses) {
    const KernelContext& c = *mContext;
    if (!c.idleShortcuts || !c.skipQuietBlocks || c.soundingVoices != 0 || TestToneOn() || mArpeggiator.IsRunning() ||
        !GlobalModulesSettled())
        return;
    int quiet = kQuietForever;
    std::uint32_t programs = 0;
    for (int p = 0; p < kNumPrograms && quiet > 0; ++p) {
        if (!renders[p])
            continue;
        quiet = std::min(quiet, GetProgram(p)->QuietBlocks());
        programs |= 1u << p;
    }
    if (quiet <= 0)
        return;
    mQuiet = true;
    mMasterStands = false;
    mQuietFill = false;
    mQuietLeft = quiet;
    mQuietPrograms = programs;
    mQuietMessages = c.messagesRun;
    std::memcpy(&mQuietTempoBits, &c.tempo, sizeof mQuietTempoBits);
    mQuietSampleRate = c.sampleRate;
    // The master's zero buses of this block stay in the context for the quiet ones.
    mQuietZeroCount = 0;
    for (int k = 0; k < 16; ++k)
        if (buses[k] != nullptr)
            ++mQuietZeroCount;
}

inline __attribute__((always_inline)) bool SoftwareKernel::StaysQuiet(int sampleCount) const {
    const KernelContext& c = *mContext;
    std::uint32_t tempoBits;
    std::memcpy(&tempoBits, &c.tempo, sizeof tempoBits);
    if (mQuietLeft <= 0 || sampleCount != kBlockSamples || c.messagesRun != mQuietMessages ||
        c.soundingVoices != 0 || !c.idleShortcuts || !c.skipQuietBlocks || tempoBits != mQuietTempoBits ||
        !(c.sampleRate == mQuietSampleRate) || TestToneOn())
        return false;
    for (int p = 0; p < 2; ++p)
        if (mPlayMode.partSwitch[p] != mPreviousArpSwitch[p])
            return false;
    // The stretch began with every program's plans known, and the message count and the
    // idle shortcuts checked above are as they were then.
    for (std::uint32_t bits = mQuietPrograms; bits != 0; bits &= bits - 1)
        if (!mPrograms[__builtin_ctz(bits)]->RenderPlansStand())
            return false;
    return true;
}

inline __attribute__((always_inline)) void SoftwareKernel::QuietBlock(int outputCount, float* const* outputs, int sampleCount) {
    KernelContext& c = *mContext;
    --mQuietLeft;
    for (std::uint32_t bits = mQuietPrograms; bits != 0; bits &= bits - 1)
        mPrograms[__builtin_ctz(bits)]->OweBlock();
    mArpeggiator.sampleAccumulator += 32;
    // Once the master's silent chain stands, its render would leave it as it is: the
    // stretch keeps its buffers (a message, a voice or any change of state ends it).
    if (!mMasterStands) {
        c.zeroBusCount = mQuietZeroCount;
        RenderMaster();
        mMasterStands = MasterStands();
        c.zeroBusCount = 0;
        mQuietFill = mMasterStands && UniformMasterOutputs();
    }
    if (outputCount == 2 && outputs[0] != nullptr && outputs[1] != nullptr) {
        if (mQuietFill && mScaleWithAvx) {
            FillBlocksAvx(outputs[0], mQuietValue[0], outputs[1], mQuietValue[1]);
        } else if (mQuietFill) {
            FillBlock(outputs[0], mQuietValue[0]);
            FillBlock(outputs[1], mQuietValue[1]);
        } else if (mMasterOutputs[0] != nullptr && mMasterOutputs[1] != nullptr) {
            ScaleBlock(outputs[0], mMasterOutputs[0]);
            ScaleBlock(outputs[1], mMasterOutputs[1]);
        } else {
            WriteOutputs(outputCount, outputs, sampleCount);
        }
    } else {
        WriteOutputs(outputCount, outputs, sampleCount);
    }
    if (mStagingRead != mStagingWrite)
        PublishReplies();
}

bool SoftwareKernel::UniformMasterOutputs() {
    for (int k = 0; k < 2; ++k) {
        const float* m = mMasterOutputs[k];
        if (m == nullptr)
            return false;
        for (int i = 1; i < kBlockSamples; ++i)
            if (std::memcmp(&m[i], &m[0], sizeof(float)) != 0)
                return false;
        // The product the scaling forms for every sample (the block's float mode holds).
        mQuietValue[k] = m[0] * kOutputGain;
    }
    return true;
}

void SoftwareKernel::Settle() {
    if (!mQuiet)
        return;
    mQuiet = false;
    mMasterStands = false;
    mQuietFill = false;
    for (std::uint32_t bits = mQuietPrograms; bits != 0; bits &= bits - 1)
        mPrograms[__builtin_ctz(bits)]->CatchUp();
    mQuietPrograms = 0;
}

} // namespace halcyonx
