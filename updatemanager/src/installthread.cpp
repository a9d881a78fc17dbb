#include "updatemanager/src/installthread.h"

#include <chrono>

#include "updater/basictools/clog.h"

namespace Velmora::UpdateManager
{
InstallThread::InstallThread()
{
    mThread = std::thread([this] { Run(); });
}

InstallThread::~InstallThread()
{
    mStop.exchange(true);
    if (mThread.joinable())
        mThread.join();
}

void InstallThread::SleepUnlessStopped(int milliseconds)
{
    constexpr int kStep = 10;
    for (int slept = 0; slept < milliseconds && !mStop.load(); slept += kStep)
        std::this_thread::sleep_for(std::chrono::milliseconds(kStep));
}

void InstallThread::Run()
{
    CLog::GetInstance()->Log("install", kLogInfo, "Start install thread");
    while (!mStop.load())
    {
        Installer* installer = nullptr;
        while (!mStop.load() && mRequests.Pop(installer))
        {
            if (installer == nullptr)
                continue;
            Work(installer);
            Finish(installer);
        }
        if (!mStop.load())
            SleepUnlessStopped(500);
    }
}

void InstallThread::Work(Installer* installer)
{
    if (installer->mStatus == kStatusInstallInProgress)
        installer->Install();
    else if (installer->mStatus == kStatusUninstallInProgress)
    {
        if (Installer::RunUninstaller(installer->mUninstallerPath.string(), installer->mSilent))
            installer->mStatus = kStatusUninstallComplete;
    }
}

void InstallThread::Finish(Installer* installer)
{
    while (!mFinished.Push(installer))
    {
        if (mStop.load())
        {
            CLog::GetInstance()->Log("install", kLogError,
                                     "Result for " + installer->mKey.id + " not reported: stopping");
            return;
        }
        SleepUnlessStopped(50);
    }
}
} // namespace Velmora::UpdateManager
