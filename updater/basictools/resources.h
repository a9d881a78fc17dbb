#pragma once

#include <list>
#include <string>

#include "updater/basictools/csingleton.h"

namespace Velmora
{
class Resources : public CSingleton<Resources>
{
public:
    ~Resources() override = default;

    static Resources* GetInstance() { return CSingleton<Resources>::GetInstance(); }

    std::string GetResourcesFolder() const;
    std::string GetProgramDataPath() const { return mProgramDataPath; }
    std::string GetProductName() const { return mProductName; }

private:
    friend class CSingleton<Resources>;
    Resources();

    std::string mProgramDataPath;
    std::string mProductName;
    std::list<std::string> mSearchFolders;
    std::string mResourcesFolder;
};
} // namespace Velmora
