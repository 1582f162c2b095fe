// Test controls of the Orbwarp stand-in, process-wide: the call record,
// forced failures of InitFisheye and the count of live handles. Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "kits/record/KitExport.h"

namespace orbwarp_test {

// Recording on clears the record; calls are then kept until taken.
KIT_API void SetRecording(bool on);
KIT_API std::vector<std::string> TakeCalls();
// The next `times` calls of InitFisheye leave the handle null.
KIT_API void FailInit(int times);
KIT_API int LiveHandles();

}  // namespace orbwarp_test
