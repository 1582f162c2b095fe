#include "backup/CClockFalls.h"

#include <algorithm>
#include <limits>

void CClockFalls::Push(int64_t stampMs)
{
    m_recent[size_t(m_next)] = stampMs;
    m_next = (m_next + 1) % kWindow;
    m_count = std::min(m_count + 1, kWindow);
    m_last = stampMs;
}

int64_t CClockFalls::Next(int64_t stampMs)
{
    if (m_count == 0) {
        Push(stampMs);
        return 0;
    }
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (int i = 0; i < m_count; ++i)
        highest = std::max(highest, m_recent[size_t(i)]);
    if (stampMs > highest) {
        // Steps under kLeastStepMs are a wandering camera clock, not a frame rate.
        const int64_t step = stampMs - m_last;
        if (step >= kLeastStepMs && step <= 1000) {
            m_step = m_step == 0 ? step : std::min(m_step, step);
            m_rises = std::min(m_rises + 1, 2);
        }
        Push(stampMs);
        return 0;
    }
    int64_t below = std::numeric_limits<int64_t>::min(), above = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < m_count; ++i) {
        const int64_t t = m_recent[size_t(i)];
        if (t <= stampMs)
            below = std::max(below, t);
        if (t >= stampMs)
            above = std::min(above, t);
    }
    // A camera's first rise after its key frame may pass over the B-frames
    // stored after the picture it leans on: a stamp between the two is the
    // first of those, and tells the step.
    if (m_rises == 1 && below != std::numeric_limits<int64_t>::min() &&
        stampMs - below >= kLeastStepMs && above - stampMs >= kLeastStepMs) {
        m_step = std::min({m_step, stampMs - below, above - stampMs});
        Push(stampMs);
        return 0;
    }
    const int64_t step = Step();
    // Below every stamp kept (just after the window was emptied): a B-frame
    // lies at most a few pictures before the reference read before it.
    const bool fillsHole = below == std::numeric_limits<int64_t>::min()
                               ? highest - stampMs <= kReorderSteps * step && above - stampMs >= step / 2
                               : above - below >= step * 3 / 2 && stampMs - below >= step / 2 &&
                                     above - stampMs >= step / 2;
    if (fillsHole) {
        Push(stampMs);
        return 0;
    }
    const int64_t fall = highest + step - stampMs;
    m_count = 0;
    m_next = 0;
    Push(stampMs);
    return fall;
}
