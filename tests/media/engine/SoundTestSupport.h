// Helpers for the sound tests: the DirectSound test mode with a stepped clock,
// and a wait on a condition with a hang guard.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/ManualClock.h"

namespace soundtest {

// Test mode on and a manual clock that moves only when the test steps it, for
// the lifetime of the object.
class CSteppedSoundMode {
public:
    CSteppedSoundMode();
    ~CSteppedSoundMode();
    platform::CManualClock& Clock() { return *m_clock; }

private:
    std::unique_ptr<platform::CManualClock> m_clock;
};

// Polls until done answers true; false when the hang guard (60 s) ran out.
bool WaitFor(const std::function<bool()>& done);

}  // namespace soundtest
