// Holds a GPU context's decoder lock (the driver's context lock) for a scope,
// releasing it only when it was taken. The lock serialises decoder and parser
// creation and destruction on one GPU. Used on one thread; owns nothing.
#pragma once

#include "gpudecode/CNvDriver.h"

class CDecoderLockScope {
public:
    CDecoderLockScope(const CNvDriver& driver, CUvideoctxlock lock)
        : m_driver(driver), m_lock(lock), m_locked(driver.cuvidCtxLock(lock, 0) == CUDA_SUCCESS)
    {
    }
    ~CDecoderLockScope()
    {
        if (m_locked)
            m_driver.cuvidCtxUnlock(m_lock, 0);
    }
    CDecoderLockScope(const CDecoderLockScope&) = delete;
    CDecoderLockScope& operator=(const CDecoderLockScope&) = delete;

private:
    const CNvDriver& m_driver;
    const CUvideoctxlock m_lock;
    const bool m_locked;
};
