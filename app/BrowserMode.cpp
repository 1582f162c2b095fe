/*
 * Turns an executable path into a registry value name, and writes or deletes a DWORD of that name
 * under one machine-wide key. Writing and deleting share no state and open the key themselves, so
 * the delete must be given the same name as the write.
 */
#include "app/BrowserMode.h"

#include "platform/core/Registry.h"

std::string BrowserModeValueName(const std::string& executablePath)
{
    const size_t slash = executablePath.find_last_of('/');
    std::string name =
        slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // A dot in first place is kept: ".vantory" gives ".vantory.exe".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name + ".exe";
}

void WriteBrowserModeValue(const std::string& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserModeKey, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return;
    const uint32_t value = kBrowserModeValue;
    RegSetValueExA(key, valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const uint8_t*>(&value),
                   sizeof value);
    RegCloseKey(key);
}

void DeleteBrowserModeValue(const std::string& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kBrowserModeKey, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, valueName.c_str());
    RegCloseKey(key);
}
