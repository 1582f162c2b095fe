/*
 * Keeps a linear map from wall to play time as one anchor pair, an integer ratio and a direction.
 * The queries compute from the anchor, so rounding does not build up between rate changes.
 */
#include "playback/CSetClock.h"

#include <algorithm>
#include <cstdlib>

void CSetClock::Anchor(int64_t play, uint32_t wall)
{
    m_anchorPlay = play;
    m_anchorWall = wall;
    m_set = true;
}

void CSetClock::SetRate(int32_t speed, bool slow, int32_t forward, uint32_t now)
{
    const int64_t magnitude = std::max<int64_t>(std::llabs(speed), 1);
    const int64_t playPerWall = slow ? 1 : magnitude;
    const int64_t wallPerPlay = slow ? magnitude : 1;
    const int32_t direction = forward ? 1 : 0;
    if (playPerWall == m_playPerWall && wallPerPlay == m_wallPerPlay && direction == m_forward)
        return;
    // Must run before the new ratio is stored: PlayAt still needs the old one, or the play time
    // would jump.
    if (m_set)
        Anchor(PlayAt(now), now);
    m_playPerWall = playPerWall;
    m_wallPerPlay = wallPerPlay;
    m_forward = direction;
}

int64_t CSetClock::PlayAt(uint32_t wall) const
{
    // The signed 32-bit difference survives a wrap of the wall counter, for times less than 2^31
    // ms apart.
    const int64_t elapsed = int32_t(wall - m_anchorWall);
    const int64_t moved = elapsed * m_playPerWall / m_wallPerPlay;
    return m_forward ? m_anchorPlay + moved : m_anchorPlay - moved;
}

int64_t CSetClock::WallUntil(int64_t play, uint32_t now) const
{
    // From the anchor, exactly: rounding the play time reached instead would
    // make a frame due up to a scale step early or late.
    const int64_t ahead = m_forward ? play - m_anchorPlay : m_anchorPlay - play;
    // Rounds up for both signs: at speed 4, 10 play ms ahead gives 3 wall ms, 10 behind gives -2.
    const int64_t dueWall = ahead >= 0
                                ? (ahead * m_wallPerPlay + m_playPerWall - 1) / m_playPerWall
                                : -((-ahead * m_wallPerPlay) / m_playPerWall);
    return dueWall - int64_t(int32_t(now - m_anchorWall));
}

int64_t CSetClock::PlayBehind(int64_t play, uint32_t now) const
{
    return m_forward ? PlayAt(now) - play : play - PlayAt(now);
}
