#pragma once

#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "updater/src/iupdaterwindow.h"
#include "updater/src/updateflow.h"

namespace Velmora::Updater
{
// The look of the updater: version 3 of the toolkit's, with a flat progress bar.
class UpdaterLookAndFeel : public juce::LookAndFeel_V3
{
public:
    UpdaterLookAndFeel();
    void drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress,
                         const juce::String& text) override;
};

class UpdaterPanel : public juce::Component, public juce::Button::Listener
{
public:
    UpdaterPanel(const juce::String& name, std::function<void()> onLaunchInstaller, std::function<void()> onQuit);
    ~UpdaterPanel() override;

    void SetMessage(const juce::String& text);
    void ShowButtons();
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::Label mMessageLabel{"message"};
    double mProgress = 0.0;
    juce::ProgressBar mProgressBar{mProgress};
    juce::TextButton mLaunchInstallerButton{"Launch Installer"};
    juce::TextButton mQuitButton{"Quit"};
    std::function<void()> mOnLaunchInstaller;
    std::function<void()> mOnQuit;
};

// The "Auto Update" window: shows the progress of the one product's update.
class UpdaterWindow : public juce::DocumentWindow,
                      public juce::Timer,
                      public IUpdaterWindow,
                      private IUpdaterView
{
public:
    class SecondaryWindow : public juce::DocumentWindow
    {
    public:
        SecondaryWindow();
        void closeButtonPressed() override { setVisible(false); }
    };

    // onQuit ends the message loop (the application's quit by default).
    UpdaterWindow(const std::string& sku, const std::string& server, std::function<void()> onQuit = {},
                  std::function<void(int)> onEnd = {});
    ~UpdaterWindow() override;

    void StartUpdate() override;
    bool IsRelaunchRequested() const override { return mFlow.IsRelaunchRequested(); }
    virtual void StopListening();

    void closeButtonPressed() override;
    void timerCallback() override;
    void LaunchInstallerClicked() { mFlow.LaunchInstallerClicked(); }

    UpdaterPanel& GetPanel() { return mPanel; }
    UpdateFlow& GetFlow() { return mFlow; }

private:
    void SetMessage(const std::string& text) override;
    void SetProgress(double progress) override;
    double GetProgress() const override { return mPanel.mProgress; }
    void ShowButtons() override;
    void ShowWindow() override;
    void SetAlwaysOnTop(bool onTop) override { setAlwaysOnTop(onTop); }
    void Close() override { closeButtonPressed(); }
    void EndProcess(int exitCode) override;
    void Wait(int milliseconds) override;

    UpdaterPanel mPanel;
    SecondaryWindow mLogWindow;
    std::function<void()> mOnQuit;
    std::function<void(int)> mOnEnd;
    UpdateFlow mFlow;
};
} // namespace Velmora::Updater
