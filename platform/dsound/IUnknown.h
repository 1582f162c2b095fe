// The layer's reference counting is the platform core's (shared with the
// Direct3D and DirectDraw layers): atomic counts, so references may be taken
// and dropped on any thread.
#pragma once

#include "platform/core/IUnknown.h"
#include "platform/dsound/DSoundTypes.h"
