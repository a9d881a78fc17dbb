#include "updater/basictools/resources.h"

#include "updater/basictools/clog.h"
#include "updater/basictools/pathtools.h"
#include "updater/basictools/platform.h"

namespace Velmora
{
Resources::Resources()
{
    CLog* log = CLog::GetInstance();
    const bool found = GetKnownFolderPath(KnownFolder::ProgramData, mProgramDataPath);
    log->Log("description", kLogInfo, "[CONF] ProgramData Path : " + mProgramDataPath);
    if (!found)
        log->Log("description", kLogError, "[CONF] ProgramData not found - Path : " + mProgramDataPath);
    mProgramDataPath = StripTrailingSeparators(mProgramDataPath);

    const std::string path = GetModulePath();
    log->Log("description", kLogNotice, "[CONF] GetDyLibFullPath filename:" + path);
    if (!path.empty())
    {
        mProductName = RemoveExtension(GetFileName(path));
        log->Log("description", kLogNotice, "[CONF] productname:" + mProductName);
    }
    else
    {
        log->Log("description", kLogNotice, "[CONF] DyLibFullPath not found - Path : " + path);
    }
}

std::string Resources::GetResourcesFolder() const
{
    if (mResourcesFolder.empty())
        CLog::GetInstance()->Log("description", kLogError, "Resources Folder not yet defined");
    return mResourcesFolder;
}
} // namespace Velmora
