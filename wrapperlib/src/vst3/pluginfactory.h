/*
 * Declares a factory that serves three generations of the VST3 factory interface from one object
 * and one list of classes. Its lifetime follows the reference count, while the class records and
 * the host context live as long as the factory or until replaced.
 */
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <vector>

namespace Velmora::WrapperLib {

// The module's class factory: keeps a copy of every registered class record (8-bit and UTF-16
// forms) with its create function. Reference counted; the module holds one reference.
class PluginFactory : public Steinberg::IPluginFactory3
{
public:
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    virtual ~PluginFactory();
    // A copy would hold the same host context pointer without a reference of its own, and both
    // destructors would release it.
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // False for a null record or a null create function.
    bool registerClass(const Steinberg::PClassInfo2* info, CreateFunction create, void* context = nullptr);
    bool isClassRegistered(const Steinberg::FUID& cid) const;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory, 2, 3
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

    // A snapshot only: another thread may change the count right after the load.
    Steinberg::uint32 GetRefCount() const { return mRefCount.load(); }

private:
    // Both record forms describe the same class and are filled together in registerClass, so
    // either getter gives matching data for an index.
    struct ClassEntry
    {
        Steinberg::PClassInfo2 mInfo8;
        Steinberg::PClassInfoW mInfo16;
        CreateFunction mCreate = nullptr;
        // Handed back unchanged to mCreate on each creation; the factory neither frees nor
        // inspects it.
        void* mContext = nullptr;
    };

    // Starts at 1 for the creator, so a first addRef returns 2 and the creator's own release can
    // bring it to zero.
    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    // Holds one reference while not null, given up on replacement or in the destructor.
    Steinberg::FUnknown* mHostContext = nullptr;
};

} // namespace Velmora::WrapperLib
