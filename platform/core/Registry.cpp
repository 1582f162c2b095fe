/*
 * Opening a key allocates a small handle that holds the sub-key's path; setting or deleting a
 * value through it appends one entry to a shared record. No values are stored, so a delete is
 * recorded whether or not the name was ever set. TakeRegistryRecord empties the record, and the
 * refusal switch affects later opens only, not handles already held.
 */
#include "platform/core/Registry.h"

#include <cstring>
#include <mutex>

// Owned by whoever opened it, until RegCloseKey deletes it.
struct CRegistryKey {
    std::string path;
};

namespace {

struct RegistryState {
    std::mutex lock;
    std::vector<RegistryChange> record;
    bool refused = false;
};

RegistryState& State()
{
    static RegistryState state;
    return state;
}

// Recognised by its address. It is a static object, so it must never reach the delete in
// RegCloseKey.
CRegistryKey g_localMachine{"HKEY_LOCAL_MACHINE"};

}  // namespace

HKEY RegistryLocalMachine()
{
    return &g_localMachine;
}

LSTATUS RegOpenKeyExA(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_HANDLE;
    *result = nullptr;
    // Sub-keys open from the root only; an opened key is not accepted as a parent.
    if (root != &g_localMachine || !subKey)
        return ERROR_INVALID_HANDLE;
    RegistryState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.refused)
            return ERROR_ACCESS_DENIED;
    }
    *result = new CRegistryKey{subKey};
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const uint8_t* data,
                       DWORD size)
{
    if (!key || key == &g_localMachine || !name)
        return ERROR_INVALID_HANDLE;
    // The program sets 32-bit numbers only.
    if (type != REG_DWORD || !data || size != sizeof(uint32_t))
        return ERROR_INVALID_HANDLE;
    uint32_t value = 0;
    // Copied bytewise because data need not be aligned for a uint32_t; the bytes are taken in the
    // machine's own order.
    std::memcpy(&value, data, sizeof value);
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.record.push_back({"set", key->path, name, value});
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, const char* name)
{
    if (!key || key == &g_localMachine || !name)
        return ERROR_INVALID_HANDLE;
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // A delete carries the value 0, which has no meaning of its own.
    state.record.push_back({"delete", key->path, name, 0});
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    if (!key || key == &g_localMachine)
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

std::vector<RegistryChange> TakeRegistryRecord()
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::vector<RegistryChange> out;
    out.swap(state.record);
    return out;
}

void SetRegistryOpenRefused(bool refused)
{
    RegistryState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.refused = refused;
}
