// The updater's application and entry with a scripted window, so that start-up,
// exit codes and the relaunch can be driven from tests.
#include <cstdlib>
#include <fstream>

#include "updater/src/updaterapplication.h"

using namespace Velmora::Updater;

namespace
{
struct HarnessLook : juce::LookAndFeel_V3
{
};

class ScriptedWindow : public IUpdaterWindow
{
public:
    ScriptedWindow(std::string sku, std::string server) : mSku(std::move(sku)), mServer(std::move(server)) {}

    void StartUpdate() override
    {
        const char* mode = std::getenv("UPDATER_HARNESS_MODE");
        const std::string m = mode != nullptr ? mode : "close";
        if (const char* out = std::getenv("UPDATER_HARNESS_OUT"))
        {
            std::ofstream file(out);
            const bool ours = dynamic_cast<HarnessLook*>(&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
            file << "sku=" << mSku << "\nserver=" << mServer << "\nlook=" << (ours ? "ours" : "other") << "\n";
        }
        if (m == "refuse")
        {
            EndUpdater(1);
            return;
        }
        mRelaunch = m == "install";
        juce::MessageManager::callAsync([] { juce::JUCEApplicationBase::quit(); });
    }

    bool IsRelaunchRequested() const override { return mRelaunch; }

private:
    std::string mSku;
    std::string mServer;
    bool mRelaunch = false;
};
} // namespace

int main(int argc, char* argv[])
{
    UpdaterUiFactory factory;
    factory.mMakeLook = [] { return std::make_unique<HarnessLook>(); };
    factory.mMakeWindow = [](const std::string& sku, const std::string& server) {
        return std::make_unique<ScriptedWindow>(sku, server);
    };
    return RunUpdater(argc, const_cast<const char**>(argv), std::move(factory));
}
