/*
 * Plays the Gpuvid library with plain functions over one file-wide state, which tests both steer
 * and read. The constructor resets that state and installs the table. After that Create records
 * the picture size, Push counts frames, and GetVideo draws the known picture once enough frames
 * were pushed.
 */
#include "FakeGpuvid.h"

namespace {

FakeGpuvidState g_state;
int g_session;  // the one session's address serves as its handle

NvidiaDecSession Create(uint32_t fourcc, int width, int height, uint32_t, const void*, int)
{
    // Counted before the failure check, so tests can see failed attempts too.
    ++g_state.creates;
    g_state.lastCreateFourcc = fourcc;
    if (g_state.createFails)
        return nullptr;
    g_state.width = width;
    g_state.height = height;
    return &g_session;
}

void Release(NvidiaDecSession) { ++g_state.releases; }

int Push(NvidiaDecSession, const uint8_t*, int, int flag)
{
    ++g_state.pushes;
    g_state.lastPushFlag = flag;
    return g_state.pushResult;
}

// Without a set pitch, width 64 gives 64 and width 66 gives (66 + 63) / 64 * 64 = 128.
int Pitch() { return g_state.pitch ? g_state.pitch : (g_state.width + 63) / 64 * 64; }

int GetVideo(NvidiaDecSession, uint8_t* planes[2], int pitches[2], uint32_t* fourcc, int width,
             int height)
{
    ++g_state.fetches;
    // With picturesAfter = 2 the first push still answers 600 and the second gives a picture. A
    // size other than the one passed to Create gives none either.
    if (g_state.pushes < g_state.picturesAfter || width != g_state.width ||
        height != g_state.height)
        return 600;
    const int pitch = Pitch();
    const int chromaRows = (height + 1) / 2;
    // The 0xEE filler stays in the row padding, so a reader that ignores the pitch picks up wrong
    // samples. For 66x49 at pitch 128 the buffer is 128 * (49 + 25) = 9472 bytes, with chroma
    // starting at 6272.
    g_state.nv12.assign(size_t(pitch) * (height + chromaRows), 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g_state.nv12[size_t(y) * pitch + x] = CFakeGpuvid::Luma(x, y);
    uint8_t* chroma = g_state.nv12.data() + size_t(pitch) * height;
    for (int y = 0; y < chromaRows; ++y)
        for (int x = 0; x < (width + 1) / 2; ++x) {
            chroma[size_t(y) * pitch + 2 * x] = CFakeGpuvid::Cb(x, y);
            chroma[size_t(y) * pitch + 2 * x + 1] = CFakeGpuvid::Cr(x, y);
        }
    // The planes point into the shared state: they hold until the next fetch refills the buffer or
    // a new CFakeGpuvid resets it.
    planes[0] = g_state.nv12.data();
    planes[1] = chroma;
    pitches[0] = pitches[1] = pitch;
    *fourcc = MakeFourcc('N', 'V', '1', '2');
    return 0;
}

int Lock(NvidiaDecSession)
{
    ++g_state.locks;
    return 0;
}

int UnLock(NvidiaDecSession)
{
    ++g_state.unlocks;
    return 0;
}

int Creatable(uint32_t, int* count)
{
    *count = g_state.creatable;
    return g_state.creatable;
}

}  // namespace

CFakeGpuvid::CFakeGpuvid()
{
    g_state = FakeGpuvidState{};
    m_table.NVIDIA_DEC_Create = Create;
    m_table.NVIDIA_DEC_Release = Release;
    m_table.NVIDIA_DEC_PushVideo = Push;
    m_table.NVIDIA_DEC_GetVideo = GetVideo;
    m_table.NVIDIA_DEC_Lock = Lock;
    m_table.NVIDIA_DEC_UnLock = UnLock;
    m_table.NVIDIA_DEC_GetCreatableDecoderCount = Creatable;
    SetGpuvidBinding(&m_table);
}

// The binding holds a pointer to the member table, so it must be taken out before the object goes.
CFakeGpuvid::~CFakeGpuvid() { SetGpuvidBinding(nullptr); }

FakeGpuvidState& CFakeGpuvid::State() { return g_state; }
