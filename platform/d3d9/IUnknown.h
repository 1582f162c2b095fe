// The layer's reference counting is the platform core's (shared with the
// DirectDraw layer).
#pragma once

#include "platform/core/IUnknown.h"
