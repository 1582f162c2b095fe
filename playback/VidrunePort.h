// The engine's port facade as the audio output uses it; the declarations
// live with the rest of the facade, and tests may link a recording fake.
#pragma once

#include "media/engine/Vidrune.h"
