#include "PipelineFakes.h"

namespace {

// Only the addresses matter, as handles. The index wraps, so the 65th handle equals the first, and
// Reset does not rewind it.
int g_handles[64];
int g_next;

void Log(const std::string& text)
{
    FakeWarplens& w = FakeWarplens::Get();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.calls.push_back(text);
}

std::string Rect(int l, int t, int r, int b)
{
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b);
}

}  // namespace

FakeWarplens& FakeWarplens::Get()
{
    static FakeWarplens instance;
    return instance;
}

void FakeWarplens::Reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    calls.clear();
    inW = inH = 320;
    outW = 200;
    outH = 100;
    live = 0;
    positions = {};
}

WarplensTable FakeWarplens::Table()
{
    WarplensTable t;
    t.FISHEYE_init = [](int type) -> FISHEYE_HANDLE {
        Log("init:" + std::to_string(type));
        ++Get().live;
        return &g_handles[g_next++ % 64];
    };
    t.FISHEYE_term = [](FISHEYE_HANDLE) {
        Log("term");
        --Get().live;
    };
    t.FISHEYE_SetViewMode = [](FISHEYE_HANDLE, int mount, int view) {
        Log("view:" + std::to_string(mount) + "," + std::to_string(view));
        return 0;
    };
    t.FISHEYE_SetPosition = [](FISHEYE_HANDLE, const WarplensPtzList* list) {
        // Log takes the same non-recursive mutex, so it must finish before the lock below is
        // taken, or this would deadlock.
        Log("setpos:" + std::to_string(list->count));
        std::lock_guard<std::mutex> lock(Get().mutex);
        Get().positions = *list;
    };
    t.FISHEYE_GetPosition = [](FISHEYE_HANDLE, WarplensPtzList* list) {
        std::lock_guard<std::mutex> lock(Get().mutex);
        *list = Get().positions;
    };
    t.FISHEYE_MouseEvent = [](FISHEYE_HANDLE, int event, short x, short y, int l, int tp, int r,
                              int b) {
        Log("mouse:" + std::to_string(event) + "@" + std::to_string(x) + "," + std::to_string(y) +
            " " + Rect(l, tp, r, b));
    };
    t.FISHEYE_MouseWheel = [](FISHEYE_HANDLE, short steps, short, short, int, int, int, int) {
        Log("wheel:" + std::to_string(steps));
        return true;
    };
    t.FISHEYE_GetOutputResolution = [](FISHEYE_HANDLE, int vw, int vh, int w, int h, int* inW,
                                       int* inH, int* outW, int* outH) {
        Log("res:" + std::to_string(vw) + "x" + std::to_string(vh) + " " + std::to_string(w) +
            "x" + std::to_string(h));
        // The sizes come from the fields, 200 x 100 out after Reset, whatever was asked for.
        FakeWarplens& f = Get();
        *inW = f.inW;
        *inH = f.inH;
        *outW = f.outW;
        *outH = f.outH;
    };
    t.FISHEYE_Draw = [](FISHEYE_HANDLE, int, int, int, int, void*, int* outW, int* outH,
                        void* out, int flag) {
        Log("draw:" + std::to_string(*outW) + "x" + std::to_string(*outH) + " flag " +
            std::to_string(flag));
        // A single marker byte shows that the output buffer was written; the rest keeps its
        // contents.
        static_cast<uint8_t*>(out)[0] = 0x5A;
        return true;
    };
    return t;
}
