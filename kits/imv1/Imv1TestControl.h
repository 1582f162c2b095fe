// Test controls of the IMV1 stand-in, process-wide: the call record, forced
// refusals of SetVideoParams and Update, and the count of live kit objects.
// Thread-safe.
#pragma once

#include <string>
#include <vector>

#include "kits/record/KitExport.h"

namespace imv1_test {

// Recording on clears the record; calls are then kept until taken.
KIT_API void SetRecording(bool on);
KIT_API std::vector<std::string> TakeCalls();
// The next `times` calls of SetVideoParams (or Update) answer IMV_REFUSED.
KIT_API void RefuseVideoParams(int times);
KIT_API void RefuseUpdate(int times);
KIT_API int LiveCameras();

}  // namespace imv1_test
