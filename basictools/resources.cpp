/*
 * Works out the product's folders from the library's own path and the ProgramData folder, and
 * looks up relative file names in them. The constructor sets the paths and product name; the
 * search list is built from them on first need, under the mutex. FindFile tries the current
 * resources folder first and then the list in order, so the order is the priority.
 * AddNewResourcesPath and SetResourcesFolder change this shared state and raise the change count,
 * which tells callers that earlier lookups may be stale.
 */
#include "basictools/resources.h"

#include "basictools/clog.h"

#include <algorithm>
#include <sys/stat.h>

namespace Velmora {

namespace {

constexpr const char* kCategory = "description";

// True for a folder as well as a file, since stat only has to succeed. A link whose target is gone
// counts as absent.
bool Exists(const std::string& path)
{
    struct stat status{};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool EndsWithSeparator(const std::string& path)
{
    return !path.empty() && IsPathSeparator(path.back());
}

} // namespace

Resources::Resources()
{
    CLog* log = CLog::GetInstance();
    const bool found = GetKnownFolderPath(KnownFolder::ProgramData, mProgramDataFolder);
    log->Log(kCategory, kLogInfo, "[CONF] ProgramData Path : ", mProgramDataFolder);
    if (!found)
        log->Log(kCategory, kLogError, "[CONF] ProgramData not found - Path : ", mProgramDataFolder);
    // BuildSearchFolders appends "/Velmora/" to this path, so a separator left at the end would be
    // doubled.
    mProgramDataFolder = RemoveTrailingSeparators(mProgramDataFolder);

    mLibraryPath = GetModuleFullPath();
    log->Log(kCategory, kLogNotice, "[CONF] GetDyLibFullPath filename:", mLibraryPath);
    if (!mLibraryPath.empty())
    {
        mProductName = RemoveExtension(GetFileNameOfPath(mLibraryPath));
        log->Log(kCategory, kLogNotice, "[CONF] productname:", mProductName);
    }
    else
    {
        log->Log(kCategory, kLogNotice, "[CONF] DyLibFullPath not found - Path : ", mLibraryPath);
    }
}

// The order sets which of several equal names wins: the library's folder comes first, then its
// parent's folders, the working copy's and last ProgramData's. The folders are not tested for
// existence here.
void Resources::BuildSearchFolders()
{
    CLog* log = CLog::GetInstance();
    mSearchFolders.clear();
    // Folders derived from an unknown path would be rooted at "/": leave them out.
    const std::string libraryFolder = mLibraryPath.empty() ? std::string() : GetFolderOfPath(mLibraryPath);
    const std::string parent = libraryFolder.empty() ? std::string() : GetFolderOfPath(libraryFolder);
    const std::string grandParent = parent.empty() ? std::string() : GetFolderOfPath(parent);

    if (!libraryFolder.empty())
    {
        mSearchFolders.push_back(libraryFolder + "/");
        log->Log(kCategory, kLogNotice, "[CONF] Get Current Binary Folder absolute path:", mSearchFolders.back());
        mSearchFolders.push_back(libraryFolder + "/resources/");
    }
    if (!parent.empty())
    {
        mSearchFolders.push_back(parent + "/Resources/"); // bundle: Contents/Resources
        mSearchFolders.push_back(parent + "/resources/");
        mSearchFolders.push_back(parent + "/");
    }
    if (!grandParent.empty())
    {
        mSearchFolders.push_back(grandParent + "/data/resources/");
        log->Log(kCategory, kLogNotice, "[CONF] Get Working copy resources folder:", mSearchFolders.back());
    }
    if (!mProgramDataFolder.empty() && !mProductName.empty())
    {
        const std::string productData = mProgramDataFolder + "/Velmora/" + mProductName + "/";
        mSearchFolders.push_back(productData);
        log->Log(kCategory, kLogNotice, "[CONF] Get Program Data Product Absolute path:", productData);
        mSearchFolders.push_back(productData + "resources/");
    }
}

std::vector<std::string> Resources::GetSearchFolders()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // An empty list stands for "not built yet". If no folder can be derived, it stays empty and
    // the next call builds it again.
    if (mSearchFolders.empty())
        BuildSearchFolders();
    return mSearchFolders;
}

bool Resources::FindFile(const std::string& relativeName, std::string& folder, bool warn)
{
    // The state is copied under the lock, so that the file checks and logging below run without
    // holding it.
    std::vector<std::string> searchFolders;
    std::string current;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mSearchFolders.empty())
            BuildSearchFolders();
        searchFolders = mSearchFolders;
        current = mResourcesFolder;
    }
    CLog* log = CLog::GetInstance();
    // An empty current folder would mean the process's current directory: not searched.
    if (!current.empty() && Exists(current + relativeName))
    {
        folder = current;
        log->Log(kCategory, kLogInfo, "[CONF] File found on ", current + relativeName);
        return true;
    }
    std::string tried;
    for (const std::string& candidate : searchFolders)
    {
        if (candidate.empty())
            continue;
        const std::string path = candidate + relativeName;
        if (Exists(path))
        {
            folder = candidate;
            log->Log(kCategory, kLogInfo, "[CONF] File found on ", path);
            return true;
        }
        // Only the list's paths are gathered for the message; a miss in the current folder is not
        // named separately.
        tried += path + "\n";
    }
    log->Log(kCategory, warn ? kLogWarning : kLogInfo, "[CONF] File not found on ", tried);
    return false;
}

void Resources::AddNewResourcesPath(const std::string& folder)
{
    CLog::GetInstance()->Log(kCategory, kLogInfo, "AddNewResourcesPath : ", folder);
    std::lock_guard<std::mutex> lock(mMutex);
    // The standard folders must be in place before the new entry goes in. Otherwise the list would
    // no longer be empty, and later calls would never build them.
    if (mSearchFolders.empty())
        BuildSearchFolders();
    if (folder.empty())
        return;
    const std::string entry = EndsWithSeparator(folder) ? folder : folder + "/";
    // Entries are compared as text after the slash is added, so "/a" and "/a/" are the same entry,
    // but two spellings through a link are not.
    const auto it = std::find(mSearchFolders.begin(), mSearchFolders.end(), entry);
    if (it != mSearchFolders.end())
        mSearchFolders.erase(it);
    mSearchFolders.insert(mSearchFolders.begin(), entry);
    mResourcesFolder = entry;
    ++mChanges;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // An empty folder stays empty and so unsets the current folder; adding a slash would turn it
    // into the root. The search list is not touched.
    mResourcesFolder = (folder.empty() || EndsWithSeparator(folder)) ? folder : folder + "/";
    ++mChanges;
}

std::string Resources::GetResourcesFolder()
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    if (folder.empty())
        CLog::GetInstance()->Log(kCategory, kLogError, "Resources Folder not yet defined");
    return folder;
}

bool Resources::GetDataFolder(const std::string& resourcesFolder, std::string& dataFolder)
{
    const std::string holder = RemoveTrailingSeparators(GetFolderOfPath(resourcesFolder));
    if (GetFileNameOfPath(holder) == "data")
    {
        dataFolder = GetFolderOfPath(holder);
        return true;
    }
    // dataFolder is set in both cases; the result only tells which layout was found.
    dataFolder = holder;
    return false;
}

} // namespace Velmora
