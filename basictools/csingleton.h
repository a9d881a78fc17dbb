#pragma once

#include <atomic>
#include <mutex>

namespace Velmora {

// Lazy, mutex-guarded process-wide instance of T (one pointer and one mutex per T).
// T derives from CSingleton<T> and is default-constructible by it
// (declare `friend class CSingleton<T>;` when the constructor is private).
template <class T>
class CSingleton
{
public:
    static T* GetInstance()
    {
        T* instance = sInstance.load(std::memory_order_acquire);
        if (instance != nullptr)
            return instance;
        std::lock_guard<std::mutex> lock(sMutex);
        instance = sInstance.load(std::memory_order_relaxed);
        if (instance == nullptr)
        {
            instance = new T();
            sInstance.store(instance, std::memory_order_release);
        }
        return instance;
    }

    static void DestroyInstance()
    {
        if (sInstance.load(std::memory_order_acquire) == nullptr)
            return;
        std::lock_guard<std::mutex> lock(sMutex);
        T* instance = sInstance.exchange(nullptr, std::memory_order_acq_rel);
        delete instance;
    }

    // True when the instance exists (does not create it).
    static bool HasInstance() { return sInstance.load(std::memory_order_acquire) != nullptr; }

    virtual ~CSingleton() = default;

protected:
    CSingleton() = default;
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;

private:
    static inline std::atomic<T*> sInstance{nullptr};
    static inline std::mutex sMutex;
};

} // namespace Velmora
