// The registry, as far as the program uses it: one machine-wide key opened
// with full access, a 32-bit value set at start and deleted at exit. Linux
// has no registry, so the stand-in keeps nothing; it records each set and
// delete in order, so that the start and exit order stays visible and
// testable. Any thread; the record is guarded by one mutex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CRegistryKey;
using HKEY = CRegistryKey*;
using DWORD = uint32_t;
using LSTATUS = long;

// The predefined root; a fixed, never-opened handle.
HKEY RegistryLocalMachine();
#define HKEY_LOCAL_MACHINE (RegistryLocalMachine())

constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_DWORD = 4;

LSTATUS RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
LSTATUS RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const uint8_t* data,
                       DWORD size);
LSTATUS RegDeleteValueA(HKEY key, const char* name);
LSTATUS RegCloseKey(HKEY key);

// One recorded change: "set" with the value, or "delete".
struct RegistryChange {
    std::string operation;
    std::string key;  // the sub-key as opened
    std::string name;
    uint32_t value = 0;

    bool operator==(const RegistryChange&) const = default;
};

// Hands over the changes recorded since the last call.
std::vector<RegistryChange> TakeRegistryRecord();
// Tests: refuse every open (as without the rights to the key).
void SetRegistryOpenRefused(bool refused);
