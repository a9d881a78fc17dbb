#include "updater/src/updaterwindow.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "updater/src/updaterapplication.h"

namespace Velmora::Updater
{
UpdaterLookAndFeel::UpdaterLookAndFeel()
{
    setColour(juce::ProgressBar::foregroundColourId, juce::Colour(0xffadd8e6));
}

void UpdaterLookAndFeel::drawProgressBar(juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                         double progress, const juce::String& text)
{
    const juce::Colour background = bar.findColour(juce::ProgressBar::backgroundColourId);
    const juce::Colour foreground = bar.findColour(juce::ProgressBar::foregroundColourId);
    g.fillAll(background);
    const double p = std::clamp(progress, 0.0, 1.0);
    g.setColour(foreground);
    g.fillRect(0, 0, static_cast<int>(width * p), height);
    if (text.isNotEmpty())
    {
        g.setColour(juce::Colour::contrasting(background, foreground));
        g.setFont(juce::Font(static_cast<float>(height) * 0.6f));
        g.drawText(text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

UpdaterPanel::UpdaterPanel(const juce::String& name, std::function<void()> onLaunchInstaller,
                           std::function<void()> onQuit)
    : juce::Component(name), mOnLaunchInstaller(std::move(onLaunchInstaller)), mOnQuit(std::move(onQuit))
{
    mMessageLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(mMessageLabel);
    addAndMakeVisible(mProgressBar);
    addChildComponent(mLaunchInstallerButton);
    addChildComponent(mQuitButton);
    mLaunchInstallerButton.addListener(this);
    mQuitButton.addListener(this);
}

UpdaterPanel::~UpdaterPanel()
{
    mLaunchInstallerButton.removeListener(this);
    mQuitButton.removeListener(this);
}

void UpdaterPanel::SetMessage(const juce::String& text)
{
    mMessageLabel.setText(text, juce::sendNotificationAsync);
}

void UpdaterPanel::ShowButtons()
{
    mProgressBar.setVisible(false);
    mLaunchInstallerButton.setVisible(true);
    mQuitButton.setVisible(true);
}

void UpdaterPanel::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mMessageLabel.setBounds(0, 0, w, h / 2);
    const int c = 3 * h / 4;
    const int b = std::min(h / 2, 30);
    mProgressBar.setBounds(10, c - b, w - 20, b);
    mLaunchInstallerButton.setBounds(w / 4 - 55, c - 24, 110, 24);
    mQuitButton.setBounds(3 * w / 4 - 55, c - 24, 110, 24);
}

void UpdaterPanel::buttonClicked(juce::Button* button)
{
    if (button == &mLaunchInstallerButton && mOnLaunchInstaller)
        mOnLaunchInstaller();
    else if (button == &mQuitButton && mOnQuit)
        mOnQuit();
}

UpdaterWindow::SecondaryWindow::SecondaryWindow()
    : juce::DocumentWindow("Log window", juce::Colours::white, juce::DocumentWindow::allButtons, true)
{
}

UpdaterWindow::UpdaterWindow(const std::string& sku, const std::string& server, std::function<void()> onQuit,
                             std::function<void(int)> onEnd)
    : juce::DocumentWindow("Auto Update", juce::Colour(0xffd3d3d3), juce::DocumentWindow::closeButton, true),
      mPanel("main", [this] { LaunchInstallerClicked(); }, [this] { closeButtonPressed(); }),
      mOnQuit(std::move(onQuit)),
      mOnEnd(std::move(onEnd)),
      mFlow(*this, sku, server)
{
}

UpdaterWindow::~UpdaterWindow()
{
    stopTimer();
    mFlow.StopListening();
    clearContentComponent();
}

void UpdaterWindow::StopListening()
{
    stopTimer();
    mFlow.StopListening();
}

void UpdaterWindow::StartUpdate()
{
    mPanel.setBounds(0, 0, 300, 100);
    mFlow.StartUpdate();
}

void UpdaterWindow::ShowWindow()
{
    setUsingNativeTitleBar(true);
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        centreWithSize(mPanel.getWidth(), mPanel.getHeight());
    else
        setSize(mPanel.getWidth(), mPanel.getHeight()); // no screen to centre on

    // Set before the window has a peer: the peer is then created on top.
    setAlwaysOnTop(true);
    setVisible(true);
    setContentNonOwned(&mPanel, true);
    toFront(true);
    startTimer(50);
}

void UpdaterWindow::SetMessage(const std::string& text)
{
    mPanel.SetMessage(juce::String::fromUTF8(text.c_str()));
}

void UpdaterWindow::SetProgress(double progress)
{
    mPanel.mProgress = progress;
}

void UpdaterWindow::ShowButtons()
{
    mPanel.ShowButtons();
}

void UpdaterWindow::EndProcess(int exitCode)
{
    if (mOnEnd)
        mOnEnd(exitCode);
    else
        EndUpdater(exitCode);
}

void UpdaterWindow::Wait(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void UpdaterWindow::closeButtonPressed()
{
    if (mOnQuit)
        mOnQuit();
    else
        juce::JUCEApplicationBase::quit();
}

void UpdaterWindow::timerCallback()
{
    try
    {
        mFlow.Tick();
    }
    catch (const std::exception& e)
    {
        std::cout << "Update failed: " << e.what() << std::endl;
        closeButtonPressed();
    }
}
} // namespace Velmora::Updater
