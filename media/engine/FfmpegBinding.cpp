/*
 * Loads three FFmpeg libraries at run time and keeps their handles and function pointers in one
 * table, g_ffmpeg. Loading opens a library, checks its major version and only then binds its
 * names; the Ready methods later tell from the non-null slots what can be used. Readers reach the
 * table through g_current, which can be pointed at a replacement. Loading and freeing both take
 * g_bindMutex, then change the table between CFfmpegUse::BeginChange and EndChange.
 */
#include "media/engine/FfmpegBinding.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "media/engine/CFfmpegUse.h"
#include "media/engine/DebugLog.h"
#include "media/engine/LibraryBinding.h"

namespace {

FfmpegBinding g_ffmpeg;
// Holds the address of g_ffmpeg or of a replacement, never null, so VidruneFfmpeg dereferences it
// unchecked. Loading and freeing work on g_ffmpeg whichever table is in force.
std::atomic<const FfmpegBinding*> g_current{&g_ffmpeg};
std::mutex g_bindMutex;
std::atomic<bool> g_systemFallback{true};
// Taken inside g_bindMutex; releases run under it.
std::mutex g_releaseMutex;
// Ordered by token, so releases run in the order they were added.
std::map<int, FfmpegRelease> g_releases;
int g_nextRelease = 1;

// Loads one library whose version function must report `major`; the work
// folder's copy first, then the system one. A copy of another major version
// has a different ABI and is refused.
HMODULE LoadVersioned(const char* folder, const char* fileName, const char* versionName,
                      unsigned major)
{
    // A refused copy is closed before the next candidate is tried. An empty path, which
    // LibraryPathInFolder gives for a missing folder or an overlong path, counts as a failed load.
    auto tryLoad = [&](const std::string& path) -> HMODULE {
        if (path.empty())
            return nullptr;
        HMODULE h = LoadLibraryA(path.c_str());
        if (!h)
            return nullptr;
        // FFmpeg packs its version with the major number above bit 16: 57.28.100 is (57 << 16) |
        // (28 << 8) | 100, and AV_VERSION_MAJOR shifts it back to 57.
        auto version = reinterpret_cast<unsigned (*)()>(GetProcAddress(h, versionName));
        if (version && AV_VERSION_MAJOR(version()) == major)
            return h;
        // Must come before FreeLibrary, because version() is code inside the module. A library
        // without the version function is logged as 0.x.
        DebugLog("%s: version %u.x refused, %u.x wanted \r\n", path.c_str(),
                 version ? AV_VERSION_MAJOR(version()) : 0u, major);
        FreeLibrary(h);
        return nullptr;
    };
    HMODULE h = tryLoad(LibraryPathInFolder(folder, fileName));
    // Also reached when the folder's copy was present but refused for its version.
    if (!h && g_systemFallback.load())
        h = tryLoad(fileName);
    if (!h)
        DebugLog("%s could not be loaded \r\n", fileName);
    return h;
}

void BindAvutil(FfmpegBinding& t, HMODULE h)
{
    BindName(h, t.avutil_version, "avutil_version");
    BindName(h, t.av_frame_alloc, "av_frame_alloc");
    BindName(h, t.av_frame_free, "av_frame_free");
    BindName(h, t.av_frame_get_buffer, "av_frame_get_buffer");
    BindName(h, t.av_image_fill_arrays, "av_image_fill_arrays");
    BindName(h, t.av_pix_fmt_desc_get, "av_pix_fmt_desc_get");
    // These last three are left out of AvutilReady: without them decoding still works, and only
    // PictureBuffersReady fails.
    BindName(h, t.av_buffer_create, "av_buffer_create");
    BindName(h, t.av_image_fill_linesizes, "av_image_fill_linesizes");
    BindName(h, t.av_image_fill_plane_sizes, "av_image_fill_plane_sizes");
}

void BindSwscale(FfmpegBinding& t, HMODULE h)
{
    BindName(h, t.swscale_version, "swscale_version");
    BindName(h, t.sws_getContext, "sws_getContext");
    BindName(h, t.sws_scale, "sws_scale");
    BindName(h, t.sws_freeContext, "sws_freeContext");
}

void BindAvcodec(FfmpegBinding& t, HMODULE h)
{
    BindName(h, t.avcodec_version, "avcodec_version");
    BindName(h, t.avcodec_free_context, "avcodec_free_context");
    BindName(h, t.avcodec_find_decoder, "avcodec_find_decoder");
    BindName(h, t.avcodec_alloc_context3, "avcodec_alloc_context3");
    BindName(h, t.avcodec_open2, "avcodec_open2");
    BindName(h, t.av_packet_alloc, "av_packet_alloc");
    BindName(h, t.av_packet_free, "av_packet_free");
    BindName(h, t.avcodec_send_packet, "avcodec_send_packet");
    BindName(h, t.avcodec_receive_frame, "avcodec_receive_frame");
    BindName(h, t.avcodec_flush_buffers, "avcodec_flush_buffers");
    BindName(h, t.avcodec_align_dimensions2, "avcodec_align_dimensions2");
    BindName(h, t.avcodec_default_get_buffer2, "avcodec_default_get_buffer2");
}

// The part that CodecReady and ScalerReady share, so a missing avutil name turns both off.
bool AvutilReady(const FfmpegBinding& t)
{
    return t.hAvutil && t.avutil_version && t.av_frame_alloc && t.av_frame_free &&
           t.av_frame_get_buffer && t.av_image_fill_arrays && t.av_pix_fmt_desc_get;
}

}  // namespace

// Does not look at swscale, so decoders can run while the converters cannot.
bool FfmpegBinding::CodecReady() const
{
    return AvutilReady(*this) && hAvcodec && avcodec_version && avcodec_free_context &&
           avcodec_find_decoder && avcodec_alloc_context3 && avcodec_open2 && av_packet_alloc &&
           av_packet_free && avcodec_send_packet && avcodec_receive_frame &&
           avcodec_flush_buffers;
}

bool FfmpegBinding::ScalerReady() const
{
    return AvutilReady(*this) && hSwscale && swscale_version && sws_getContext && sws_scale &&
           sws_freeContext;
}

bool FfmpegBinding::PictureBuffersReady() const
{
    return CodecReady() && av_buffer_create && av_image_fill_linesizes &&
           av_image_fill_plane_sizes && avcodec_align_dimensions2 && avcodec_default_get_buffer2;
}

// The acquire load pairs with the release store in SetFfmpegBinding, so a reader that sees a
// replacement also sees its contents. The result refers to the live table and is no snapshot.
const FfmpegBinding& VidruneFfmpeg() { return *g_current.load(std::memory_order_acquire); }

// Keeps only the address: the replacement must stay alive until another table is set and its
// readers are done.
void SetFfmpegBinding(const FfmpegBinding* replacement)
{
    g_current.store(replacement ? replacement : &g_ffmpeg, std::memory_order_release);
}

void LoadFfmpegLibraries(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_bindMutex);
    CFfmpegUse::BeginChange();
    DebugLog("LoadFfmpegLibraries: Path= %s \r\n", folder ? folder : "");
    FfmpegBinding& t = g_ffmpeg;
    // Each library is tested by its own handle, so a repeated call retries only what is absent:
    // with avutil and swscale held, only avcodec is tried again.
    if (!t.hAvutil) {
        // The number in the file name and the headers' major version must change together: with
        // headers of major 58, a libavutil.so.57 reporting 57 would be refused.
        t.hAvutil = LoadVersioned(folder, "libavutil.so.57", "avutil_version",
                                  LIBAVUTIL_VERSION_MAJOR);
        if (t.hAvutil)
            BindAvutil(t, t.hAvutil);
    }
    if (!t.hSwscale) {
        t.hSwscale = LoadVersioned(folder, "libswscale.so.6", "swscale_version",
                                   LIBSWSCALE_VERSION_MAJOR);
        if (t.hSwscale)
            BindSwscale(t, t.hSwscale);
    }
    if (!t.hAvcodec) {
        t.hAvcodec = LoadVersioned(folder, "libavcodec.so.59", "avcodec_version",
                                   LIBAVCODEC_VERSION_MAJOR);
        if (t.hAvcodec)
            BindAvcodec(t, t.hAvcodec);
    }
    CFfmpegUse::EndChange();
}

void FreeCodecLibraries()
{
    std::lock_guard<std::mutex> lock(g_bindMutex);
    CFfmpegUse::BeginChange();
    {
        // Freeing a library frees none of the objects it allocated: they go
        // back through it while it is still there.
        std::lock_guard<std::mutex> releasing(g_releaseMutex);
        // Runs with g_releaseMutex held, so a release that adds or removes a registration would
        // deadlock. Entries stay in the map afterwards and run again at the next free unless
        // removed.
        for (auto& [token, release] : g_releases)
            release();
    }
    // Reverse of the load order: users before the libraries they depend on.
    for (HMODULE h : {g_ffmpeg.hAvcodec, g_ffmpeg.hSwscale, g_ffmpeg.hAvutil}) {
        if (h)
            FreeLibrary(h);
    }
    // Null handles make the Ready checks fail and let a later LoadFfmpegLibraries load everything
    // afresh.
    g_ffmpeg = FfmpegBinding{};
    CFfmpegUse::EndChange();
}

int AddFfmpegRelease(FfmpegRelease release)
{
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    const int token = g_nextRelease++;
    g_releases.emplace(token, std::move(release));
    return token;
}

// A token that is unknown or already removed erases nothing.
void RemoveFfmpegRelease(int token)
{
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    g_releases.erase(token);
}

// Read during loading only; libraries already held are not affected.
void SetFfmpegSystemFallback(bool enabled) { g_systemFallback.store(enabled); }
