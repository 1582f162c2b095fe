// Whether a folder lies on an optical disc: the stand-in for asking the
// drive type of the executable's drive is the type of the file system that
// holds the folder (iso9660 or udf). Any thread; no state.
#pragma once

#include <string>

bool IsCdRomFileSystemType(unsigned long type);
// False also when the folder cannot be examined.
bool IsCdRomFolder(const std::string& folder);
