#include "platform/d3d9/CD3D9TestHooks.h"

#include <array>
#include <mutex>

namespace {

struct HookState {
    std::mutex mutex;
    bool d3dAvailable = true;
    bool exAvailable = true;
    std::array<HRESULT, static_cast<size_t>(D3D9Call::Count)> failNext{};
    uint64_t lossEpoch = 0;
    uint32_t pitchAlignment = 64;
    bool logging = false;
    std::vector<std::string> log;
};

HookState& State()
{
    static HookState state;
    return state;
}

}  // namespace

void CD3D9TestHooks::Reset()
{
    HookState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.d3dAvailable = true;
    s.exAvailable = true;
    s.failNext.fill(S_OK);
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
    std::lock_guard<std::mutex> lock(State().mutex);
    State().failNext[static_cast<size_t>(call)] = hr;
}

HRESULT CD3D9TestHooks::Consume(D3D9Call call)
{
    std::lock_guard<std::mutex> lock(State().mutex);
    HRESULT& slot = State().failNext[static_cast<size_t>(call)];
    const HRESULT hr = slot;
    slot = S_OK;
    return hr;
}

void CD3D9TestHooks::LoseDevices()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    ++State().lossEpoch;
}

uint64_t CD3D9TestHooks::LossEpoch()
{
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().lossEpoch;
}

void CD3D9TestHooks::SetPitchAlignment(uint32_t bytes)
{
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
    State().log.clear();
}

void CD3D9TestHooks::LogDraw(const std::string& line)
{
    std::lock_guard<std::mutex> lock(State().mutex);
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
    out.swap(State().log);
    return out;
}
