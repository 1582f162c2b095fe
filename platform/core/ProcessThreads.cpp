/*
 * Counts threads by reading each task's comm file under /proc, and waits for a name to vanish by
 * repeating that count every millisecond.
 */
#include "platform/core/ProcessThreads.h"

#include <dirent.h>

#include <fstream>
#include <thread>

namespace platform {

int CountThreadsNamed(const std::string& name)
{
    // A longer name would never match what the system reports, so it is cut the same way.
    const std::string wanted = name.substr(0, 15);
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(tasks)) {
        // Skips the "." and ".." entries, which are not thread ids.
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string threadName;
        // A thread that ended between the listing and the read has no name.
        if (std::getline(comm, threadName) && threadName == wanted)
            ++count;
    }
    closedir(tasks);
    return count;
}

bool WaitUntilNoThreadNamed(const std::string& name, std::chrono::milliseconds guard)
{
    const auto deadline = std::chrono::steady_clock::now() + guard;
    // The count comes before the deadline test, so even a guard of zero looks once and succeeds if
    // no such thread is left.
    while (CountThreadsNamed(name) > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace platform
