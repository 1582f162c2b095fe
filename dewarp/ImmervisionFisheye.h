// The back end of fisheyeInterface over the IMV1 panomorph-lens kit (camera
// types 4 to 8): chooses the kit's lens, camera position and view type, hands
// it the pictures at the first Draw (and again after a change or a failed
// update), applies stored positions to the kit's four views, and turns drags
// and wheel notches into relative position changes. Owns the kit object and
// the two picture records. Not thread-safe: the caller serialises all calls.
#pragma once

#include <array>
#include <memory>

#include "dewarp/fisheyeInterface.h"
#include "kits/imv1/IMV_CameraInterface.h"

class ImmervisionFisheye final : public fisheyeInterface {
public:
    explicit ImmervisionFisheye(int cameraType);
    ~ImmervisionFisheye() override;
    ImmervisionFisheye(const ImmervisionFisheye&) = delete;
    ImmervisionFisheye& operator=(const ImmervisionFisheye&) = delete;

    int SetViewMode(int mount, int view) override;
    void SetPosition(const tagPTZ_LIST* list) override;
    void GetPosition(tagPTZ_LIST* list) override;
    void MouseEvent(int event, short x, short y, TileRect rect) override;
    bool MouseWheel(short steps, short x, short y, TileRect rect) override;
    void GetOutputResolution(int viewW, int viewH, int videoW, int videoH, int* inW, int* inH,
                             int* outW, int* outH) override;
    bool Draw(int viewW, int viewH, int inW, int inH, void* in, int* outW, int* outH, void* out,
              int flag) override;

private:
    // The kit view (1 to 4) under a point of the tile; `other` where the kit's
    // view type has no such rule.
    int KitViewAt(int x, int y, const TileRect& rect, int other) const;
    unsigned ViewSetup();
    void KitSetup();
    bool SetUpVideo(bool changed);
    void ApplyPositions();

    std::unique_ptr<IMV_CameraInterface> m_camera;
    std::unique_ptr<IMV_Buffer> m_inBuffer;
    std::unique_ptr<IMV_Buffer> m_outBuffer;
    int32_t m_reinitPending = 0;
    int32_t m_kitView = 0;
    int32_t m_viewMode = 0;
    int32_t m_kitPosition = 1;
    std::array<char, 6> m_lensCode{};
    tagPTZ_LIST m_positions{};
    int32_t m_pressX = 0, m_pressY = 0;
    int32_t m_dragging = 0;
    int32_t m_pressedView = 0;
    float m_dragX = 0, m_dragY = 0;
};
