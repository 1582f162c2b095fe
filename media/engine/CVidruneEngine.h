// The engine's process-wide state behind the facade: the user counts, the
// icon bitmaps, the port list, the decoder list and the decoder index
// counter. One instance.
// m_lifeMutex guards the engine user count and the bitmaps (engine life runs
// on the user-interface thread, but nothing relies on that); m_decoderLock
// guards the decoder user count, the decoder list and its index counter.
// Decoders are deleted outside the lock. m_portLock guards the port list;
// ports are deleted under it, so an index is free only once its port is gone
// (a port's destruction takes no engine lock).
// Unbinding FFmpeg releases what the listed decoders hold of it (a release
// registered with the binder, under m_decoderLock): a decoder that outlives
// Vidrune_term makes a new one at its next decode instead of calling the next
// library with the old one's objects. Deleting decoders or ports waits for an
// unbinding in progress, so it never frees through a library that is going.
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "media/engine/CIndexCounter.h"
#include "media/engine/CRendererList.h"
#include "media/engine/Vidrune.h"
#include "platform/core/CLock.h"

class CVidruneEngine {
public:
    static CVidruneEngine& Instance();

    void Init(VidruneBitmap* const bitmaps[6], const char* folder);
    void Term();
    int UserCount();
    VidruneBitmap Bitmap(int index);

    // Ports hold indices 1 to kMaxPorts, the lowest free one each; the picture
    // renderer's per-port tables have 32 entries.
    static constexpr int kMaxPorts = 31;
    CMedia* CreatePort(void* childWindow, void* parentWindow);
    void DestroyPort(CMedia* handle);
    size_t PortCount();
    // The picture renderers, one per parent window (their own lock; taken
    // inside the port list lock when ports are made or destroyed).
    CRendererList& Renderers() { return m_renderers; }

    void InitDecoder();
    void TermDecoder();
    CYMediaDecoder* CreateDecoder(void* callerValue);
    void DestroyDecoder(CYMediaDecoder* handle);
    int DecoderUserCount();
    size_t DecoderCount();

private:
    CVidruneEngine();
    ~CVidruneEngine();
    void DestroyAllPorts();
    void ReleaseDecoders();

    std::mutex m_lifeMutex;
    int m_users = 0;
    std::array<VidruneBitmap, 7> m_bitmaps{};
    CRendererList m_renderers;

    CLock m_portLock;
    std::vector<CMedia*> m_ports;

    CLock m_decoderLock;
    int m_decoderUsers = 0;
    std::vector<CYMediaDecoder*> m_decoders;
    CIndexCounter m_nextDecoderIndex;
    int m_release = 0;  // the binder's token for ReleaseDecoders
};
