#pragma once

// The image cache lives beside the look and feel; this header keeps older includes working.
#include "jucevelmoralib/src/velmoraimagemanager.h"
