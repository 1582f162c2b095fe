// The reference count every object of the DirectSound stand-in carries: the
// object deletes itself when the last reference is released. The count is
// atomic, so references may be taken and dropped on any thread.
#pragma once

#include <atomic>

#include "platform/dsound/DSoundTypes.h"

class IUnknown {
public:
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    virtual HRESULT QueryInterface(REFIID, void** out)
    {
        if (out)
            *out = nullptr;
        return DSERR_NOINTERFACE;
    }
    unsigned long AddRef() { return ++m_refs; }
    unsigned long Release()
    {
        const unsigned long left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    IUnknown() = default;
    virtual ~IUnknown() = default;

private:
    std::atomic<unsigned long> m_refs{1};
};
