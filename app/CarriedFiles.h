// The files the program carries as numbered "BIN" resources and writes into
// its work folder at start, in the order they are written: the signature
// library, the dewarping library and the kit libraries it needs, the map
// page's head, and the hardware decoder library. Any thread; no state.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct CarriedFile {
    uint32_t resourceId;
    const char* fileName;
};

inline constexpr const char* kCarriedResourceType = "BIN";

std::span<const CarriedFile> CarriedFiles();

using ResourceExtractor =
    std::function<bool(uint32_t id, const char* type, const std::string& destination)>;

// Writes each carried file to workFolder + its name (workFolder ends with a
// slash), stopping at the first that fails; later files are not attempted.
// True when every file was written.
bool ExtractCarriedFiles(const std::string& workFolder, const ResourceExtractor& extract);
bool ExtractCarriedFiles(const std::string& workFolder);
