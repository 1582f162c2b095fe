// Helpers for the sound tests: the DirectSound test mode with a stepped clock,
// and the tests' wait on a condition.
#pragma once

#include <functional>
#include <memory>

#include "platform/core/ManualClock.h"
#include "support/WaitFor.h"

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

using ::WaitFor;

}  // namespace soundtest
