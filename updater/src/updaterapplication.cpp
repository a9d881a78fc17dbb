#include "updater/src/updaterapplication.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "updater/basictools/clog.h"
#include "updater/src/commandline.h"
#include "updater/src/relaunch.h"

namespace Velmora::Updater
{
namespace
{
UpdaterUiFactory gFactory;

juce::JUCEApplicationBase* CreateApplication()
{
    return new JUCEUpdaterApplication(gFactory);
}
} // namespace

JUCEUpdaterApplication::JUCEUpdaterApplication(UpdaterUiFactory factory) : mFactory(std::move(factory))
{
}

JUCEUpdaterApplication::~JUCEUpdaterApplication()
{
    // The window goes first: it may still use the look.
    mWindow.reset();
    mLookAndFeel.reset();
}

void JUCEUpdaterApplication::initialise(const juce::String&)
{
    std::vector<std::string> args;
    for (const juce::String& arg : getCommandLineParameterArray())
        args.push_back(arg.toStdString());

    const CommandLine commandLine = ParseCommandLine(args);
    SetRelaunchArguments(commandLine.mRelaunchArguments);
    if (commandLine.mUsageNeeded)
    {
        WriteUsage(std::cout);
        EndUpdater(1);
        return;
    }

    std::string reason;
    if (mFactory.mNeedsDisplay && !IsDisplayAvailable(reason))
    {
        std::cerr << "Error: the updater needs a display to show its window and " << reason
                  << "; nothing was downloaded." << std::endl;
        EndUpdater(1);
        return;
    }

    mLookAndFeel = mFactory.mMakeLook ? mFactory.mMakeLook() : std::make_unique<juce::LookAndFeel_V3>();
    juce::Desktop::getInstance().setDefaultLookAndFeel(mLookAndFeel.get());

    mWindow.reset();
    if (mFactory.mMakeWindow)
        mWindow = mFactory.mMakeWindow(commandLine.mSku, commandLine.mServer);
    if (mWindow == nullptr)
    {
        std::cerr << "Updater window not available" << std::endl;
        EndUpdater(1);
        return;
    }
    mWindow->StartUpdate();
}

void JUCEUpdaterApplication::shutdown()
{
    if (mWindow != nullptr)
        SetRelaunchRequested(mWindow->IsRelaunchRequested());
    mWindow.reset();
    juce::Desktop::getInstance().setDefaultLookAndFeel(nullptr);
}

bool IsDisplayAvailable(std::string& reason)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        reason = "DISPLAY is not set";
        return false;
    }
    // The toolkit finds no screen when it could not connect to the X server.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        reason = "no X server answers at DISPLAY=" + std::string(display);
        return false;
    }
    return true;
}

void EndUpdater(int exitCode)
{
    SetRelaunchRequested(false);
    if (auto* app = juce::JUCEApplicationBase::getInstance())
    {
        app->setApplicationReturnValue(exitCode);
        juce::JUCEApplicationBase::quit();
        return;
    }
    std::exit(exitCode);
}

int RunUpdater(int argc, const char* argv[], UpdaterUiFactory factory)
{
    gFactory = std::move(factory);
    juce::JUCEApplicationBase::createInstance = &CreateApplication;
    const int result = juce::JUCEApplicationBase::main(argc, argv);
    if (result != 0)
        return result;

    const std::vector<std::string> relaunch = GetRelaunchArguments();
    if (IsRelaunchRequested() && !relaunch.empty())
    {
        std::fflush(nullptr);
        if (StartRelaunch(BuildRelaunchCommand(relaunch)))
            ::_exit(0); // nothing of the updater runs after a successful start
        std::exit(1);
    }

    CLog::GetInstance();
    CLog::DestroyInstance();
    return 0;
}
} // namespace Velmora::Updater
