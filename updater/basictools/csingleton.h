#pragma once

#include <atomic>
#include <mutex>

// Lazy process-wide instance of T. The first test is lock-free (acquire load);
// creation and destruction happen under the type's mutex. An instance still
// alive at process exit is deleted by an exit-time destructor registered when
// it was created.
template <class T>
class CSingleton
{
public:
    virtual ~CSingleton() = default;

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
            static ExitGuard guard;
            (void)guard;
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

    static bool HasInstance() { return sInstance.load(std::memory_order_acquire) != nullptr; }

protected:
    CSingleton() = default;

private:
    struct ExitGuard
    {
        ~ExitGuard() { DestroyInstance(); }
    };

    inline static std::atomic<T*> sInstance{nullptr};
    inline static std::mutex sMutex;
};
