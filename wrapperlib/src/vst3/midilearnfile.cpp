/*
 * Joins the program data folder and the product name into the file's path, without creating or
 * checking it.
 */
#include "wrapperlib/src/vst3/midilearnfile.h"

#include "basictools/resources.h"

namespace Velmora::WrapperLib {

std::string GetUserMidiLearnFilePath()
{
    Resources* resources = Resources::GetInstance();
    return resources->GetProgramDataFolder() + "/Velmora/" + resources->GetProductName() + "/tmp/" +
           kMidiLearnFileName;
}

} // namespace Velmora::WrapperLib
