// Builds the full path of a library file inside the engine's work folder.
// Stateless; any thread.
#pragma once

#include <string>

// `folder` may or may not end in '/'. Empty when the folder is null or empty,
// so that nothing is loaded from an unknown place, or when the path would
// exceed the system's path limit.
std::string LibraryPathInFolder(const char* folder, const char* fileName);
