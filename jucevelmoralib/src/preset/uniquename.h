#pragma once

#include <functional>
#include <string>

namespace Velmora::JuceVelmoraLib {

// A name that `exists` rejects is made unique: a trailing "_<number>" is first dropped
// ("Bass_2" -> "Bass"), then the name given gets "_1", "_2", ... ("Bass_2_1").
// Without an existence test the first candidate is taken.
std::string MakeUniqueName(const std::string& name, const std::function<bool(const std::string&)>& exists);

} // namespace Velmora::JuceVelmoraLib
