/*
 * Connects the host's processor calls to mFilter and the kernel behind it. Parameter writes are
 * converted to engine values, recorded for the current block and passed on; a write that changes
 * others raises a pending flag, and GetOutputParameterChanges later hands the host one such group
 * or the watched values that changed. BeginParameterChanges has to open a block, because it
 * empties that record and claims the rendering thread. Rendering goes through a switch stage that
 * fades the output around a suspension or an all notes off. Pending work crosses between threads
 * in atomics.
 */
#include "halcyonxprocessor.h"

#include "engine/src/parameters/namelists.h"
#include "engine/src/parameters/parametermapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace Velmora::Processor {

namespace {

constexpr std::uint32_t kFirstKeyColourId = 986;
constexpr std::uint32_t kDataParameterId = 981;
constexpr std::uint32_t kUnusedParameterId = 967;

// The number of distinct values of a stepped parameter; 0 means not stepped. Id 928 has 98 of them
// because its engine values run from -1 to 96.
std::uint32_t StepCountOf(std::uint32_t id) {
    switch (id) {
    case 557: case 896: case 929: case 930: return 5;
    case 559: case 898: return 129;
    case 560: case 899: return 32;
    case 928: return 98;
    case 931: return 4;
    case 932: case 933: return 3;
    case 966: return 31;
    default: return 0;
    }
}

void CopyName(char (&dest)[256], const std::string& text) {
    std::snprintf(dest, sizeof dest, "%s", text.c_str());
}

// The Y points of the velocity and aftertouch curves: the caller sees 0..1, the engine -1..1.
bool IsCurvePoint(std::uint32_t id) {
    // The second set of curves lies 339 ids higher, so 574 pairs with 913.
    for (std::uint32_t base : {574u, 576u, 577u, 584u, 586u, 587u})
        if (id == base || id == base + 339)
            return true;
    return false;
}

constexpr std::uint32_t kSplitKeyId = 928;
constexpr std::uint32_t kFirstOutputId = 969;
// One key on the host's scale: -1 maps to 0 and 96 to 1, which makes 97 steps.
const float kSplitKeyStep = 1.0f / 97.0f;

// Index into the filter's output values (upper set 0-5, lower set 6-11) of output id 969-980.
int OutputIndex(int id) {
    static constexpr int kSetIndex[6] = {0, 1, 2, 3, 5, 4};   // X, Y, cos, sin, LFO, step
    // The ids alternate between the upper and the lower set. For 974 the base is 5, so the value
    // is kSetIndex[2] + 6 = 8.
    const int base = id - 969;
    return kSetIndex[base / 2] + 6 * (base % 2);
}

// An output value on its parameter's 0..1 scale: the Nebulo cosine and sine (ids 973-976, -1..1)
// as (v + 1) / 2, the others as they are.
float OutputParameterValue(const HalcyonAudioFilter& filter, int id) {
    const float v = filter.OutputValue(OutputIndex(id));
    return id >= 973 && id <= 976 ? (v + 1.0f) * 0.5f : v;
}

// Takes a flag another thread raises: a plain read first, so that a clear flag (nearly every
// block) costs no locked exchange.
bool Take(std::atomic<bool>& flag) {
    // The acquire pairs with the release store that raises the flag, so data written before the
    // flag is visible once this returns true.
    return flag.load(std::memory_order_relaxed) && flag.exchange(false, std::memory_order_acquire);
}

// Whether id is one of the values of stereo FX unit 0 or 1 that its type gives defaults to.
bool IsFxUnitValue(int id, int unit) {
    // The unit is told from the raw id, because the normalised id is the same for both units.
    const bool second = (id >= 200 && id <= 210) || (id >= 951 && id <= 965);
    const int base = ParameterIdRules::NormalisedFxUnitId(id);
    return (second ? 1 : 0) == unit && ((base >= 189 && base <= 199) || (base >= 937 && base <= 950));
}

// Whether id is one of the values of insert-effect line (program index x 2 + line) that the
// line's type gives defaults to.
bool IsEffectLineValue(int id, int group) {
    if (ParameterIdRules::ProgramIndexOfId(id) != group / 2)
        return false;
    const int base = ParameterIdRules::ProgramBaseId(id);
    if (group % 2 == 0)
        return (base >= 48 && base <= 69) || (base >= 250 && base <= 332);
    return (base >= 70 && base <= 91) || (base >= 334 && base <= 416);
}

// Whether id is one of the step-trigger buttons of program index q, which the sequencer's
// trigger mode resets.
bool IsSequencerStepValue(int id, int q) {
    const int base = ParameterIdRules::ProgramBaseId(id);
    return ParameterIdRules::ProgramIndexOfId(id) == q && base >= 460 && base <= 491;
}

// Whether id is the sequencer's trigger source of program index q, which the manual trigger
// button moves to the manual gate.
bool IsTriggerSource(int id, int q) { return id == ParameterIdRules::ProgramParameterId(556, q); }

// Whether id is one of the two programs' holds, which the hold pedal sets.
bool IsHoldValue(int id, int) { return id == 234 || id == 235; }

} // namespace

HalcyonXProcessor::HalcyonXProcessor() {
    // -1 marks an id without a recorded write; 0 would be a valid index into mBatch.
    std::fill(std::begin(mBatchEntry), std::end(mBatchEntry), std::int16_t{-1});
    mInfo = ProcessorInfo{};
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 0;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = 32;
    mInfo.mInterfaceVersion = 3;
    mHandler = nullptr;
    mTooltipRecord.mId = kDataParameterId;
    mTooltipRecord.mSize = sizeof mTooltip;
    mTooltipRecord.mData = mTooltip;
    mFilter.Initialise();
    // Ids are checked against this sum, while the colours are indexed by id - 986. The filter
    // therefore has to count exactly 986 parameters for the two ranges to meet.
    mParameterCount = static_cast<std::uint32_t>(mFilter.GetNumParameters()) + kNumKeyColours;
    mFilter.SetNotifier(this);
    // Connected after Initialise, so values written during it do not reach ValueWritten.
    mFilter.SetWriteSink(&HalcyonXProcessor::ValueWrittenToFilter, this);
}

HalcyonXProcessor::~HalcyonXProcessor() { mFilter.Release(); }

bool HalcyonXProcessor::Setup(const ProcessSetup* setup) {
    if (setup == nullptr)
        return false;
    mFilter.SetSampleRate(static_cast<double>(setup->mSampleRate));
    return true;
}

bool HalcyonXProcessor::Initialize(IProcessorHandler* handler, std::uint64_t, std::uint64_t) {
    // Stored before the log sink is connected, so a message the filter sends from then on finds
    // the handler. Log drops text while it is null.
    mHandler = handler;
    mFilter.SetLogSink(&HalcyonXProcessor::LogFromFilter, this);
    mInfo.mParameterNumber = GetParameterCount();
    return DoInitialize();
}

// Meant to be called twice: with *size 0 to learn the size, then with a buffer of exactly that
// size. The state is built anew on both calls, so it may have changed in between; a mismatch
// returns false with the current size, and the caller can try again.
bool HalcyonXProcessor::GetState(void* buffer, std::uint64_t* size) {
    ReportAudioThreadEvents();
    if (size == nullptr)
        return false;
    try {
        std::vector<std::uint8_t> state;
        mFilter.GetStateInformation(state);
        const std::uint64_t n = state.size();
        if (*size == 0) {
            *size = n;
            return true;
        }
        if (*size == n && buffer != nullptr) {
            std::memcpy(buffer, state.data(), n);
            return true;
        }
        *size = n;
        return false;
    } catch (...) {
        return false;
    }
}

bool HalcyonXProcessor::SetState(const void* data, std::uint64_t size) {
    ReportAudioThreadEvents();
    // The state's values supersede the writes made before it: a type written after the state
    // (a host resending its values) reapplies only what was written since.
    ClearBatch();
    try {
        const StateResult r = mFilter.SetStateDeferred(data, static_cast<std::size_t>(size));
        if (r == StateResult::Cut)
            Log("Engine state refused: cut short, nothing changed", 2);
        else if (r == StateResult::Refused)
            Log("Engine state refused: not a readable state, nothing changed", 2);
        return r == StateResult::Complete;
    } catch (...) {
        return false;
    }
}

// Does nothing without a handler, so it can be called before Initialize.
void HalcyonXProcessor::Log(const char* text, int severity) {
    if (mHandler != nullptr)
        mHandler->Log(text, severity);
}

// A plain function for the filter's callback; context is the this pointer given to SetLogSink.
void HalcyonXProcessor::LogFromFilter(void* context, const char* text, int severity) {
    static_cast<HalcyonXProcessor*>(context)->Log(text, severity);
}

void HalcyonXProcessor::ReportAudioThreadEvents() {
    const std::uint32_t unknown = mFilter.Kernel()->UnknownReplies();
    // One line covers all replies since the last report: if the count went from 3 to 5, it shows 5
    // and the kind of the latest one. Nothing is logged while the count stands still.
    if (unknown != mReportedUnknownReplies) {
        char line[96];
        std::snprintf(line, sizeof line, "Unknown kernel message : %d (%u so far)",
                      mFilter.Kernel()->LastUnknownReplyKind(), unknown);
        mReportedUnknownReplies = unknown;
        Log(line, 1);
    }
}

bool HalcyonXProcessor::GetParameter(std::uint32_t id, float* value) {
    if (value == nullptr || id >= mParameterCount)
        return false;
    // Tested before the filter is asked, since the colours live in this class.
    if (id >= kFirstKeyColourId) {
        *value = static_cast<float>(mKeyColours[id - kFirstKeyColourId].load(std::memory_order_relaxed));
        return true;
    }
    if (id >= kFirstOutputId && id < kFirstOutputId + HalcyonAudioFilter::kNumOutputValues) {
        // The live display values, as the change scan reports them.
        *value = OutputParameterValue(mFilter, static_cast<int>(id));
        return true;
    }
    const float v = mFilter.GetParameter(static_cast<int>(id));
    // Undoes the conversion in SetParameter. An engine value of -1 reads as 0 and 0 as 0.5; split
    // key 48 reads as 49/97, about 0.505.
    if (IsCurvePoint(id))
        *value = (v + 1.0f) * 0.5f;
    else if (id == kSplitKeyId)
        *value = static_cast<float>(ParameterMapper::Nearest(v) + 1) * kSplitKeyStep;
    else
        *value = v;
    return true;
}

bool HalcyonXProcessor::SetParameter(std::uint32_t id, float value) {
    // Infinities and NaN would reach the mappers' integer conversions.
    if (id >= mParameterCount || !std::isfinite(value))
        return false;
    if (id >= kFirstKeyColourId) {
        const double t = std::trunc(static_cast<double>(value));
        // Converting a float outside the integer's range is undefined, so such values become 0. Of
        // the rest the low byte is kept: 300.7 gives 300 and is stored as 44.
        const auto bits = t > -2147483648.0 && t < 2147483648.0 ? static_cast<std::int64_t>(t) : 0;
        mKeyColours[id - kFirstKeyColourId].store(static_cast<std::uint8_t>(bits & 0xFF), std::memory_order_relaxed);
        return true;
    }
    float e = value;
    // Doubles around the middle: 0.75 becomes 0.25 + 0.75 - 0.5 = 0.5, and 0 becomes -1.
    if (IsCurvePoint(id))
        e = (value - 0.5f) + value - 0.5f;
    else if (id == kSplitKeyId)
        e = static_cast<float>(ParameterMapper::Nearest(97.0 * static_cast<double>(value) - 1.0));
    // The converted value is recorded, not the host's, so that ReapplyBatchValues can hand it to
    // the filter without converting again.
    RecordHostWrite(static_cast<int>(id), e);
    mFilter.SetParameterFromHost(static_cast<int>(id), e);

    // A value that resets or reloads others (ValueWritten, the mappers' ApplyWrite) is followed
    // by the values written with it since the block began, whatever their order: they win over
    // what it loads. They were applied already, so where it loads nothing they change nothing.
    const int n = static_cast<int>(id);
    const int base = ParameterIdRules::ProgramBaseId(n);
    const int programIndex = ParameterIdRules::ProgramIndexOfId(n);
    // Matching on the base lets one case serve both programs; programIndex tells them apart.
    switch (base) {
    // A trigger source the host wrote in the same block wins over the one a button press forces.
    case 221:
        ReapplyBatchValues(&IsTriggerSource, programIndex);
        return true;
    case 249:
    case 333: {
        const int line = base == 249 ? 0 : 1;
        // The host's 0..1 covers types 0 to 5, so 0.6 is type 3. ReportEffectLine needs the type
        // to pick the option ids, hence it is stored before the pending flag is raised.
        mEffectLineType[programIndex][line].store(ParameterMapper::Nearest(5.0 * static_cast<double>(e)),
                                                  std::memory_order_relaxed);
        ReapplyBatchValues(&IsEffectLineValue, programIndex * 2 + line);
        // Raised after the reapplication, so that the report carries the final values and not the
        // defaults they replaced.
        mEffectLinePending[programIndex][line].store(true, std::memory_order_release);
        return true;
    }
    case 567:
        ReapplyBatchValues(&IsSequencerStepValue, programIndex);
        mSequencerPending[programIndex].store(true, std::memory_order_release);
        return true;
    default:
        break;
    }
    // From here the id is matched as it came, not reduced to a program base.
    switch (n) {
    case 935:
        ReapplyBatchValues(&IsHoldValue, 0);
        break;
    case 936:
    case 951: {
        const int unit = n == 936 ? 0 : 1;
        ReapplyBatchValues(&IsFxUnitValue, unit);
        mFxUnitPending[unit].store(true, std::memory_order_release);
        break;
    }
    case 982: {
        // An id past the filter's parameters leaves the tooltip as it was. A negative one goes on
        // and publishes an empty text.
        if (!(e < static_cast<float>(mFilter.GetNumParameters())))
            break;
        // The reply's text if there is one, else the mapper's value text.
        // (The mapper's text needs the edit: while another thread holds it the text stays empty.)
        char text[SharedText::kSize] = {};
        std::size_t length = 0;
        // Negatives are sorted out before the cast, which truncates towards zero: -0.5 would
        // otherwise select parameter 0.
        const int i = e >= 0.0f ? static_cast<int>(e) : -1;
        if (i >= 0 && i < mFilter.GetNumParameters()) {
            length = mFilter.ReadTextSlot(i, text, sizeof text);
            if (length == 0) {
                const VelmoraAudioFilter::EditScope edit(mFilter, false);
                if (edit.Held())
                    length = static_cast<std::size_t>(
                        std::snprintf(text, sizeof text, "%s", mFilter.GetParameterText(i).c_str()));
                // snprintf returns the length the whole text would have had, which may exceed the
                // buffer.
                length = std::min(length, sizeof text - 1);
            }
        }
        mTooltipText.Write(text, length);
        // Raised after the text is written; GetOutputParameterData takes the flag first and then
        // reads the text.
        mTooltipReady.store(true, std::memory_order_release);
        break;
    }
    case 983: {
        // The fraction is cut off: 0.5 gives 63.5 and so 63, 1 gives 127.
        const double t = std::trunc(static_cast<double>(value) * 127.0);
        const auto byte = static_cast<std::uint8_t>((t == t && std::fabs(t) < 2147483648.0 ? static_cast<std::int64_t>(t) : 0) & 0xFF);
        // 0xD0 is the MIDI channel pressure status. Where the kernel may not be touched, the value
        // waits for ProcessBlock; a newer one replaces it, so just the last is applied.
        if (mFilter.Kernel()->MayTouchKernelHere())
            mFilter.Kernel()->HandleAftertouch(0xD0, byte, 0);
        else
            mPendingPressure.store(byte, std::memory_order_relaxed);
        break;
    }
    case 984:
        // As with the pressure, ProcessBlock does the work otherwise. Several requests before that
        // block merge into one.
        if (mFilter.Kernel()->MayTouchKernelHere())
            EndAllNotes();
        else
            mPendingPanic.store(true, std::memory_order_relaxed);
        break;
    // Exactly 1 suspends and exactly 0 resumes; values between them change nothing.
    case 985:
        if (e == 1.0f)
            mSuspended.store(true);
        else if (e == 0.0f)
            mSuspended.store(false);
        break;
    default: break;
    }
    return true;
}

void HalcyonXProcessor::ValueWrittenToFilter(void* context, int id, float previous, float value) {
    static_cast<HalcyonXProcessor*>(context)->ValueWritten(id, previous, value);
}

// Applies the side effects of a write that went through the filter. The ids written from here
// (556, the line values and the effect options) match no case below, so these writes cannot set
// off another round.
void HalcyonXProcessor::ValueWritten(int id, float previous, float value) {
    const int base = ParameterIdRules::ProgramBaseId(id);
    const int programIndex = ParameterIdRules::ProgramIndexOfId(id);
    switch (base) {
    case 221:
        // A press (not a button still held, nor one a state restored held) moves the trigger
        // source to the manual gate.
        if (value > 0.0f && !(previous > 0.0f))
            mFilter.SetParameter(ParameterIdRules::ProgramParameterId(556, programIndex), 0.0f);
        return;
    case 249:
    case 333: {
        // The type the line held (a state's, a preset's, a host resending its values) keeps the
        // line's values: the defaults are for a newly chosen type.
        const int t = ParameterMapper::Nearest(5.0 * static_cast<double>(value));
        // Compared as rounded types, not as floats: 0.6 and 0.61 are both type 3 and reset
        // nothing. While suspended, no defaults are applied at all.
        if (!mSuspended && t != ParameterMapper::Nearest(5.0 * static_cast<double>(previous)))
            ApplyEffectLineDefaults(programIndex, base == 249 ? 0 : 1, t);
        return;
    }
    default:
        return;
    }
}

// Gives a line the starting values of types 1 to 5. For type 0 it returns at once and the line's
// values stay.
void HalcyonXProcessor::ApplyEffectLineDefaults(int programIndex, int line, int type) {
    if (type < 1 || type > 5)
        return;
    // One row per type, first row type 1; the columns go to every second id of the line.
    static const float kOdd[5][10] = {
        {0.7f, 0.8f, 0.6f, 0.6f, 0, 0, 0, 0, 0, 0},
        {0.75f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0},
        {0.16f, 0.5f, 0.3f, 0.5f, 0.5f, 0.48f, 0.5f, 0.5f, 0.7f, 0.5f},
        {0.5f, 50.0f / 127.0f, 0.5f, static_cast<float>(23.9 / 127.0), 0, 0, 0, 0, 0, 0},
        {0.7f, 0.3f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0}};
    auto set = [&](int baseId, float v) {
        mFilter.SetParameter(ParameterIdRules::ProgramParameterId(baseId, programIndex), v);
    };
    const int L = 48 + 22 * line;
    const int E = 84 * line;
    set(L, 0.5f);
    set(L + 21, 0.75f);
    for (int k = 0; k < 10; ++k)
        set(L + 1 + 2 * k, kOdd[type - 1][k]);
    for (int k = 0; k < 10; ++k)
        set(L + 2 + 2 * k, 0.0f);
    auto zeros = [&](int from, int to) {
        for (int i = from; i <= to; ++i)
            set(E + i, 0.0f);
    };
    // Just the options of the chosen type are reset; those of the other types keep their values.
    switch (type) {
    case 1:
        set(E + 320, 0.0f);
        zeros(250, 259);
        break;
    case 2:
        set(E + 321, 0.0f);
        zeros(270, 279);
        break;
    case 3:
        set(E + 323, 0.0f);
        for (int i = 324; i <= 327; ++i)
            set(E + i, 1.0f);
        zeros(290, 299);
        break;
    case 4:
        set(E + 328, 0.0f);
        set(E + 329, 0.6666667f);
        set(E + 330, 0.25f);
        set(E + 331, 0.0f);
        zeros(300, 309);
        break;
    case 5:
        set(E + 332, 0.0f);
        zeros(310, 317);
        break;
    default: break;
    }
}

// Reports success with no data. The tooltip, the one data parameter, goes out through
// GetOutputParameterData instead.
bool HalcyonXProcessor::GetParameterData(std::uint32_t, void*, std::uint32_t* size) {
    if (size != nullptr)
        *size = 0;
    return true;
}

bool HalcyonXProcessor::GetParameterInfo(std::uint32_t index, ParamInfo* info) {
    std::uint32_t unused = 0;
    return GetParameterIdAndInfo(index, &unused, info);
}

// Index and id are the same number here, and a null id is accepted. Fields that are not assigned
// below keep what the caller put in them.
bool HalcyonXProcessor::GetParameterIdAndInfo(std::uint32_t index, std::uint32_t* id, ParamInfo* info) {
    if (index >= mParameterCount || info == nullptr)
        return false;
    if (id != nullptr)
        *id = index;
    // The colour names count from 1, so index 986 is "NoteColor1".
    if (index >= kFirstKeyColourId)
        CopyName(info->mName, "NoteColor" + std::to_string(index - 985));
    else if (index == kUnusedParameterId)
        CopyName(info->mName, "UNUSED");
    else
        CopyName(info->mName, mFilter.GetParameterName(static_cast<int>(index)));
    if (const std::uint32_t steps = StepCountOf(index))
        info->mValuesNb = steps;
    if (index == kDataParameterId) {
        info->mType = ParamInfo::kType_Data;
        info->mDataSize = 256;
    }
    return true;
}

// Called on the audio thread at the start of each engine block.
bool HalcyonXProcessor::BeginParameterChanges() {
    // Claimed again at each block, so a host that moves its rendering to another thread is
    // followed.
    if (mFilter.Kernel() != nullptr)
        mFilter.Kernel()->ClaimRenderingThread();
    ClearBatch();
    return true;
}

void HalcyonXProcessor::ClearBatch() {
    // mBatchBusy is a lock that nobody waits for: if another thread holds it, the batch stays as
    // it is and this call gives up.
    if (mBatchBusy.exchange(true, std::memory_order_acquire))
        return;
    // Resets just the ids in use, so the cost follows the number of writes and not the size of the
    // table. It has to come before the count is cleared.
    for (int i = 0; i < mBatchCount; ++i)
        mBatchEntry[mBatch[i].id] = -1;
    mBatchCount = 0;
    mBatchBusy.store(false, std::memory_order_release);
}

// Keeps one entry per id: writes to 48, 49 and 48 leave two entries, with 48 holding its latest
// value in first place. If the lock is taken the write goes unrecorded, but SetParameter still
// applies it.
void HalcyonXProcessor::RecordHostWrite(int id, float value) {
    if (id < 0 || id >= kBatchCapacity || mBatchBusy.exchange(true, std::memory_order_acquire))
        return;
    // mBatchEntry maps an id to its place in mBatch, which spares a search on each write.
    std::int16_t& entry = mBatchEntry[id];
    if (entry >= 0) {
        mBatch[entry].value = value;
    } else if (mBatchCount < kBatchCapacity) {
        entry = static_cast<std::int16_t>(mBatchCount);
        mBatch[mBatchCount++] = HostWrite{id, value};
    }
    mBatchBusy.store(false, std::memory_order_release);
}

// Sends the block's recorded writes of one group to the filter again. It calls the filter
// directly, not SetParameter, which would record them anew and start further reapplications.
void HalcyonXProcessor::ReapplyBatchValues(bool (*belongs)(int id, int group), int group) {
    if (mBatchBusy.exchange(true, std::memory_order_acquire))
        return;
    for (int i = 0; i < mBatchCount; ++i)
        if (belongs(mBatch[i].id, group))
            mFilter.SetParameterFromHost(mBatch[i].id, mBatch[i].value);
    mBatchBusy.store(false, std::memory_order_release);
}

bool HalcyonXProcessor::ProcessMidiMessage(const MidiPacket* packet) {
    if (packet == nullptr)
        return true;
    // During the fade of an all notes off, new packets wait; otherwise a note arriving now would
    // be ended with the old ones. RenderAcrossSuspension plays them afterwards. Once the backlog
    // is full, further packets are dropped.
    if (mNotesOffFade) {
        if (mNotesOffBacklogCount < kNotesOffBacklog)
            mNotesOffBacklog[mNotesOffBacklogCount++] = *packet;
        return true;
    }
    const std::uint8_t s = packet->mStatus;
    // Controller 123 is all notes off, accepted on any channel because the mask removes the
    // channel number. While suspended it goes to ForwardMidi, which discards controllers then.
    if ((s & 0xF0) == 0xB0 && packet->mData1 == 123 && !mSuspended)
        EndAllNotes();
    else
        ForwardMidi(*packet);
    return true;
}

void HalcyonXProcessor::EndAllNotes() {
    // While voices sound, faded out first (ended within a sample, they clicked); a fade under
    // way ends them anyway.
    halcyonx::SoftwareKernel& kernel = *mFilter.Kernel();
    bool sounding = false;
    for (int i = 0; i < halcyonx::kNumVoices && !sounding; ++i) {
        const std::uint32_t state = kernel.GetVoice(i).State();
        sounding = state == halcyonx::kVoicePlaying || state == halcyonx::kVoiceReleased;
    }
    // In the Settling and Closed stages the output is already muted, so there the voices can end
    // at once without a fade.
    if ((mSwitchStage == SwitchStage::Open || mSwitchStage == SwitchStage::FadingIn) && sounding) {
        mSwitchStage = SwitchStage::FadingOut;
        // Tells this fade from one that a suspension began: it makes ProcessMidiMessage hold
        // packets back.
        mNotesOffFade = true;
    } else if (mSwitchStage != SwitchStage::FadingOut) {
        kernel.AllNotesOff();
    }
}

void HalcyonXProcessor::ForwardMidi(const MidiPacket& packet) {
    const std::uint8_t s = packet.mStatus;
    // Status bytes with bit 0x10 are dropped while suspended: note on (0x90), controllers (0xB0)
    // and channel pressure (0xD0). Note off (0x80) lacks the bit and passes, so a released key is
    // not left sounding.
    if ((s & 0x80) && (s & 0x10) && mSuspended)
        return;
    MidiMessage message;
    message.bytes[0] = packet.mStatus;
    message.bytes[1] = packet.mData1;
    message.bytes[2] = packet.mData2;
    // An empty audio block delivers the message without rendering samples. The packet's sample
    // offset is not passed on.
    mFilter.ProcessBlock(AudioBlock{}, MidiEvents{&message, 1});
}

bool HalcyonXProcessor::ProcessBlock(EngineProcessData* data) {
    if (data == nullptr)
        return false;
    const int n = static_cast<int>(data->mNumSamples);
    // Looked at before they are taken: an exchange costs more than a read.
    if (mPendingPanic.load(std::memory_order_relaxed) && mPendingPanic.exchange(false, std::memory_order_relaxed))
        EndAllNotes();
    // -1 means nothing is waiting, since 0 is a valid pressure. The result of the exchange is
    // tested again, as the value may have changed after the load.
    if (mPendingPressure.load(std::memory_order_relaxed) >= 0)
        if (const int pressure = mPendingPressure.exchange(-1, std::memory_order_relaxed); pressure >= 0)
            mFilter.Kernel()->HandleAftertouch(0xD0, pressure, 0);
    // A channel the host does not supply stays null, and the code that writes samples here checks
    // for that.
    float* channels[2] = {nullptr, nullptr};
    if (data->mOutputs != nullptr)
        for (std::uint32_t c = 0; c < 2 && c < data->mNumOutputs; ++c)
            channels[c] = data->mOutputs[c];
    const bool suspended = mSuspended.load(std::memory_order_relaxed);
    // Once the fade out has finished, a suspended processor writes silence and leaves the kernel
    // alone. Returning before the transport check keeps a start or stop from being lost:
    // mLastPlaying is unchanged, so the first rendered block still sees the difference.
    if (suspended && mSwitchStage == SwitchStage::Closed) {
        for (float* ch : channels)
            if (ch != nullptr)
                std::memset(ch, 0, sizeof(float) * static_cast<std::size_t>(n));
        return true;
    }
    const std::uint8_t playing = data->mTimeInfo.mPlaying;
    // The kernel is told of the change just once, not at each block.
    if (playing != mLastPlaying) {
        mLastPlaying = playing;
        if (playing != 0)
            mFilter.Kernel()->TransportStart();
        else
            mFilter.Kernel()->TransportStop();
    }
    mFilter.Kernel()->Context().tempo = data->mTimeInfo.mTempo;
    // A stage other than Open needs the gain applied even after the suspension is over.
    if (suspended || mSwitchStage != SwitchStage::Open)
        RenderAcrossSuspension(channels, n, suspended);
    else
        RenderKernel(channels, n);
    return true;
}

void HalcyonXProcessor::RenderKernel(float* const* channels, int n) {
    // When the direct kernel path declines the block, the filter's general path renders it.
    if (!mFilter.ProcessKernelBlock(channels[0], channels[1], n))
        mFilter.ProcessBlock(AudioBlock{channels, 2, n}, MidiEvents{});
}

namespace {
// The fade of the output into and out of a suspension, seconds.
constexpr double kSwitchFadeSeconds = 0.005;
// Below this (about -100 dBFS) the old sound counts as gone.
constexpr float kSwitchSilence = 1e-5f;
} // namespace

// Renders a block and applies the switch gain to it. The stages follow a ring: Open, FadingOut,
// Closed, Settling, FadingIn, Open. An all notes off takes the same way round without a
// suspension.
void HalcyonXProcessor::RenderAcrossSuspension(float* const* channels, int n, bool suspended) {
    halcyonx::SoftwareKernel& kernel = *mFilter.Kernel();
    // A suspension during the fade in turns it round from the gain reached so far, which avoids a
    // jump in level.
    if (suspended && (mSwitchStage == SwitchStage::Open || mSwitchStage == SwitchStage::Settling ||
                      mSwitchStage == SwitchStage::FadingIn))
        mSwitchStage = SwitchStage::FadingOut;
    // Resuming during the fade out does not cut it short: it runs to Closed, and a later block
    // moves on to Settling.
    if (!suspended && mSwitchStage == SwitchStage::Closed)
        mSwitchStage = SwitchStage::Settling;
    // The old sound plays on under its fade: what the loading posts waits until it has ended
    // (the loading may end first). All notes off holds nothing back.
    kernel.HoldMessages(mSwitchStage == SwitchStage::FadingOut && (suspended || !mNotesOffFade));
    RenderKernel(channels, n);
    // Released right after rendering, so messages are held back for no longer than the block that
    // needs it.
    kernel.HoldMessages(false);

    const float rate = kernel.Context().sampleRate;
    // The gain change per sample: at 44100 Hz the fade lasts 220.5 samples and a step is about
    // 0.0045. The substitute rate avoids a division by zero.
    const auto step = static_cast<float>(1.0 / (kSwitchFadeSeconds * static_cast<double>(rate > 0.0f ? rate : 44100.0f)));
    if (mSwitchStage == SwitchStage::Settling) {
        // The loading ended every voice: a sounding voice is a new note (the test tone is one
        // too). Until one sounds, what still rings of the old sound (effect lines) is not heard.
        float peak = 0.0f;
        for (int c = 0; c < 2; ++c)
            if (channels[c] != nullptr)
                for (int i = 0; i < n; ++i)
                    peak = std::max(peak, std::fabs(channels[c][i]));
        if (kernel.Context().soundingVoices != 0 || kernel.TestToneOn() || peak < kSwitchSilence)
            mSwitchStage = SwitchStage::FadingIn;
    }
    // Fixed after the settling test, so the block in which a new note first sounds is already
    // faded in from its first sample.
    const bool rising = mSwitchStage == SwitchStage::FadingIn;
    for (int i = 0; i < n; ++i) {
        if (mSwitchStage == SwitchStage::FadingOut || mSwitchStage == SwitchStage::FadingIn)
            mSwitchGain = rising ? std::min(1.0f, mSwitchGain + step) : std::max(0.0f, mSwitchGain - step);
        // Takes the stage anew for each sample: when the fade ends in mid-block, the rest of the
        // block is multiplied by 0.
        const float g = mSwitchStage == SwitchStage::Settling || mSwitchStage == SwitchStage::Closed ? 0.0f : mSwitchGain;
        for (int c = 0; c < 2; ++c)
            if (channels[c] != nullptr)
                channels[c][i] *= g;
        if (mSwitchStage == SwitchStage::FadingOut && mSwitchGain == 0.0f) {
            // Silent now: the old program's voices end here, not under the new one.
            kernel.AllNotesOff();
            mSwitchStage = SwitchStage::Closed;
        }
    }
    // The exact comparison works because std::min stops the gain at precisely 1.
    if (rising && mSwitchGain == 1.0f)
        mSwitchStage = SwitchStage::Open;
    if (mNotesOffFade && mSwitchStage != SwitchStage::FadingOut) {
        // The voices ended: what came after the all notes off plays from the next block.
        mNotesOffFade = false;
        // The flag has to be down before this loop, or ProcessMidiMessage would put the packets
        // back into the backlog. The stage is Closed by now, so a further all notes off among them
        // acts at once and starts no new fade.
        for (int k = 0; k < mNotesOffBacklogCount; ++k)
            ProcessMidiMessage(&mNotesOffBacklog[k]);
        mNotesOffBacklogCount = 0;
    }
}

void HalcyonXProcessor::ReportIds(ParameterPacket* records, std::uint32_t capacity, std::uint32_t& count, int id) {
    // A full list takes no more records; the ids that do not fit are left out.
    if (count >= capacity)
        return;
    records[count].mId = static_cast<std::uint32_t>(id);
    records[count].mSampleOffset = 0;
    records[count].mValue = mFilter.ReadParameter(id);
    ++count;
}

// Lists the line's 22 common values and then the options of its current type. The records are a
// member array, so the pointer handed out stays valid after the call.
void HalcyonXProcessor::ReportEffectLine(int programIndex, int line, ParameterPacket** list, std::uint32_t* count) {
    const int type = mEffectLineType[programIndex][line].load(std::memory_order_relaxed);
    std::uint32_t n = 0;
    constexpr std::uint32_t cap = sizeof mEffectLineRecords / sizeof mEffectLineRecords[0];
    for (int b = 48 + 22 * line; b <= 69 + 22 * line; ++b)
        ReportIds(mEffectLineRecords, cap, n, ParameterIdRules::ProgramParameterId(b, programIndex));
    for (int b : HalcyonLists::EffectOptionIds(type))
        ReportIds(mEffectLineRecords, cap, n, ParameterIdRules::ProgramParameterId(b + 84 * line, programIndex));
    *list = mEffectLineRecords;
    *count = n;
}

void HalcyonXProcessor::ReportSequencer(int programIndex, ParameterPacket** list, std::uint32_t* count) {
    std::uint32_t n = 0;
    // The 32 step buttons, which are what the trigger mode resets.
    for (int b = 460; b <= 491; ++b)
        ReportIds(mSequencerRecords, 128, n, ParameterIdRules::ProgramParameterId(b, programIndex));
    *list = mSequencerRecords;
    *count = n;
}

bool HalcyonXProcessor::GetOutputParameterChanges(ParameterPacket** list, std::uint32_t* count) {
    if (list == nullptr || count == nullptr)
        return false;
    // Done before the suspension test, so replies are taken from the kernel while suspended too.
    mFilter.Kernel()->ConsumeReplies();
    *count = 0;
    if (mSuspended)
        return false;
    // The reports read the mappers and the mirror: only while no other thread edits
    // them (a state load); otherwise they wait for a later block.
    const VelmoraAudioFilter::EditScope edit(mFilter, false);
    // Tested before the pending flags are taken: a flag lowered without a report would lose that
    // report.
    if (!edit.Held())
        return false;
    // One list goes out per call. The first raised flag wins, and the others stay up for later
    // calls.
    for (int q = 0; q < 2; ++q)
        for (int line = 0; line < 2; ++line)
            if (Take(mEffectLinePending[q][line])) {
                ReportEffectLine(q, line, list, count);
                return true;
            }
    for (int u = 0; u < 2; ++u) {
        if (!Take(mFxUnitPending[u]))
            continue;
        std::uint32_t n = 0;
        for (int b = 189; b <= 199; ++b)
            ReportIds(mFxUnitRecords, 256, n, ParameterIdRules::FxUnitParameterId(b, u));
        for (int b = 937; b <= 950; ++b)
            ReportIds(mFxUnitRecords, 256, n, ParameterIdRules::FxUnitParameterId(b, u));
        *list = mFxUnitRecords;
        *count = n;
        return true;
    }
    for (int q = 0; q < 2; ++q)
        if (Take(mSequencerPending[q])) {
            ReportSequencer(q, list, count);
            return true;
        }
    // The flag is lowered before the colours are read, so a colour changed during the copy raises
    // it again and is reported next time.
    if (Take(mKeyColoursDirty)) {
        for (std::uint32_t k = 0; k < kNumKeyColours; ++k)
            mKeyColourRecords[k] = ParameterPacket{kFirstKeyColourId + k, 0,
                                                   static_cast<float>(mKeyColours[k].load(std::memory_order_relaxed))};
        *list = mKeyColourRecords;
        *count = kNumKeyColours;
        return true;
    }
    // Without a pending group, the watched values and the outputs are compared with what the last
    // scan saw. An empty list still returns true.
    std::uint32_t n = 0;
    int slot = 0;
    // slot advances for unchanged values as well, because the cache is addressed by position in
    // the two lists, in the order they are scanned.
    auto scan = [&](int id, float v) {
        if (v != mChangeCache[slot])
            mChanges[n++] = ParameterPacket{static_cast<std::uint32_t>(id), 0, v};
        mChangeCache[slot++] = v;
    };
    for (int id : HalcyonLists::kWatchedParameterIds)
        scan(id, mFilter.ReadParameter(id));
    for (int id : HalcyonLists::kOutputParameterOrder)
        scan(id, OutputParameterValue(mFilter, id));
    *list = mChanges;
    *count = n;
    return true;
}

bool HalcyonXProcessor::GetOutputParameterData(DataPacket** list, std::uint32_t* count) {
    // Set again on each call, since the host is given a pointer to this very record.
    mTooltipRecord.mId = kDataParameterId;
    mTooltipRecord.mSize = sizeof mTooltip;
    mTooltipRecord.mData = mTooltip;
    if (list == nullptr || count == nullptr || !Take(mTooltipReady))
        return false;
    // The record announces the full buffer size, so what is left of a longer earlier text has to
    // be cleared.
    std::memset(mTooltip, 0, sizeof mTooltip);
    mTooltipText.Read(mTooltip, sizeof mTooltip);
    *list = &mTooltipRecord;
    *count = 1;
    return true;
}

bool HalcyonXProcessor::GetOutputMidiEvents(MidiPacket** list, std::uint32_t* count) {
    if (mMidiCount == 0 || list == nullptr || count == nullptr)
        return false;
    // At most kMidiQueueSize events leave per call; the rest stay in the ring for the next one.
    const std::uint32_t n = mMidiCount < kMidiQueueSize ? mMidiCount : kMidiQueueSize;
    for (std::uint32_t i = 0; i < n; ++i)
        mMidiOut[i] = mMidiBacklog[(mMidiHead + i) % kMidiBacklogSize];
    // Moves the head past the copied events and wraps at the end of the ring. Together with the
    // count it also fixes where NotifyKeyState puts the next event.
    mMidiHead = (mMidiHead + n) % kMidiBacklogSize;
    mMidiCount -= n;
    *list = mMidiOut;
    *count = n;
    return true;
}

bool HalcyonXProcessor::NotifyKeyColor(std::uint8_t key, std::uint8_t colour) {
    // Keys without a colour slot are ignored but still answered with true. Unlike a colour set
    // through SetParameter, one set here raises the dirty flag and is reported to the host.
    if (key < kNumKeyColours) {
        mKeyColours[key].store(colour, std::memory_order_relaxed);
        mKeyColoursDirty.store(true, std::memory_order_release);
    }
    return true;
}

bool HalcyonXProcessor::NotifyKeyState(std::uint8_t key, std::uint8_t on) {
    if (mMidiCount >= kMidiBacklogSize) {
        ++mMidiDropped;   // the newest event gives way; everything already queued is kept
        return true;
    }
    // The first free place, found from head and count. It is reset before filling because it may
    // still hold an earlier event.
    MidiPacket& e = mMidiBacklog[(mMidiHead + mMidiCount) % kMidiBacklogSize];
    e = MidiPacket{};
    // Just the value 1 counts as on, sent with a fixed velocity of 64; anything else becomes a
    // note off with velocity 0.
    e.mStatus = on == 1 ? 0x90 : 0x80;
    e.mData1 = key & 0x7F;
    e.mData2 = on == 1 ? 64 : 0;
    e.mSampleOffset = 0;
    e.mLength = 3;
    ++mMidiCount;
    return true;
}

bool HalcyonXProcessor::NotifySplitMode(std::uint8_t splitActive) {
    // Kept in a member so that the address passed on stays valid after this call returns.
    mSplitActive = splitActive;
    return SendVendorMessage(22, &mSplitActive, 1);
}

// --- factory ---------------------------------------------------------------------------

HalcyonXProcessorFactory::HalcyonXProcessorFactory() {
    std::snprintf(mVersion, sizeof mVersion, "%s", "?.?.?");
    std::snprintf(mVendor, sizeof mVendor, "%s", "Velmora");
    std::snprintf(mName, sizeof mName, "%s", "HalcyonX");
}

// The caller receives a new, separate processor, or null if its construction throws.
IProcessor* HalcyonXProcessorFactory::CreateProcessor() {
    try {
        return new HalcyonXProcessor();
    } catch (...) {
        return nullptr;
    }
}

} // namespace Velmora::Processor
