// Reference counting shared by every object of the software Direct3D and
// DirectDraw layers.
// An object starts with one reference and deletes itself on the last Release.
// A process-wide count of live objects lets tests prove that a full release
// leaves nothing behind. Thread-safe (atomic counts).
#pragma once

#include <atomic>
#include <cstdint>

class IUnknown {
public:
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    uint32_t AddRef();
    uint32_t Release();

    // Objects of this layer alive now, all kinds together.
    static int32_t LiveObjects();

protected:
    IUnknown();
    virtual ~IUnknown();

private:
    std::atomic<uint32_t> m_refs{1};
};

// Releases *p when it is set and clears it.
template <typename T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}
