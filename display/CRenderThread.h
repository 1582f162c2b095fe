// The tile renderer's own thread: calls one cycle function over and over
// while it runs. Started and stopped by CD3DRender2 on the window thread.
#pragma once

#include "platform/core/CThreadLauncher.h"

#include <functional>

class CRenderThread : public CThreadLauncher {
public:
    explicit CRenderThread(std::function<void()> cycle) : m_cycle(std::move(cycle)) {}
    ~CRenderThread() override { Stop(0xFFFFFFFFu); }

protected:
    void Run() override
    {
        while (IsRunning())
            m_cycle();
    }

private:
    std::function<void()> m_cycle;
};
