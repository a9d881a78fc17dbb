// The VST2 entry: the module's VST3 classes behind a VST2 effect record.
#include "src/halxfactory.h"
#include "wrapperlib/src/vst3/vst2wrapper.h"

#include "basictools/clog.h"

namespace {

// "HLX3", first character in the most significant byte.
constexpr std::int32_t kVst2UniqueId = ('H' << 24) | ('L' << 16) | ('X' << 8) | '3';

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;
    try
    {
        if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        Steinberg::IPluginFactory* factory = Velmora::Halx::GetHalxPluginFactory();
        auto* wrapper = Velmora::WrapperLib::Vst2Wrapper::create(factory, Velmora::Halx::kProcessorClassId,
                                                                 kVst2UniqueId, host);
        factory->release();
        return wrapper != nullptr ? wrapper->GetEffect() : nullptr;
    }
    catch (...)
    {
        VLOG("internal", Velmora::kLogError, "could not create the VST2 effect");
        return nullptr;
    }
}
