#pragma once

// What the mapping manager's files share. Only they include it.

#include "basictools/clog.h"
#include "wrapperlib/src/params/parammappingmgr.h"

#include <exception>

namespace Velmora::WrapperLib {

// Brackets a change of the structures that the audio side reads; the outermost change
// publishes a fresh snapshot for the audio side when it ends.
class StructureChange
{
public:
    explicit StructureChange(ParamMappingMgr& manager)
        : mManager(manager)
    {
        ++mManager.mStructureChanges;
    }
    ~StructureChange()
    {
        if (--mManager.mStructureChanges != 0)
            return;
        try
        {
            mManager.PublishSnapshot();
        }
        catch (const std::exception& error)
        {
            VLOG("parameters", kLogError, "[Mapping] snapshot not published: ", error.what());
        }
    }
    StructureChange(const StructureChange&) = delete;
    StructureChange& operator=(const StructureChange&) = delete;

private:
    ParamMappingMgr& mManager;
};

} // namespace Velmora::WrapperLib
