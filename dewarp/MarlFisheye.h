// The back end of fisheyeInterface over the Orbwarp library (camera types 0, 3
// and every type no other back end claims): translates mount and view into
// Orbwarp's view mode at every Draw, keeps stored positions until the next
// Draw, and chooses the picture sizes it asks the caller for. Owns the
// Orbwarp handle; when Orbwarp gave none, every operation does nothing and
// Draw and MouseWheel answer false. Not thread-safe: the caller serialises
// all calls.
#pragma once

#include "dewarp/fisheyeInterface.h"
#include "kits/orbwarp/Orbwarp.h"

class MarlFisheye final : public fisheyeInterface {
public:
    MarlFisheye();
    ~MarlFisheye() override;
    MarlFisheye(const MarlFisheye&) = delete;
    MarlFisheye& operator=(const MarlFisheye&) = delete;

    int SetViewMode(int mount, int view) override;
    void SetPosition(const tagPTZ_LIST* list) override;
    void GetPosition(tagPTZ_LIST* list) override;
    void MouseEvent(int event, short x, short y, TileRect rect) override;
    bool MouseWheel(short steps, short x, short y, TileRect rect) override;
    void GetOutputResolution(int viewW, int viewH, int videoW, int videoH, int* inW, int* inH,
                             int* outW, int* outH) override;
    bool Draw(int viewW, int viewH, int inW, int inH, void* in, int* outW, int* outH, void* out,
              int flag) override;

    static Fisheye::VIEWMODE OrbwarpViewMode(int mount, int view);

private:
    void* m_handle = nullptr;
    int32_t m_mount = 0;
    int32_t m_view = 0;
    tagPTZ_LIST m_positions{};
};
