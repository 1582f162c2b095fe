/*
 * Passes each test control straight on to the process-wide call record, countdowns and live-object
 * count, which are defined here.
 */
#include "kits/imv1/Imv1TestControl.h"

#include "kits/imv1/Imv1Kit.h"

namespace imv1_kit {

CKitCountdown g_refuseVideoParams;
CKitCountdown g_refuseUpdate;
std::atomic<int> g_liveCameras{0};

// Built on first call, so a camera made during static initialisation elsewhere can already log.
CKitCallRecord& Record()
{
    static CKitCallRecord record("IMV1");
    return record;
}

}  // namespace imv1_kit

namespace imv1_test {

void SetRecording(bool on)
{
    imv1_kit::Record().SetRecording(on);
}
std::vector<std::string> TakeCalls()
{
    return imv1_kit::Record().Take();
}
void RefuseVideoParams(int times)
{
    imv1_kit::g_refuseVideoParams.Arm(times);
}
void RefuseUpdate(int times)
{
    imv1_kit::g_refuseUpdate.Arm(times);
}
int LiveCameras()
{
    return imv1_kit::g_liveCameras.load();
}

}  // namespace imv1_test
