/*
 * Joins a folder and a file name, adding a slash only where the folder lacks one.
 */
#include "media/engine/LibraryBinding.h"

#include <climits>
#include <cstring>

std::string LibraryPathInFolder(const char* folder, const char* fileName)
{
    if (!folder || !*folder || !fileName || !*fileName)
        return {};
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    path += fileName;
    // PATH_MAX counts the terminating null, so the longest path accepted has PATH_MAX - 1
    // characters.
    if (path.size() >= PATH_MAX)
        return {};
    return path;
}
