// The picture renderer's base: start-up, release, the display's pixel format
// code, and the reference count of the ports that share the renderer. The
// last ReleaseRef deletes the renderer. The count is atomic; any thread.
#pragma once

#include <atomic>
#include <cstdint>

class CVideoRenderer {
public:
    CVideoRenderer() = default;
    CVideoRenderer(const CVideoRenderer&) = delete;
    CVideoRenderer& operator=(const CVideoRenderer&) = delete;
    virtual ~CVideoRenderer() = default;

    virtual int Init() = 0;
    virtual void Release() = 0;
    virtual int GetPixelFormat() = 0;

    int AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The new count; at 0 the renderer is deleted, so the caller must not
    // touch it again.
    int ReleaseRef()
    {
        const int left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<int32_t> m_refCount{0};
};
