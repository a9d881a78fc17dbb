#pragma once

// The name a host gives itself, read by the audio component and the edit controller alike.

#include <pluginterfaces/base/funknown.h>

#include <string>

namespace Velmora::WrapperLib {

// The host application's name from a host context (UTF-8), empty when there is none.
std::string GetHostApplicationName(Steinberg::FUnknown* context);

} // namespace Velmora::WrapperLib
