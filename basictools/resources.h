#pragma once

#include "basictools/csingleton.h"
#include "basictools/numbertools.h"
#include "basictools/pathtools.h"
#include "basictools/stlutils.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

// Where the plug-in's files are: the library's own folder, the product name, the ProgramData
// folder, the current resources folder and the ordered list of folders that relative names
// are looked up in. Folders in the list end with '/'.
//
// The list holds only folders of the product's install (the library's folder, its
// "resources" folders, the bundle's "Contents/Resources", the working-copy "data/resources")
// and the product's ProgramData folders; the current directory of the process is never
// searched.
class Resources : public CSingleton<Resources>
{
    friend class CSingleton<Resources>;

public:
    ~Resources() override = default;

    // True when relativeName exists in the current resources folder or a search folder;
    // folder then receives that folder (the caller appends the name).
    bool FindFile(const std::string& relativeName, std::string& folder, bool warn);

    // Puts folder first in the search list (removing an equal entry) and makes it current.
    void AddNewResourcesPath(const std::string& folder);

    // Makes folder the current resources folder (a '/' is appended when missing).
    void SetResourcesFolder(const std::string& folder);

    // A copy of the current resources folder; logs an error when none is set.
    std::string GetResourcesFolder();

    // The folder holding a product's content: the parent of resourcesFolder, or for the
    // working-copy layout ".../<x>/data/resources/" the folder <x> (then true).
    static bool GetDataFolder(const std::string& resourcesFolder, std::string& dataFolder);

    const std::string& GetProgramDataFolder() const { return mProgramDataFolder; }
    const std::string& GetProductName() const { return mProductName; }
    const std::string& GetLibraryPath() const { return mLibraryPath; }
    std::vector<std::string> GetSearchFolders();
    // Grows with every change of the search list or the current folder: what FindFile found
    // before a change may no longer hold.
    std::uint64_t GetChangeCount() const { return mChanges.load(); }

private:
    Resources();
    void BuildSearchFolders(); // mMutex held

    std::string mProgramDataFolder;
    std::string mProductName;
    std::string mLibraryPath;
    std::vector<std::string> mSearchFolders;
    std::string mResourcesFolder;
    std::mutex mMutex; // search list and current folder
    std::atomic<std::uint64_t> mChanges{0};
};

} // namespace Velmora
