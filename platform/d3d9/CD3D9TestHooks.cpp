/*
 * Holds process-wide settings that tests change and other code queries: availability flags, pitch
 * alignment, injected faults and a log of draw lines. They live in one HookState, reached through
 * State(). Fault and device-loss calls pass straight to CInjectedFaults, while the flags, the
 * alignment and the log are read and written under the mutex.
 */
#include "platform/d3d9/CD3D9TestHooks.h"

#include "platform/core/CInjectedFaults.h"

#include <mutex>

namespace {

struct HookState {
    // Not recursive: a hook that holds it must not call another hook that locks it.
    std::mutex mutex;
    bool d3dAvailable = true;
    bool exAvailable = true;
    CInjectedFaults faults{static_cast<size_t>(D3D9Call::Count)};
    uint32_t pitchAlignment = 64;
    bool logging = false;
    std::vector<std::string> log;
};

HookState& State()
{
    // Built on first use, so the hooks also work during static initialisation elsewhere.
    static HookState state;
    return state;
}

}  // namespace

void CD3D9TestHooks::Reset()
{
    HookState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // These values repeat the initialisers in HookState; change both together, or a reset will
    // differ from a fresh start.
    s.d3dAvailable = true;
    s.exAvailable = true;
    s.faults.Clear();
    s.pitchAlignment = 64;
    s.logging = false;
    s.log.clear();
}

void CD3D9TestHooks::SetDirect3DAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().d3dAvailable = available;
}

bool CD3D9TestHooks::Direct3DAvailable()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().d3dAvailable;
}

void CD3D9TestHooks::SetExAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().exAvailable = available;
}

bool CD3D9TestHooks::ExAvailable()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().exAvailable;
}

void CD3D9TestHooks::FailNext(D3D9Call call, HRESULT hr)
{
    State().faults.FailNext(static_cast<size_t>(call), hr);
}

HRESULT CD3D9TestHooks::Consume(D3D9Call call)
{
    return State().faults.Consume(static_cast<size_t>(call));
}

void CD3D9TestHooks::LoseDevices() { State().faults.Lose(); }

uint64_t CD3D9TestHooks::LossEpoch() { return State().faults.LossEpoch(); }

void CD3D9TestHooks::SetPitchAlignment(uint32_t bytes)
{
    // Values below 4 are raised, so 0 and 1 both give 4; larger ones are kept as given.
    std::lock_guard<std::mutex> lock(State().mutex);
    // QImage views of RGB surfaces need rows on 4-byte boundaries.
    State().pitchAlignment = bytes < 4 ? 4 : bytes;
}

uint32_t CD3D9TestHooks::PitchAlignment()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().pitchAlignment;
}

void CD3D9TestHooks::StartDrawLog()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    State().logging = true;
    // Starting again discards lines not yet taken.
    State().log.clear();
}

void CD3D9TestHooks::LogDraw(const std::string& line)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    // Tested under the same lock as the append, so the answer of an earlier DrawLogOn, which may
    // be out of date by now, does not matter.
    if (State().logging)
        State().log.push_back(line);
}

bool CD3D9TestHooks::DrawLogOn()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().logging;
}

std::vector<std::string> CD3D9TestHooks::TakeDrawLog()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    std::vector<std::string> out;
    // Leaves logging on, so later draws start a new list; Reset is what turns it off.
    out.swap(State().log);
    return out;
}
