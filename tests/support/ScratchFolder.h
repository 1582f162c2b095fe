// A private scratch folder under the temporary folder for one test, removed
// with everything in it at the end, and a whole-file read for comparing
// written files byte for byte. Header only.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct ScratchFolder {
    std::filesystem::path path;

    ScratchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantory-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A sub-folder, made when missing.
    std::string Sub(const char* name) const
    {
        std::filesystem::create_directories(path / name);
        return (path / name).string();
    }
};

inline std::string ReadWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
