// The start-up binding of the Warplens library: loads libWarplens.so from the
// work folder by its full path, once, and keeps the module and its ten
// functions for the process (never unloaded). On success the table is handed
// to the render workers (CChannelRenderer::SetWarplens). Call on the
// user-interface thread before playback starts; a mutex keeps two calls from
// loading twice.
#pragma once

#include <string>

#include "playback/WarplensTable.h"

// folder: the work folder, with or without its final "/". True when the
// library is loaded (now or by an earlier call). The current directory is
// never changed.
bool LoadFisheyeLibrary(const std::string& folder);

// The bound functions; every member null until a load succeeded.
const WarplensTable& FisheyeLibrary();
// The loaded module, null while none is.
void* FisheyeModule();
