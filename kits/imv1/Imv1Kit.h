// The IMV1 stand-in's process-wide state behind its test controls: the call
// record, the forced refusals and the live-object count (atomics; the record
// has its own lock).
#pragma once

#include <atomic>

#include "kits/record/CKitCallRecord.h"
#include "kits/record/CKitCountdown.h"

namespace imv1_kit {

CKitCallRecord& Record();
extern CKitCountdown g_refuseVideoParams;
extern CKitCountdown g_refuseUpdate;
extern std::atomic<int> g_liveCameras;

}  // namespace imv1_kit
