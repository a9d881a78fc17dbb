#pragma once

#include <atomic>
#include <thread>

#include "updatemanager/src/installer.h"
#include "updatemanager/src/spscring.h"
#include "updater/basictools/csingleton.h"

namespace Velmora::UpdateManager
{
// Runs installers, uninstallers and archive extractions one at a time, away
// from the message thread. Records come in through mRequests and go back
// through mFinished; the queues carry pointers only.
class InstallThread : public CSingleton<InstallThread>
{
public:
    using Queue = SpscRing<Installer*, 33>;

    ~InstallThread() override;

    static InstallThread* GetInstance() { return CSingleton<InstallThread>::GetInstance(); }
    static void DestroyInstance() { CSingleton<InstallThread>::DestroyInstance(); }

    Queue mRequests;
    Queue mFinished;

private:
    friend class CSingleton<InstallThread>;
    InstallThread();

    void Run();
    void Work(Installer* installer);
    // Hands a record back; waits for room rather than lose its result.
    void Finish(Installer* installer);
    void SleepUnlessStopped(int milliseconds);

    std::atomic<bool> mStop{false};
    std::thread mThread;
};
} // namespace Velmora::UpdateManager
