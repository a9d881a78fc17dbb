#include "updatemanager/src/scanner/productinfo.h"

#include <filesystem>

#include "updatemanager/src/productstatus.h"

namespace Velmora::UpdateManager
{
void ProductInfo::RefreshUninstaller()
{
    if (mUninstaller.empty() ||
        (!mUninstallerMinVersion.empty() && ParseVersion(mVersion) < ParseVersion(mUninstallerMinVersion)))
    {
        mUninstallerUsable = false;
        return;
    }
    std::error_code ec;
    mUninstallerUsable = std::filesystem::exists(std::filesystem::path(mUninstaller), ec) && !ec;
}
} // namespace Velmora::UpdateManager
