#include "wrapperlib/src/vst3/basecontroller.h"

#include "basictools/clog.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/vst3/baseprocessor.h"

#include "wrapperlib/src/velmoraprocessor/controllermessages.h"

#include <pluginterfaces/base/ustring.h>

#include <cstring>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// One change for the message thread; owns a copy of the value.
class PostParamMessage : public juce::Message
{
public:
    PostParamMessage(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
        : mKind(kind), mChangeKind(changeKind), mId(id), mValue(value)
    {
    }
    int mKind;
    int mChangeKind;
    std::uint32_t mId;
    ParamValue mValue;
};

} // namespace

class BaseController::MessageListener : public juce::MessageListener
{
public:
    explicit MessageListener(BaseController& owner) : mOwner(owner) {}
    void handleMessage(const juce::Message& message) override
    {
        const auto* change = dynamic_cast<const PostParamMessage*>(&message);
        if (change == nullptr)
            return;
        try
        {
            mOwner.ApplyPosted(change->mKind, change->mChangeKind, change->mId, change->mValue);
        }
        catch (const std::exception& error)
        {
            VLOG("internal", kLogError, "exception in a posted parameter change : ", error.what());
        }
        catch (...)
        {
            VLOG("internal", kLogError, "exception in a posted parameter change");
        }
    }

private:
    BaseController& mOwner;
};

BaseController::BaseController() : mListener(std::make_unique<MessageListener>(*this))
{
    CLog::InitFromResources();
    mProxy.InitMainSlot();
    std::string module = Platform::GetOwnModulePath();
    const auto slash = module.find_last_of('/');
    if (slash != std::string::npos)
        module = module.substr(slash + 1);
    if (module.rfind("lib", 0) == 0)
        module = module.substr(3);
    const auto dot = module.find_last_of('.');
    if (dot != std::string::npos)
        module = module.substr(0, dot);
    std::string folder;
    if (Resources::GetInstance()->FindFile(module + ".xml", folder, false))
        mParamXML = folder + module + ".xml";
}

BaseController::~BaseController()
{
    {
        // No posted change may run into a controller that is going.
        PluginMessageThread::Lock lock;
        mListener.reset();
    }
    CLog::ExitFromResources();
}

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    PluginMessageThread::Lock lock;
    try
    {
        const tresult result = EditControllerEx1::initialize(context);
        if (result != kResultOk)
            return result;
        ContentLoader loader(0, {});
        if (loader.Load(mParamXML, GetHostApplicationName(context)) == ContentLoader::kReadFailed)
            return kResultFalse;
        const std::uint32_t count = mProxy.GetNbVstParams(0);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const ParamDescriptor& desc = mProxy.GetDescriptorInSlot(0, i);
            ParameterInfo info{};
            info.id = i;
            const std::string title = desc.mDisplayName.empty() ? desc.mName : desc.mDisplayName;
            UString(info.title, 128).fromAscii(title.c_str());
            UString(info.shortTitle, 128).fromAscii(title.c_str());
            UString(info.units, 128).fromAscii(desc.mUnitName.c_str());
            info.stepCount = desc.mIsDiscrete && desc.mDiscreteValues.size() > 1
                                 ? static_cast<int32>(desc.mDiscreteValues.size() - 1)
                                 : 0;
            info.defaultNormalizedValue = desc.mData.IsFloat() ? desc.mData.GetFloat() : 0.0;
            info.flags = desc.mVstFlags;
            parameters.addParameter(info);
        }
        try
        {
            mInternalValues.Fill(mProxy.GetInstrumentParamDesc(0).mInternalParamDescriptors);
        }
        catch (const std::out_of_range&)
        {
        }
        std::uint32_t index = 0;
        if (mProxy.GetParamIdFromName(0, "StateSynchronisation", index) && InternalParamIds::IsInternalParam(index))
            mStateSyncId = index;
        mInitialised.store(true);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        VLOG("internal", kLogError, "exception in controller initialize : ", error.what());
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseController::terminate()
{
    PluginMessageThread::Lock lock;
    mInitialised.store(false);
    parameters.removeAll();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API BaseController::notify(IMessage* message)
{
    try
    {
        if (message == nullptr)
        {
            VLOG("message", kLogError, "input message ptr is null");
            return kResultFalse;
        }
        std::uint32_t id = 0;
        const void* payload = nullptr;
        std::uint64_t size = 0;
        bool applied = false;
        if (WrapperMessage::ReadParamData(message, id, payload, size))
            applied = ApplyParameterFromProcessor(payload, size, id);
        const tresult base = EditControllerEx1::notify(message);
        if (base != kResultOk && !applied)
        {
            VLOG("message", kLogError, "could not convert message");
            return kResultFalse;
        }
        return kResultOk;
    }
    catch (...)
    {
        VLOG("message", kLogError, "exception when sending message");
        return kResultFalse;
    }
}

bool BaseController::ApplyParameterFromProcessor(const void* data, std::uint64_t size, std::uint32_t id)
{
    if (data == nullptr)
    {
        VLOG("internal", kLogError, "feedback data parameter of applyprocessing feedback is null");
        return false;
    }
    if (!mInitialised.load())
    {
        VLOG("internal", kLogError, "[P->C] do not process as Controller not yet initialized [Id:", id, "]");
        return true;
    }
    float value = 0.0f;
    if (size >= 4)
        std::memcpy(&value, data, 4);
    if (mStateSyncId != 0xFFFFFFFFu && id == mStateSyncId && size == 4 && value == 0.4f)
    {
        // The audio component has applied a state. This controller keeps no chunk of its own
        // yet, so it is done unless it is applying one (step 1).
        int step = mStateSyncStep.load();
        if (step != 1 && mStateSyncStep.compare_exchange_strong(step, 5))
        {
            VLOG("state", kLogNotice, "[SYNCHRO] C<-P : Processor done");
            mApplyingState.store(false);
            const float done = 0.2f;
            SendParamToProcessor(id, &done, 4);
        }
    }
    std::uint32_t slot = 0;
    if (!mProxy.GetSlotIdFromParamId(id, slot))
    {
        VLOG("internal", kLogError, "[P->C] cannot find slot id associated to parameter [Id:", id, "]");
        return false;
    }
    const ParamDescriptor& desc = mProxy.GetDescriptor(id);
    if (mApplyingState.load() && !desc.mIsStream)
    {
        VLOG("internal", kLogNotice, "[P->C] do not process as Controller is loading its state [Id:", id,
             "][State Status ", mStateSyncStep.load(), "]");
        return true;
    }
    ParamValue posted;
    if (desc.mData.IsFloat())
        posted.SetFloat(value);
    else
        posted.SetData(data, size);
    PostParamToMessageThread(kPostStore, 2, id, posted);
    return true;
}

void BaseController::PostParamToMessageThread(int kind, int changeKind, std::uint32_t id, const ParamValue& value)
{
    if (mListener == nullptr)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        ApplyPosted(kind, changeKind, id, value);
        return;
    }
    mListener->postMessage(new PostParamMessage(kind, changeKind, id, value));
}

void BaseController::ApplyPosted(int kind, int /*changeKind*/, std::uint32_t id, const ParamValue& value)
{
    if (kind != kPostStore)
        return;
    if (InternalParamIds::IsInternalParam(id))
    {
        if (InternalParamIds::GetSlot(id) == 0 &&
            static_cast<std::size_t>(InternalParamIds::GetIndexInSlot(id)) < mInternalValues.GetValues().size())
        {
            const void* bytes = nullptr;
            std::uint32_t size = 0;
            value.GetRawData(bytes, size);
            mInternalValues.SetValue(id, static_cast<std::int32_t>(size), bytes);
        }
        return;
    }
    if (value.IsFloat())
        EditControllerEx1::setParamNormalized(id, value.GetFloat());
}

ParamValue BaseController::GetInternalValue(std::uint32_t id) const
{
    const auto index = static_cast<std::size_t>(InternalParamIds::GetIndexInSlot(id));
    if (!InternalParamIds::IsInternalParam(id) || index >= mInternalValues.GetValues().size())
        return ParamValue();
    return mInternalValues.GetValues()[index];
}

bool BaseController::SendParamToProcessor(std::uint32_t id, const void* data, std::uint32_t size)
{
    IMessage* message = allocateMessage();
    IConnectionPoint* peer = getPeer();
    bool sent = false;
    if (message != nullptr && peer != nullptr)
    {
        sent = WrapperMessage::Send(id, data, size, message, nullptr) && peer->notify(message) == kResultOk;
    }
    if (message != nullptr)
        message->release();
    if (!sent)
        VLOG("message", kLogError, "BC::could not send steinberg msg - idx = ", InternalParamIds::GetParamIndex(id),
             " internal = ", InternalParamIds::IsInternalParam(id) ? 1 : 0);
    return sent;
}

} // namespace Velmora::WrapperLib
