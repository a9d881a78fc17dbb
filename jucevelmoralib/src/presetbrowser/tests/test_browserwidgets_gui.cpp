// The result list's own behaviour (favourite column, playlist cross, dragging, drops), the
// header's count text and options, and the small widgets of the browser.

#include "browserpaneltestsupport.h"

#include <gmock/gmock.h>

namespace {

using namespace BrowserPanelTest;

} // namespace
