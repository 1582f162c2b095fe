// The browser-mode registry value: a 32-bit 10001 named after the
// executable ("<name without extension>.exe") under the browser-emulation
// key, written at start and deleted at exit. Failures are not reported. On
// Linux the registry is the recording stand-in (platform/core/Registry.h).
// Any thread.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kBrowserModeKey =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";
inline constexpr uint32_t kBrowserModeValue = 10001;

// "vantory" and "vantory.bin" give "vantory.exe".
std::string BrowserModeValueName(const std::string& executablePath);
void WriteBrowserModeValue(const std::string& valueName);
void DeleteBrowserModeValue(const std::string& valueName);
