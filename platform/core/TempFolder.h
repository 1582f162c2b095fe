// The program's work folder: a new private folder (mode 0700) made with
// mkdtemp under the temporary folder, or, where that file system refuses to
// run code (the carried libraries are loaded from the work folder), under
// $XDG_RUNTIME_DIR or the user's cache folder. Any thread; no shared state.
#pragma once

#include <functional>
#include <string>

// Where a work folder may be made, in order; empty entries are skipped.
struct TempFolderPlaces {
    std::string tempDir;     // $TMPDIR, else /tmp
    std::string runtimeDir;  // $XDG_RUNTIME_DIR
    std::string cacheDir;    // $XDG_CACHE_HOME, else $HOME/.cache
};

TempFolderPlaces TempFolderPlacesFromEnvironment();

// True when the folder lies on a file system mounted without the right to
// run code from it.
bool IsNoExecFolder(const std::string& folder);

// Makes "<place>/KavXXXXXX/" and gives its name with a trailing slash. The
// temporary folder is used unless it is noexec; then the other places, in
// order. A place must be an absolute path. On failure the answer is false
// and workFolder is empty, so that nothing is ever loaded from a folder the
// program did not make.
bool CreateTempFolder(std::string& workFolder);
// isNoExec: the file-system check (tests replace it).
bool CreateTempFolderIn(const TempFolderPlaces& places, std::string& workFolder,
                        const std::function<bool(const std::string&)>& isNoExec = IsNoExecFolder);

// Removes a folder made above with everything in it; false when the name is
// not one of ours or the removal failed.
bool RemoveWorkFolder(const std::string& workFolder);
