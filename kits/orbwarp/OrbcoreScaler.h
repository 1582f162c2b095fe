// Stand-in for the camera maker's Orbcore library, which Orbwarp needs: here
// it holds the picture scaler Orbwarp draws with. Stateless; any thread.
#pragma once

#include "kits/record/KitExport.h"

namespace Orbcore {

// Scales a 32-bit picture (rows without padding) into another, bilinear.
// False for null pictures, sizes below 1 or above 16384.
KIT_API bool ScalePicture(const void* in, int inW, int inH, void* out, int outW, int outH);

}  // namespace Orbcore
