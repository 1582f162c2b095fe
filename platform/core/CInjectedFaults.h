// The fault injection the stand-in layers share for their tests: the next
// call of a kind answers a chosen result instead of doing its work, and a loss
// counter that objects made before a loss compare with. Kinds are the layer's
// call enumeration as an index. Thread-safe (one mutex).
#pragma once

#include "platform/core/HResult.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class CInjectedFaults {
public:
    explicit CInjectedFaults(size_t kinds) : m_failNext(kinds, 0) {}

    // Forgets every failure still waiting (losses stay counted).
    void Clear();
    void FailNext(size_t kind, HRESULT hr);
    // The failure waiting for this kind, once; 0 (success) when none is.
    HRESULT Consume(size_t kind);

    void Lose();
    uint64_t LossEpoch() const;

private:
    mutable std::mutex m_mutex;
    std::vector<HRESULT> m_failNext;
    uint64_t m_lossEpoch = 0;
};
