#include "media/engine/CVidruneEngine.h"

#include <malloc.h>

#include <algorithm>
#include <new>

#include <QImage>

#include "media/engine/CFfmpegUse.h"
#include "media/engine/CMedia.h"
#include "media/engine/CYMediaDecoder.h"
#include "media/engine/FfmpegBinding.h"
#include "media/engine/GpuvidBinding.h"
#include "platform/core/CAutoLock.h"

CVidruneEngine& CVidruneEngine::Instance()
{
    static CVidruneEngine engine;
    return engine;
}

CVidruneEngine::CVidruneEngine()
{
    m_release = AddFfmpegRelease([this] { ReleaseDecoders(); });
}

CVidruneEngine::~CVidruneEngine() { RemoveFfmpegRelease(m_release); }

namespace {

// Every decoded picture goes to its caller in new buffers of several MB that
// are freed a frame later. Left to the allocator's defaults these come from
// fresh mappings each time and every page faults on first touch, costing more
// than the copy itself; keeping freed memory in the heap lets it be reused.
// Pictures are made on many decode threads: with an arena per thread each
// arena's 64 MB heaps are unmapped as soon as they empty, which brings the
// fresh mappings back, so one arena serves every thread (a few allocations
// per picture do not contend).
void KeepPictureMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace

void CVidruneEngine::Init(VidruneBitmap* const bitmaps[6], const char* folder)
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    if (m_users == 0) {
        KeepPictureMemory();
        for (int i = 0; i < 6; ++i)
            m_bitmaps[i] = bitmaps[i] ? *bitmaps[i] : nullptr;
        m_bitmaps[6] = m_bitmaps[2];
        LoadFfmpegLibraries(folder);
        LoadGpuvidLibrary(folder);
    }
    ++m_users;
}

void CVidruneEngine::Term()
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    if (m_users == 0)
        return;
    if (--m_users > 0)
        return;
    DestroyAllPorts();
    // The seventh entry repeats the third: each image is deleted once.
    std::sort(m_bitmaps.begin(), m_bitmaps.end());
    VidruneBitmap* last = std::unique(m_bitmaps.begin(), m_bitmaps.end());
    for (VidruneBitmap* it = m_bitmaps.begin(); it != last; ++it)
        delete *it;
    m_bitmaps.fill(nullptr);
    FreeCodecLibraries();
}

int CVidruneEngine::UserCount()
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    return m_users;
}

VidruneBitmap CVidruneEngine::Bitmap(int index)
{
    std::lock_guard<std::mutex> lock(m_lifeMutex);
    return index >= 0 && index < int(m_bitmaps.size()) ? m_bitmaps[index] : nullptr;
}

CMedia* CVidruneEngine::CreatePort(void* childWindow, void* parentWindow)
{
    if (!childWindow)
        return nullptr;
    CAutoLock lock(m_portLock);
    std::erase(m_ports, nullptr);
    for (PortIndex index = 1; index <= kMaxPorts; ++index) {
        const bool used = std::any_of(m_ports.begin(), m_ports.end(), [index](CMedia* port) {
            return port->GetPortIndex() == index;
        });
        if (used)
            continue;
        auto* port = new (std::nothrow) CMedia(childWindow, parentWindow, index);
        if (port)
            m_ports.push_back(port);
        return port;
    }
    return nullptr;
}

void CVidruneEngine::DestroyPort(CMedia* handle)
{
    // A port's sound decoder may hold FFmpeg objects.
    const CFfmpegUse use(CFfmpegUse::kWaitWhileChanging);
    CAutoLock lock(m_portLock);
    std::erase(m_ports, nullptr);
    auto it = std::find(m_ports.begin(), m_ports.end(), handle);
    if (!handle || it == m_ports.end())
        return;
    m_ports.erase(it);
    delete handle;
}

void CVidruneEngine::DestroyAllPorts()
{
    CAutoLock lock(m_portLock);
    for (CMedia* port : m_ports)
        delete port;
    m_ports.clear();
}

size_t CVidruneEngine::PortCount()
{
    CAutoLock lock(m_portLock);
    return m_ports.size();
}

void CVidruneEngine::InitDecoder()
{
    CAutoLock lock(m_decoderLock);
    ++m_decoderUsers;
}

void CVidruneEngine::TermDecoder()
{
    // Taken before the list: a decoder is either released by an unbinding or
    // deleted here with the library still bound, never in between.
    const CFfmpegUse use(CFfmpegUse::kWaitWhileChanging);
    std::vector<CYMediaDecoder*> doomed;
    {
        CAutoLock lock(m_decoderLock);
        if (m_decoderUsers > 0)
            --m_decoderUsers;
        if (m_decoderUsers == 0)
            doomed.swap(m_decoders);
    }
    for (CYMediaDecoder* d : doomed)
        delete d;
}

CYMediaDecoder* CVidruneEngine::CreateDecoder(void* callerValue)
{
    CAutoLock lock(m_decoderLock);
    auto* decoder = new (std::nothrow) CYMediaDecoder(callerValue, m_nextDecoderIndex.Next());
    if (decoder)
        m_decoders.push_back(decoder);
    return decoder;
}

void CVidruneEngine::DestroyDecoder(CYMediaDecoder* handle)
{
    const CFfmpegUse use(CFfmpegUse::kWaitWhileChanging);
    bool found = false;
    {
        CAutoLock lock(m_decoderLock);
        std::erase(m_decoders, nullptr);
        auto it = std::find(m_decoders.begin(), m_decoders.end(), handle);
        if (handle && it != m_decoders.end()) {
            m_decoders.erase(it);
            found = true;
        }
    }
    if (found)
        delete handle;
}

void CVidruneEngine::ReleaseDecoders()
{
    CAutoLock lock(m_decoderLock);
    for (CYMediaDecoder* decoder : m_decoders)
        if (decoder)
            decoder->Release();
}

int CVidruneEngine::DecoderUserCount()
{
    CAutoLock lock(m_decoderLock);
    return m_decoderUsers;
}

size_t CVidruneEngine::DecoderCount()
{
    CAutoLock lock(m_decoderLock);
    return m_decoders.size();
}
