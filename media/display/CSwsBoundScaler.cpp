#include "media/display/CSwsBoundScaler.h"

#include "media/engine/FfmpegBinding.h"
#include "platform/d3d9/CStretchBlitter.h"

#include <algorithm>
#include <cstring>

namespace {

// Enough for every tile size of the largest layout mix without thrashing.
constexpr size_t kMaxContexts = 8;

// Room after each scratch row, and after the last, for swscale's overshoot.
constexpr size_t kScratchPadding = 256;

// Two-tap filters as the own converter uses: a 1080p picture into a quarter
// tile costs a fraction of what swscale's area-sized bilinear taps cost.
constexpr int kScaleFlags = SWS_FAST_BILINEAR;

}  // namespace

CSwsBoundScaler::~CSwsBoundScaler()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    FreeContexts();
}

CSwsBoundScaler& CSwsBoundScaler::Shared()
{
    // Never destroyed: render threads of renderers in static storage may
    // still stretch while the process ends.
    static CSwsBoundScaler* shared = new CSwsBoundScaler;
    return *shared;
}

void CSwsBoundScaler::InstallIfBound()
{
    if (VidruneFfmpeg().ScalerReady())
        CStretchBlitter::SetBoundScaler(&Shared());
}

void CSwsBoundScaler::FreeContexts()
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    // Contexts of a library that was freed meanwhile went with it.
    const bool sameLibrary = SameLibrary(ff) && ff.sws_freeContext;
    for (Entry& entry : m_contexts)
        if (sameLibrary)
            ff.sws_freeContext(entry.context);
    m_contexts.clear();
    m_library = nullptr;
    m_scaleEntry = nullptr;
}

bool CSwsBoundScaler::SameLibrary(const FfmpegBinding& ff) const
{
    // A library freed and loaded again may come back under the same handle;
    // at another address its code, and so the contexts, would not be valid.
    return ff.hSwscale && ff.hSwscale == m_library && reinterpret_cast<const void*>(ff.sws_scale) == m_scaleEntry;
}

SwsContext* CSwsBoundScaler::ContextFor(const Geometry& g)
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!SameLibrary(ff)) {
        FreeContexts();
        m_library = ff.hSwscale;
        m_scaleEntry = reinterpret_cast<const void*>(ff.sws_scale);
    }
    ++m_uses;
    for (Entry& entry : m_contexts)
        if (entry.geometry == g) {
            entry.lastUse = m_uses;
            return entry.context;
        }
    SwsContext* context = ff.sws_getContext(g.sourceWidth, g.sourceHeight, static_cast<AVPixelFormat>(g.sourceFormat),
                                            g.destinationWidth, g.destinationHeight, AV_PIX_FMT_BGRA, kScaleFlags,
                                            nullptr, nullptr, nullptr);
    if (!context)
        return nullptr;
    if (m_contexts.size() >= kMaxContexts) {
        auto oldest = std::min_element(m_contexts.begin(), m_contexts.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        ff.sws_freeContext(oldest->context);
        m_contexts.erase(oldest);
    }
    m_contexts.push_back(Entry{g, context, m_uses});
    return context;
}

bool CSwsBoundScaler::StretchYuv(const StretchYuvJob& job)
{
    const FfmpegBinding& ff = VidruneFfmpeg();
    if (!ff.ScalerReady() || !job.destination || job.destinationWidth == 0 || job.destinationHeight == 0)
        return false;
    const RECT& s = job.source;
    // Shrinking by n rows or more, only every n-th row is handed over (a
    // longer stride, fewer rows): the two-tap filter would not weigh the
    // others anyway, and swscale would still scale each of them across.
    const int rowStep = std::max(1, RectHeight(s) / static_cast<int>(job.destinationHeight));
    const int sourceRows = (RectHeight(s) + rowStep - 1) / rowStep;
    const uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    AVPixelFormat format = AV_PIX_FMT_NONE;
    if (job.format == D3DFMT_YV12) {
        // Chroma is shared by 2 x 2 pixels: an odd offset has no plane origin.
        if ((s.left | s.top) & 1)
            return false;
        format = AV_PIX_FMT_YUV420P;
        planes[0] = job.planes[0] + static_cast<size_t>(s.top) * job.pitches[0] + s.left;
        for (int k = 1; k < 3; ++k)
            planes[k] = job.planes[k] + static_cast<size_t>(s.top / 2) * job.pitches[k] + s.left / 2;
        for (int k = 0; k < 3; ++k)
            strides[k] = job.pitches[k] * rowStep;
    } else if (job.format == D3DFMT_YUY2) {
        if (s.left & 1)
            return false;
        format = AV_PIX_FMT_YUYV422;
        planes[0] = job.planes[0] + static_cast<size_t>(s.top) * job.pitches[0] + static_cast<size_t>(s.left) * 2;
        strides[0] = job.pitches[0] * rowStep;
    } else {
        return false;
    }
    const Geometry geometry{format, RectWidth(s), sourceRows, static_cast<int>(job.destinationWidth),
                            static_cast<int>(job.destinationHeight)};
    std::lock_guard<std::mutex> lock(m_mutex);
    SwsContext* context = ContextFor(geometry);
    if (!context)
        return false;
    // swscale's SIMD output may write whole blocks past the width it was
    // given, which would land in the neighbouring tile: it writes into a
    // padded row buffer, and only the rectangle is copied out.
    const size_t rowBytes = static_cast<size_t>(geometry.destinationWidth) * 4;
    const size_t scratchPitch = ((rowBytes + 63) & ~size_t{63}) + kScratchPadding;
    m_scratch.resize(scratchPitch * static_cast<size_t>(geometry.destinationHeight) + kScratchPadding);
    uint8_t* scratch[4] = {m_scratch.data(), nullptr, nullptr, nullptr};
    const int scratchStrides[4] = {static_cast<int>(scratchPitch), 0, 0, 0};
    if (ff.sws_scale(context, planes, strides, 0, geometry.sourceHeight, scratch, scratchStrides) !=
        geometry.destinationHeight)
        return false;
    for (int y = 0; y < geometry.destinationHeight; ++y)
        std::memcpy(job.destination + static_cast<size_t>(y) * job.destinationPitch,
                    m_scratch.data() + static_cast<size_t>(y) * scratchPitch, rowBytes);
    return true;
}
