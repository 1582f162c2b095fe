// The back end of fisheyeInterface over the library's own engine (camera types
// 1 and 2): translates mount and view, applies stored positions at the next
// Draw, picks the picture sizes and steers sub-views like a joystick whose
// speed follows the drag distance and the time between frames. Owns its
// CDewarping. Not thread-safe: the caller serialises all calls on one handle.
#pragma once

#include "dewarp/CDewarping.h"
#include "dewarp/fisheyeInterface.h"

#include <cstdint>
#include <functional>

class ToveFisheye final : public fisheyeInterface {
public:
    // A millisecond clock that wraps at 2^32; only differences are used.
    using Clock = std::function<uint32_t()>;

    explicit ToveFisheye(int cameraType, Clock clock = {});
    ~ToveFisheye() override;
    ToveFisheye(const ToveFisheye&) = delete;
    ToveFisheye& operator=(const ToveFisheye&) = delete;

    int SetViewMode(int mount, int view) override;
    void SetPosition(const tagPTZ_LIST* list) override;
    void GetPosition(tagPTZ_LIST* list) override;
    void MouseEvent(int event, short x, short y, TileRect rect) override;
    bool MouseWheel(short steps, short x, short y, TileRect rect) override;
    void GetOutputResolution(int viewW, int viewH, int videoW, int videoH, int* inW, int* inH,
                             int* outW, int* outH) override;
    bool Draw(int viewW, int viewH, int inW, int inH, void* in, int* outW, int* outH, void* out,
              int flag) override;

    CDewarping& Engine() { return *m_engine; }
    int View() const { return m_view; }
    int Position() const { return m_position; }

private:
    static int Quadrant(int x, int y, const TileRect& rect);
    void Steer();

    CDewarping* m_engine;
    int32_t m_view = 0;
    int32_t m_position = 0;
    tagPTZ_LIST m_positions{};
    int32_t m_outWidth = 0, m_outHeight = 0;
    int32_t m_pressed = 0;
    int32_t m_pressX = 0, m_pressY = 0;
    int32_t m_dragging = 0;
    int32_t m_pressedSub = 0;
    int32_t m_dragX = 0, m_dragY = 0;
    double m_panSpeed = 0, m_tiltSpeed = 0;
    uint32_t m_lastDraw = 0;
    tagBuffer m_input{};
    tagBuffer m_output{};
    Clock m_clock;
};
