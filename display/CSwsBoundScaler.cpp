#include "display/CSwsBoundScaler.h"

#include "media/engine/CFfmpegUse.h"
#include "media/engine/FfmpegBinding.h"
#include "platform/d3d9/CStretchBlitter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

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

// OpenCV spreads a resize of more than about 1.5 x 65536 destination pixels
// over its thread pool. From many upload threads at once that costs far more
// CPU than it saves, so the planes are resized in bands below that size,
// each on the calling thread.
constexpr int kSerialBandPixels = 65536;

// Resizes a plane across only (rows stay rows), band by band.
void NarrowPlane(const uint8_t* source, size_t sourceStride, int sourceWidth, int rows, uint8_t* destination,
                 int destinationWidth)
{
    const cv::Mat from(rows, sourceWidth, CV_8UC1, const_cast<uint8_t*>(source), sourceStride);
    cv::Mat to(rows, destinationWidth, CV_8UC1, destination, static_cast<size_t>(destinationWidth));
    const int bandRows = std::max(1, kSerialBandPixels / destinationWidth);
    for (int top = 0; top < rows; top += bandRows) {
        const int bottom = std::min(rows, top + bandRows);
        cv::Mat band = to.rowRange(top, bottom);
        cv::resize(from.rowRange(top, bottom), band, band.size(), 0, 0, cv::INTER_LINEAR);
    }
}

}  // namespace

CSwsBoundScaler::CSwsBoundScaler()
{
    m_release = AddFfmpegRelease([this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        FreeContexts();
    });
}

CSwsBoundScaler::~CSwsBoundScaler()
{
    // No unbinding between here and the end: the contexts' library is still
    // loaded (its unbinding would have run the release).
    const CFfmpegUse use(CFfmpegUse::kWaitWhileChanging);
    RemoveFfmpegRelease(m_release);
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
    for (Entry& entry : m_contexts)
        m_freeContext(entry.context);
    m_contexts.clear();
    m_library = nullptr;
    m_scaleEntry = nullptr;
    m_freeContext = nullptr;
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
        m_freeContext = ff.sws_freeContext;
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
        m_freeContext(oldest->context);
        m_contexts.erase(oldest);
    }
    m_contexts.push_back(Entry{g, context, m_uses});
    return context;
}

bool CSwsBoundScaler::StretchYuv(const StretchYuvJob& job)
{
    const CFfmpegUse use;
    if (!use.Held())
        return false;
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
        if (static_cast<int>(job.destinationWidth) < RectWidth(s)) {
            // swscale shrinks across with a plain C loop; OpenCV's resize
            // does it with SIMD. The planes are narrowed first, and swscale
            // is left the rows and the conversion.
            const int width = static_cast<int>(job.destinationWidth);
            const int chromaWidth = (width + 1) / 2;
            const int chromaRows = (sourceRows + 1) / 2;
            const size_t lumaBytes = static_cast<size_t>(width) * sourceRows;
            const size_t chromaBytes = static_cast<size_t>(chromaWidth) * chromaRows;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_narrow.resize(lumaBytes + 2 * chromaBytes);
            uint8_t* narrow[3] = {m_narrow.data(), m_narrow.data() + lumaBytes, m_narrow.data() + lumaBytes + chromaBytes};
            try {
                NarrowPlane(planes[0], static_cast<size_t>(strides[0]), RectWidth(s), sourceRows, narrow[0], width);
                for (int k = 1; k < 3; ++k)
                    NarrowPlane(planes[k], static_cast<size_t>(strides[k]), (RectWidth(s) + 1) / 2, chromaRows,
                                narrow[k], chromaWidth);
            } catch (const cv::Exception&) {
                return false;
            }
            const uint8_t* narrowed[4] = {narrow[0], narrow[1], narrow[2], nullptr};
            const int narrowStrides[4] = {width, chromaWidth, chromaWidth, 0};
            return Scale(job, Geometry{format, width, sourceRows, width, static_cast<int>(job.destinationHeight)},
                         narrowed, narrowStrides);
        }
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
    return Scale(job, geometry, planes, strides);
}

bool CSwsBoundScaler::Scale(const StretchYuvJob& job, const Geometry& geometry, const uint8_t* const planes[4],
                            const int strides[4])
{
    const FfmpegBinding& ff = VidruneFfmpeg();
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
