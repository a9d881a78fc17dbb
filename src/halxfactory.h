#pragma once

#include <pluginterfaces/base/ipluginbase.h>

namespace Velmora::Halx {

inline constexpr char kProcessorClassId[] = "kqzVLMRHALX3Proc";
inline constexpr char kControllerClassId[] = "kqzVLMRHALX3Ctrl";

// The module's factory: the first call creates it, every call adds one reference.
Steinberg::IPluginFactory* GetHalxPluginFactory();
void ReleaseHalxPluginFactory();

} // namespace Velmora::Halx
