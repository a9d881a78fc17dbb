/*
 * Answers a host's questions about the plug-in classes of a module and creates instances of them.
 * Registration appends records to one list, and a record's position there is the index that the
 * info getters take. Creation ignores the index and searches the same list by class id, then asks
 * the new object for the wanted interface. Classes therefore have to be registered before a host
 * counts or creates them.
 */
#include "wrapperlib/src/vst3/pluginfactory.h"

#include <cstring>

namespace Velmora::WrapperLib {

using namespace Steinberg;

PluginFactory::PluginFactory(const PFactoryInfo& info) : mFactoryInfo(info)
{
}

PluginFactory::~PluginFactory()
{
    if (mHostContext != nullptr)
        mHostContext->release();
}

bool PluginFactory::registerClass(const PClassInfo2* info, CreateFunction create, void* context)
{
    // Refusing a null create function here lets createInstance call the stored pointer unchecked.
    if (info == nullptr || create == nullptr)
        return false;
    ClassEntry entry;
    entry.mInfo8 = *info;
    // The UTF-16 form is derived once, at registration, so getClassInfoUnicode only has to copy
    // it.
    entry.mInfo16.fromAscii(*info);
    entry.mCreate = create;
    entry.mContext = context;
    // Duplicate ids are not rejected: both entries are counted, but createInstance stops at the
    // first match.
    mClasses.push_back(entry);
    return true;
}

bool PluginFactory::isClassRegistered(const FUID& cid) const
{
    for (const ClassEntry& entry : mClasses)
        if (FUnknownPrivate::iidEqual(entry.mInfo8.cid, cid.toTUID()))
            return true;
    return false;
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // The four interfaces form one inheritance chain, so a single pointer serves every accepted
    // id.
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        // This reference belongs to the caller, who must release it.
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API PluginFactory::release()
{
    // The count is kept in a local because the member is gone after delete this.
    const uint32 count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    *info = mFactoryInfo;
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    // With three classes, 0 to 2 pass; -1 must be stopped before the cast to an unsigned index
    // makes it huge.
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    const PClassInfo2& source = mClasses[static_cast<std::size_t>(index)].mInfo8;
    // PClassInfo lacks the later fields of PClassInfo2, so the shared ones are copied singly into
    // a zeroed record.
    std::memset(static_cast<void*>(info), 0, sizeof(PClassInfo));
    std::memcpy(info->cid, source.cid, sizeof(TUID));
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof(info->category));
    std::memcpy(info->name, source.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    *info = mClasses[static_cast<std::size_t>(index)].mInfo8;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (index < 0 || index >= countClasses())
        return kInvalidArgument;
    *info = mClasses[static_cast<std::size_t>(index)].mInfo16;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    for (const ClassEntry& entry : mClasses)
    {
        // A class id is 16 bytes a host may hand over anywhere (a string literal, a buffer).
        if (std::memcmp(entry.mInfo8.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = nullptr;
        // An exception from the create function must not cross into the host; it ends as
        // kOutOfMemory, like a null result.
        try
        {
            instance = entry.mCreate(entry.mContext);
        }
        catch (...)
        {
            instance = nullptr;
        }
        if (instance == nullptr)
            return kOutOfMemory;
        const tresult result = instance->queryInterface(iid, obj);
        // Drops the creation reference. After a successful query the caller's reference keeps the
        // object alive; after a failed one nothing here holds it any longer.
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context)
{
    // The new context gains its reference before the old one loses its own, so passing the same
    // pointer again cannot destroy it in between. Null just clears the held context.
    if (context != nullptr)
        context->addRef();
    if (mHostContext != nullptr)
        mHostContext->release();
    mHostContext = context;
    return kResultOk;
}

} // namespace Velmora::WrapperLib
