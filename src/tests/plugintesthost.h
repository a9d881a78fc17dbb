#pragma once

#include "wrapperlib/src/vst3/tests/vst3testhost.h"
