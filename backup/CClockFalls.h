// CClockFalls: tells, frame by frame in reading order, where a recorder's
// clock was put back. A video stamp below one already read is a fall of the
// clock unless B-frame reordering explains it: a B-frame's stamp fills a hole
// between two pictures already read, while a repeated moment lands on or
// right beside one. Fed by one reader at a time; no lock.
#pragma once

#include <array>
#include <cstdint>

class CClockFalls {
public:
    // The next video frame's stamp (ms). The size of the fall in ms when the
    // clock was put back just before this frame, else 0: the frame would
    // have been stamped that much later by a clock that kept on.
    int64_t Next(int64_t stampMs);
    void Reset()
    {
        m_count = 0;
        m_next = 0;
    }
    // The smallest step between pictures seen so far (a default before any).
    int64_t Step() const { return m_step > 0 ? m_step : kDefaultStepMs; }
    bool KnowsStep() const { return m_step > 0; }

private:
    static constexpr int64_t kDefaultStepMs = 40;
    static constexpr int kWindow = 8;
    static constexpr int64_t kReorderSteps = 4;
    static constexpr int64_t kLeastStepMs = 5;
    void Push(int64_t stampMs);

    std::array<int64_t, kWindow> m_recent{};
    int m_count = 0;
    int m_next = 0;
    int64_t m_last = 0;
    int64_t m_step = 0;
    int m_rises = 0;  // the rises the step was learned from (0, 1, 2 or more), kept across Reset
};
