// Every test process runs in a home of its own: before main, HOME and the XDG
// folders are pointed into a fresh folder under the temporary folder, removed
// again when the process ends. Whatever a test writes through QStandardPaths,
// QSettings or a path under ~ lands there, never in the user's own home.
// The source is compiled into every test executable (cmake/VantoryTest.cmake).
#pragma once

#include <string>

// The folder made for this process (holding home/ and the XDG folders), or
// empty when it could not be made.
std::string TestHomeRoot();
