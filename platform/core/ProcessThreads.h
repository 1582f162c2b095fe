// The threads of this process as the system lists them (/proc/self/task),
// found by the name a thread gave itself. A thread leaves the list only when
// it has wholly ended, its thread-exit hooks included, which a join on a
// thread that was started detached cannot tell. Any thread.
#pragma once

#include <chrono>
#include <string>

namespace platform {

// How many threads of this process are named `name` (the system keeps the
// first 15 bytes of a name; compare with those).
int CountThreadsNamed(const std::string& name);

// Waits until no thread is named `name`, at most `guard`; false when one is
// still there. Measured on the system's clock: it also serves at exit, when
// the program's clock may be gone.
bool WaitUntilNoThreadNamed(const std::string& name, std::chrono::milliseconds guard);

}  // namespace platform
