// CSetClock: the set's one clock. It maps wall time (the millisecond clock)
// to play time (CPlayOrder's time line) at the viewer's speed and direction;
// every channel's pictures fall due on it, so channels stay in step whatever
// their recorders' stamps did. Every command that moves the set unsets it;
// the scheduler anchors it at the first picture it shows. Used by the
// scheduler's turn and the commands, under the play control's map lock.
#pragma once

#include <cstdint>

class CSetClock {
public:
    void Reset() { m_set = false; }
    bool IsSet() const { return m_set; }
    // Play time `play` is reached at wall time `wall`.
    void Anchor(int64_t play, uint32_t wall);
    // speed: 1, 2 .. 64, the divisor in slow mode. A change keeps the play
    // time reached at `now`.
    void SetRate(int32_t speed, bool slow, int32_t forward, uint32_t now);
    int64_t PlayAt(uint32_t wall) const;
    // Wall ms from `now` until `play` falls due; at or below 0 it is due, and
    // late by as much.
    int64_t WallUntil(int64_t play, uint32_t now) const;
    // How far the clock has passed `play` at `now`, in play ms (negative:
    // not yet reached).
    int64_t PlayBehind(int64_t play, uint32_t now) const;

private:
    bool m_set = false;
    int64_t m_anchorPlay = 0;
    uint32_t m_anchorWall = 0;
    int64_t m_playPerWall = 1;  // fast play
    int64_t m_wallPerPlay = 1;  // slow play
    int32_t m_forward = 1;
};
