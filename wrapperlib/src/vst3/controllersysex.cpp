// The edit controller's reader of system-exclusive preset banks, which the preset manager's
// import asks for.

#include "wrapperlib/src/vst3/basecontroller.h"

namespace Velmora::WrapperLib {

ISysExPresetImporter* BaseController::GetSysExPresetImporter()
{
    return nullptr;
}

} // namespace Velmora::WrapperLib
