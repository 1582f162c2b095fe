// Makes a CUDA context current on the calling thread for a scope and pops it
// again, but only when the push succeeded, so the thread's context stack is
// balanced on every path. Used on one thread; owns nothing.
#pragma once

#include "gpudecode/CNvDriver.h"

class CCudaContextScope {
public:
    CCudaContextScope(const CNvDriver& driver, CUcontext context)
        : m_driver(driver), m_result(driver.cuCtxPushCurrent(context))
    {
    }
    ~CCudaContextScope() { Leave(); }
    CCudaContextScope(const CCudaContextScope&) = delete;
    CCudaContextScope& operator=(const CCudaContextScope&) = delete;

    CUresult Result() const { return m_result; }
    bool Entered() const { return m_result == CUDA_SUCCESS && !m_left; }
    void Leave()
    {
        if (!Entered())
            return;
        m_left = true;
        CUcontext popped = nullptr;
        m_driver.cuCtxPopCurrent(&popped);
    }

private:
    const CNvDriver& m_driver;
    const CUresult m_result;
    bool m_left = false;
};
