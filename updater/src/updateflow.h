#pragma once

#include <string>

#include "updatemanager/src/updatemanager.h"

namespace Velmora::Updater
{
// What the update flow needs of its window.
class IUpdaterView
{
public:
    virtual ~IUpdaterView() = default;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetProgress(double progress) = 0;
    virtual double GetProgress() const = 0;
    virtual void ShowButtons() = 0;
    virtual void ShowWindow() = 0;          // visible, in front, always on top, 50 ms timer running
    virtual void SetAlwaysOnTop(bool onTop) = 0;
    virtual void Close() = 0;               // ends the message loop
    virtual void EndProcess(int exitCode) = 0;
    virtual void Wait(int milliseconds) = 0; // blocks the message thread
};

// The window's logic: registers the one product, drives the update manager
// and turns the product's status into texts, progress and the end of the run.
class UpdateFlow : public IEventListener<UpdateManager::ProductChangedEvent>
{
public:
    static constexpr int kMaxResumes = 5;

    UpdateFlow(IUpdaterView& view, const std::string& sku, const std::string& server);
    ~UpdateFlow() override;

    UpdateFlow(const UpdateFlow&) = delete;
    UpdateFlow& operator=(const UpdateFlow&) = delete;

    void StartUpdate();
    void StopListening();
    void OnEvent(const UpdateManager::ProductChangedEvent& event) override;
    void Tick();
    void LaunchInstallerClicked();

    bool IsFinished() const { return mFinished; }
    bool IsRelaunchRequested() const { return mRelaunchRequested; }
    bool IsInstallerLaunched() const { return mInstallerLaunched; }
    int GetDownloadRetries() const { return mDownloadRetries; }
    UpdateManager::UpdateManager& GetManager() { return mManager; }
    const UpdateManager::ProductKey& GetProductKey() const { return mProductKey; }

private:
    UpdateManager::ProductEntry* LookUp();
    void ShowFailure(const UpdateManager::ProductEntry& entry);

    IUpdaterView& mView;
    UpdateManager::UpdateManager mManager;
    bool mFinished = false;
    UpdateManager::ProductKey mProductKey;
    bool mRelaunchRequested = false;
    bool mInstallerLaunched = false;
    int mDownloadRetries = 0;
    bool mListening = false;
};
} // namespace Velmora::Updater
