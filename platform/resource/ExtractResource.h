// Writes one of the program's numbered resources to a new file, byte for
// byte. The file is created with O_EXCL and O_NOFOLLOW (a name someone else
// put there first, or a link, is never written through), filled by a loop
// that survives short writes, and deleted again when anything fails, so a
// file that exists is always whole. Any thread.
#pragma once

#include <cstdint>
#include <string>

// True when the whole resource was written to destination.
bool ExtractResourceFile(uint32_t id, const char* type, const std::string& destination);

// The write half, for tests: writes size bytes to a new file at destination.
bool WriteNewFile(const std::string& destination, const void* data, size_t size);
