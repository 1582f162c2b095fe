#include "media/engine/CFfmpegUse.h"

#include <atomic>

namespace {

// Uses held on all threads, and whether the binder is changing the table.
// Sequentially consistent on both sides: a use counts itself before it looks
// at the flag, the binder raises the flag before it looks at the count, so
// one of the two always sees the other.
std::atomic<int> g_uses{0};
std::atomic<bool> g_changing{false};
thread_local int t_depth = 0;
thread_local int t_saved = 0;  // the binder's own depth before its change

bool TryEnter()
{
    g_uses.fetch_add(1);
    if (!g_changing.load())
        return true;
    if (g_uses.fetch_sub(1) == 1)
        g_uses.notify_all();
    return false;
}

}  // namespace

CFfmpegUse::CFfmpegUse(Mode mode)
{
    if (t_depth > 0) {
        ++t_depth;
        m_held = true;
        return;
    }
    while (!TryEnter()) {
        if (mode == kRefuseWhileChanging)
            return;
        g_changing.wait(true);
    }
    t_depth = 1;
    m_held = true;
}

CFfmpegUse::~CFfmpegUse()
{
    if (!m_held)
        return;
    if (--t_depth > 0)
        return;
    if (g_uses.fetch_sub(1) == 1 && g_changing.load())
        g_uses.notify_all();
}

void CFfmpegUse::BeginChange()
{
    // A binder called from inside a use waits for the others only.
    const int own = t_depth > 0 ? 1 : 0;
    g_changing.store(true);
    for (int held = g_uses.load(); held != own; held = g_uses.load())
        g_uses.wait(held);
    // The binder's thread alone may call the libraries now (the releases do).
    t_saved = t_depth;
    t_depth = t_depth > 0 ? t_depth : 1;
}

void CFfmpegUse::EndChange()
{
    t_depth = t_saved;
    g_changing.store(false);
    g_changing.notify_all();
}

bool CFfmpegUse::Changing() { return g_changing.load(); }
