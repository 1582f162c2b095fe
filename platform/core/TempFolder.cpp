/*
 * Reads the candidate places from the environment, picks one that allows running code and has
 * mkdtemp make a uniquely named folder there. RemoveWorkFolder takes the path in the form creation
 * gave it and checks its shape before deleting anything.
 */
#include "platform/core/TempFolder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kPrefix = "Kav";

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool TryPlace(const std::string& place, std::string& workFolder)
{
    if (place.empty() || place.front() != '/')
        return false;
    std::string pattern = place;
    if (pattern.back() != '/')
        pattern += '/';
    pattern += kPrefix;
    pattern += "XXXXXX";
    // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
    // ending in a null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return false;
    workFolder.assign(buffer.data());
    workFolder += '/';
    return true;
}

}  // namespace

TempFolderPlaces TempFolderPlacesFromEnvironment()
{
    TempFolderPlaces places;
    places.tempDir = Env("TMPDIR");
    if (places.tempDir.empty())
        places.tempDir = "/tmp";
    places.runtimeDir = Env("XDG_RUNTIME_DIR");
    places.cacheDir = Env("XDG_CACHE_HOME");
    if (places.cacheDir.empty()) {
        const std::string home = Env("HOME");
        if (!home.empty())
            places.cacheDir = home + "/.cache";
    }
    return places;
}

bool IsNoExecFolder(const std::string& folder)
{
    struct statvfs info {};
    // A folder that cannot be examined counts as not noexec; if it does not exist, the attempt to
    // create a folder in it then fails.
    if (statvfs(folder.c_str(), &info) != 0)
        return false;
    return (info.f_flag & ST_NOEXEC) != 0;
}

bool CreateTempFolderIn(const TempFolderPlaces& places, std::string& workFolder,
                        const std::function<bool(const std::string&)>& isNoExec)
{
    workFolder.clear();
    // When the temporary folder allows running code, its result is final: if creation fails there,
    // the other places are not tried.
    if (!isNoExec(places.tempDir))
        return TryPlace(places.tempDir, workFolder);
    for (const std::string* place : {&places.runtimeDir, &places.cacheDir}) {
        if (place->empty() || place->front() != '/')
            continue;
        // The cache folder may not exist yet on a fresh account.
        if (place == &places.cacheDir)
            mkdir(place->c_str(), 0700);
        // The result of mkdir is not needed: an existing folder is the usual case, and a missing
        // one makes TryPlace fail.
        if (!isNoExec(*place) && TryPlace(*place, workFolder))
            return true;
    }
    return false;
}

bool CreateTempFolder(std::string& workFolder)
{
    return CreateTempFolderIn(TempFolderPlacesFromEnvironment(), workFolder);
}

bool RemoveWorkFolder(const std::string& workFolder)
{
    namespace fs = std::filesystem;
    if (workFolder.empty() || workFolder.front() != '/')
        return false;
    // Relies on the trailing slash: "/tmp/KavAb12Cd/" gives "/tmp/KavAb12Cd", whose last part has
    // 3 + 6 = 9 characters. Without the slash the parent would be "/tmp", which the name check
    // refuses.
    const fs::path folder = fs::path(workFolder).parent_path();
    const std::string name = folder.filename().string();
    if (name.size() != 9 || name.compare(0, 3, kPrefix) != 0)
        return false;
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link with a fitting name is refused
    // rather than treated as the folder.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    fs::remove_all(folder, error);
    return !error;
}
