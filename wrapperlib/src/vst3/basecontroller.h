#pragma once

#include "wrapperlib/src/params/parameterdescriptors.h"
#include "wrapperlib/src/vst3/pluginmessagethread.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <string>

namespace Velmora::WrapperLib {

// The edit controller as far as the host needs it to create, initialise and list parameters:
// slot 0's host-visible parameters from the processor contents file (id = index).
class BaseController : public Steinberg::Vst::EditControllerEx1
{
public:
    BaseController();
    ~BaseController() override;

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    const std::string& GetParamXml() const { return mParamXML; }

protected:
    PluginMessageThread::User mMessageThreadUser;
    juce::ScopedJuceInitialiser_GUI mJuceInitialiser;
    InstrumentParamDescProxy mProxy;
    std::string mParamXML;
};

} // namespace Velmora::WrapperLib
