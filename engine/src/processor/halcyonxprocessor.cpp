#include "halcyonxprocessor.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace Velmora::Processor {

namespace {

constexpr std::uint32_t kFirstKeyColourId = 986;
constexpr std::uint32_t kDataParameterId = 981;
constexpr std::uint32_t kUnusedParameterId = 967;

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

} // namespace

HalcyonXProcessor::HalcyonXProcessor() {
    mInfo = ProcessorInfo{};
    mInfo.mOutputNumber = 2;
    mInfo.mInputNumber = 0;
    mInfo.mFeedbackNumber = 0;
    mInfo.mBlockSize = 32;
    mInfo.mInterfaceVersion = 3;
    mHandler = nullptr;
    mFilter.Initialise();
    mParameterCount = static_cast<std::uint32_t>(mFilter.GetNumParameters()) + kNumKeyColours;
    mFilter.SetNotifier(this);
}

HalcyonXProcessor::~HalcyonXProcessor() { mFilter.Release(); }

bool HalcyonXProcessor::Setup(const ProcessSetup* setup) {
    if (setup == nullptr)
        return false;
    mFilter.SetSampleRate(static_cast<double>(setup->mSampleRate));
    return true;
}

bool HalcyonXProcessor::Initialize(IProcessorHandler* handler, std::uint64_t, std::uint64_t) {
    mHandler = handler;
    mInfo.mParameterNumber = GetParameterCount();
    return DoInitialize();
}

bool HalcyonXProcessor::GetState(void* buffer, std::uint64_t* size) {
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
    try {
        return mFilter.SetStateAsync(data, static_cast<std::size_t>(size));
    } catch (...) {
        return false;
    }
}

bool HalcyonXProcessor::GetParameter(std::uint32_t id, float* value) {
    if (value == nullptr || id >= mParameterCount)
        return false;
    if (id >= kFirstKeyColourId) {
        *value = static_cast<float>(mKeyColours[id - kFirstKeyColourId]);
        return true;
    }
    *value = mFilter.GetParameter(static_cast<int>(id));
    return true;
}

bool HalcyonXProcessor::SetParameter(std::uint32_t id, float value) {
    if (id >= mParameterCount)
        return false;
    if (id >= kFirstKeyColourId) {
        const float clamped = value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value);
        mKeyColours[id - kFirstKeyColourId] = static_cast<std::uint8_t>(clamped);
        return true;
    }
    mFilter.SetParameterFromHost(static_cast<int>(id), value);
    return true;
}

bool HalcyonXProcessor::GetParameterData(std::uint32_t, void*, std::uint32_t* size) {
    if (size != nullptr)
        *size = 0;
    return true;
}

bool HalcyonXProcessor::GetParameterInfo(std::uint32_t index, ParamInfo* info) {
    std::uint32_t unused = 0;
    return GetParameterIdAndInfo(index, &unused, info);
}

bool HalcyonXProcessor::GetParameterIdAndInfo(std::uint32_t index, std::uint32_t* id, ParamInfo* info) {
    if (index >= mParameterCount || info == nullptr)
        return false;
    if (id != nullptr)
        *id = index;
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

bool HalcyonXProcessor::ProcessMidiMessage(const MidiPacket* packet) {
    if (packet == nullptr)
        return true;
    const std::uint8_t s = packet->mStatus;
    if ((s & 0x80) && (s & 0x10) && mSuspended)
        return true;
    MidiMessage message;
    message.bytes[0] = packet->mStatus;
    message.bytes[1] = packet->mData1;
    message.bytes[2] = packet->mData2;
    mFilter.ProcessBlock(AudioBlock{}, MidiEvents{&message, 1});
    return true;
}

bool HalcyonXProcessor::ProcessBlock(EngineProcessData* data) {
    if (data == nullptr)
        return false;
    const int n = static_cast<int>(data->mNumSamples);
    float* channels[2] = {nullptr, nullptr};
    if (data->mOutputs != nullptr)
        for (std::uint32_t c = 0; c < 2 && c < data->mNumOutputs; ++c)
            channels[c] = data->mOutputs[c];
    if (mSuspended) {
        for (float* ch : channels)
            if (ch != nullptr)
                std::memset(ch, 0, sizeof(float) * static_cast<std::size_t>(n));
        return true;
    }
    const std::uint8_t playing = data->mTimeInfo.mPlaying;
    if (playing != mLastPlaying) {
        mLastPlaying = playing;
        if (playing != 0)
            mFilter.Kernel()->TransportStart();
        else
            mFilter.Kernel()->TransportStop();
    }
    mFilter.Kernel()->Context().tempo = data->mTimeInfo.mTempo;
    mFilter.ProcessBlock(AudioBlock{channels, 2, n}, MidiEvents{});
    return true;
}

bool HalcyonXProcessor::GetOutputParameterChanges(ParameterPacket** list, std::uint32_t* /*count*/) {
    if (list == nullptr)
        return false;
    if (!mSuspended)
        mFilter.Kernel()->ConsumeReplies();
    return true;
}

bool HalcyonXProcessor::GetOutputParameterData(DataPacket**, std::uint32_t*) { return false; }

bool HalcyonXProcessor::GetOutputMidiEvents(MidiPacket**, std::uint32_t*) { return false; }

bool HalcyonXProcessor::NotifyKeyColor(std::uint8_t key, std::uint8_t colour) {
    if (key >= kNumKeyColours)
        return false;
    mKeyColours[key] = colour;
    return true;
}

bool HalcyonXProcessor::NotifyKeyState(std::uint8_t, std::uint8_t) { return true; }

bool HalcyonXProcessor::NotifySplitMode(std::uint8_t splitActive) {
    mSplitActive = splitActive;
    return true;
}

// --- factory ---------------------------------------------------------------------------

HalcyonXProcessorFactory::HalcyonXProcessorFactory() {
    std::snprintf(mVersion, sizeof mVersion, "%s", "?.?.?");
    std::snprintf(mVendor, sizeof mVendor, "%s", "Velmora");
    std::snprintf(mName, sizeof mName, "%s", "HalcyonX");
}

IProcessor* HalcyonXProcessorFactory::CreateProcessor() {
    try {
        return new HalcyonXProcessor();
    } catch (...) {
        return nullptr;
    }
}

} // namespace Velmora::Processor
