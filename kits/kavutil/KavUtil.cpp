// The library's exported calls over a table of sessions by number.
#include "kits/kavutil/KavUtil.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "backup/TextCoding.h"
#include "kits/kavutil/CSignatureSession.h"

#define KAVUTIL_EXPORT __attribute__((visibility("default")))

namespace {

// Guards the table, the last number and the sessions themselves, which have no lock of their own.
std::mutex g_lock;
std::map<int32_t, std::unique_ptr<CSignatureSession>> g_sessions;
int32_t g_lastSession = 0;

// Call with g_lock held, and keep it while using the pointer: a term call may delete the session
// once the lock is free.
CSignatureSession* Find(int32_t session)
{
    const auto it = g_sessions.find(session);
    return it == g_sessions.end() ? nullptr : it->second.get();
}

}  // namespace

extern "C" {

KAVUTIL_EXPORT int32_t KAVUTIL_init_signature(const char16_t* path)
{
    if (!path || !*path)
        return 0;
    // Opened before the lock is taken, so file access here does not hold up calls on other
    // sessions.
    std::unique_ptr<CSignatureSession> session =
        CSignatureSession::Open(Utf16ToUtf8(std::u16string(path)));
    if (!session)
        return 0;
    std::lock_guard<std::mutex> hold(g_lock);
    // Numbers run upward and skip 0 and those still in use.
    do {
        // After INT32_MAX the count restarts at 1, so 0 stays free to mean failure.
        g_lastSession = g_lastSession == INT32_MAX ? 1 : g_lastSession + 1;
    } while (g_sessions.count(g_lastSession));
    g_sessions[g_lastSession] = std::move(session);
    return g_lastSession;
}

KAVUTIL_EXPORT int32_t KAVUTIL_verify_signature(int32_t session)
{
    // Held for the whole slice, so other sessions wait for at most one slice per call.
    std::lock_guard<std::mutex> hold(g_lock);
    CSignatureSession* s = Find(session);
    return s ? s->Verify() : 2;
}

KAVUTIL_EXPORT int32_t KAVUTIL_progress_signature(int32_t session)
{
    std::lock_guard<std::mutex> hold(g_lock);
    CSignatureSession* s = Find(session);
    return s ? s->Progress() : 0;
}

KAVUTIL_EXPORT int32_t KAVUTIL_term_signature(int32_t session)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_sessions.erase(session) ? 1 : 0;
}

}  // extern "C"
