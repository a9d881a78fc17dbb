#include "wrapperlib/src/vst3/basecontroller.h"

#include "basictools/clog.h"
#include "basictools/platform/module.h"
#include "basictools/resources.h"
#include "wrapperlib/src/velmoraprocessor/contentloader.h"
#include "wrapperlib/src/vst3/baseprocessor.h"

#include <pluginterfaces/base/ustring.h>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

BaseController::BaseController()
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
    parameters.removeAll();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API BaseController::notify(IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    // Values of the audio component are applied by the full controller; here they are accepted.
    return kResultOk;
}

} // namespace Velmora::WrapperLib
