// StretchRect's YUV to RGB stretch through the media engine's bound swscale
// (see IBoundScaler). A YV12 picture shrunk across has its planes narrowed by
// OpenCV's resize first (SIMD, where swscale's shrinking loop is plain C);
// swscale then scales the rows and converts. Owns a few scaling contexts, one
// per source/destination geometry, so that tiles of different sizes do not
// rebuild each other's. Called from any upload or render thread under the
// stretching device's lock; m_mutex guards the contexts, since two devices may
// stretch at once, and the scratch planes and rows. Any job swscale cannot
// take (odd chroma offsets, no context for the geometry, the library not
// bound or being unbound) is handed back to the layer's own converter.
// The contexts go back to swscale when the engine unbinds it (a release
// registered with the binder), not when the scaler next notices the change:
// unloading a library frees none of its allocations.
#pragma once

#include "platform/d3d9/IBoundScaler.h"

#include <cstdint>
#include <mutex>
#include <vector>

struct FfmpegBinding;
struct SwsContext;

class CSwsBoundScaler final : public IBoundScaler {
public:
    CSwsBoundScaler();
    ~CSwsBoundScaler() override;
    CSwsBoundScaler(const CSwsBoundScaler&) = delete;
    CSwsBoundScaler& operator=(const CSwsBoundScaler&) = delete;

    // The one the renderers install; lives until the process ends.
    static CSwsBoundScaler& Shared();

    // Installs Shared() as the layer's bound scaler when the engine has bound
    // swscale; otherwise the layer keeps what it has.
    static void InstallIfBound();

    bool StretchYuv(const StretchYuvJob& job) override;

private:
    struct Geometry {
        int sourceFormat;
        int sourceWidth;
        int sourceHeight;
        int destinationWidth;
        int destinationHeight;
        bool operator==(const Geometry&) const = default;
    };
    struct Entry {
        Geometry geometry;
        SwsContext* context;
        uint64_t lastUse;
    };

    bool SameLibrary(const FfmpegBinding& ff) const;
    SwsContext* ContextFor(const Geometry& geometry);
    // Under m_mutex: swscale of the planes into the job's destination.
    bool Scale(const StretchYuvJob& job, const Geometry& geometry, const uint8_t* const planes[4],
               const int strides[4]);
    // Under m_mutex: every context back to the library that made it.
    void FreeContexts();

    std::mutex m_mutex;
    std::vector<Entry> m_contexts;
    std::vector<uint8_t> m_scratch;  // swscale's output rows, padded
    std::vector<uint8_t> m_narrow;   // YV12 planes narrowed to the destination width
    const void* m_library = nullptr;     // the swscale module the contexts came from
    const void* m_scaleEntry = nullptr;  // and where its sws_scale was then
    void (*m_freeContext)(SwsContext*) = nullptr;  // and its sws_freeContext
    uint64_t m_uses = 0;
    int m_release = 0;  // the binder's token for FreeContexts
};
