/*
 * Puts a manual clock and then DirectSound test mode in place for an object's lifetime, and undoes
 * both in the destructor body, before m_clock frees the clock.
 */
#include "SoundTestSupport.h"

#include <chrono>
#include <thread>

#include "platform/core/ClockSource.h"
#include "platform/dsound/IDirectSound8.h"

namespace soundtest {

CSteppedSoundMode::CSteppedSoundMode() : m_clock(std::make_unique<platform::CManualClock>())
{
    m_clock->SetAutoAdvance(false);
    platform::SetClockSource(m_clock.get());
    SetDirectSoundTestMode(true);
}

CSteppedSoundMode::~CSteppedSoundMode()
{
    SetDirectSoundTestMode(false);
    platform::SetClockSource(nullptr);
}

}  // namespace soundtest
