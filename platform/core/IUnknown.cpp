/*
 * Keeps a reference count in each object and one live count for the process.
 */
#include "platform/core/IUnknown.h"

namespace {
std::atomic<int32_t> g_liveObjects{0};
}

IUnknown::IUnknown() { g_liveObjects.fetch_add(1, std::memory_order_relaxed); }

IUnknown::~IUnknown() { g_liveObjects.fetch_sub(1, std::memory_order_relaxed); }

uint32_t IUnknown::AddRef() { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t IUnknown::Release()
{
    // acq_rel makes other threads' earlier writes to the object visible to the thread that deletes
    // it.
    const uint32_t left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

int32_t IUnknown::LiveObjects() { return g_liveObjects.load(std::memory_order_relaxed); }
