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

bool WaitFor(const std::function<bool()>& done)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > guard)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace soundtest
