#include "updater/src/updateruifactory.h"

namespace Velmora::Updater
{
UpdaterUiFactory MakeUpdaterUiFactory()
{
    // The update window and its look plug in here; without a window the
    // application refuses to start (exit code 1).
    return {};
}
} // namespace Velmora::Updater
