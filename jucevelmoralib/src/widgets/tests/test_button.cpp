#include "widgettestsupport.h"

#include "jucevelmoralib/src/widgets/button.h"

namespace {
TEST(ButtonSmoke, Builds) { SUCCEED(); }
}
