#pragma once

#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "updater/src/iupdaterwindow.h"

namespace Velmora::Updater
{
struct UpdaterUiFactory
{
    std::function<std::unique_ptr<juce::LookAndFeel>()> mMakeLook;
    std::function<std::unique_ptr<IUpdaterWindow>(const std::string& sku, const std::string& server)> mMakeWindow;
    // The window is a desktop window: without a display the run ends before
    // anything is registered or downloaded.
    bool mNeedsDisplay = false;
};

// Whether a display can show the window; otherwise why not.
bool IsDisplayAvailable(std::string& reason);

class JUCEUpdaterApplication : public juce::JUCEApplication
{
public:
    explicit JUCEUpdaterApplication(UpdaterUiFactory factory);
    ~JUCEUpdaterApplication() override;

    const juce::String getApplicationName() override { return "Updater"; }
    const juce::String getApplicationVersion() override { return "1.4.2.306"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;

private:
    UpdaterUiFactory mFactory;
    std::unique_ptr<IUpdaterWindow> mWindow;
    std::unique_ptr<juce::LookAndFeel> mLookAndFeel;
};

// Ends the run with the given exit code: the message loop stops and no relaunch
// happens. The caller returns at once (nothing more is shown).
void EndUpdater(int exitCode);

// Program entry: runs the application and, after its loop, the relaunch.
int RunUpdater(int argc, const char* argv[], UpdaterUiFactory factory);
} // namespace Velmora::Updater
