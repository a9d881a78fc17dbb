#pragma once

#include "updater/src/updaterapplication.h"

namespace Velmora::Updater
{
// The look and the window of the shipped program.
UpdaterUiFactory MakeUpdaterUiFactory();
} // namespace Velmora::Updater
