/*
 * Asks the host context for its IHostApplication interface and converts the UTF-16 name it gives
 * to UTF-8; a null context, a missing interface or a failed call each end in an empty string.
 */
#include "wrapperlib/src/vst3/hostapplication.h"

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

namespace Velmora::WrapperLib {

using namespace Steinberg;
using namespace Steinberg::Vst;

std::string GetHostApplicationName(FUnknown* context)
{
    if (context == nullptr)
        return {};
    FUnknownPtr<IHostApplication> host(context);
    if (!host)
        return {};
    String128 name{};
    if (host->getName(name) != kResultOk)
        return {};
    juce::String text(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name)));
    return text.toStdString();
}

} // namespace Velmora::WrapperLib
