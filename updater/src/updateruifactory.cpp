#include "updater/src/updateruifactory.h"

#include "updater/src/updaterwindow.h"

namespace Velmora::Updater
{
UpdaterUiFactory MakeUpdaterUiFactory()
{
    UpdaterUiFactory factory;
    factory.mMakeLook = [] { return std::make_unique<UpdaterLookAndFeel>(); };
    factory.mMakeWindow = [](const std::string& sku, const std::string& server) {
        return std::make_unique<UpdaterWindow>(sku, server);
    };
    factory.mNeedsDisplay = true;
    return factory;
}
} // namespace Velmora::Updater
