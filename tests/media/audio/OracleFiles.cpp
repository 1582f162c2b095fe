/*
 * Carries test data between memory and disk, runs command-line tools through the shell and turns
 * raw bytes into comparable samples. A caller writes its input under a CTempFolder path, names
 * that path in a RunTool command, then reads the result back through ReadFile and Samples. The
 * folder object has to live until that read is done, because its destructor deletes the contents.
 */
#include "media/audio/OracleFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace audiotest {

CTempFolder::CTempFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantory-audio-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RunTool(const std::string& commandLine, std::string* log)
{
    char logName[] = "/tmp/vantory-tool-XXXXXX";
    const int fd = mkstemp(logName);
    if (fd < 0) {
        return false;
    }
    // Only the reserved name is needed; the shell reopens the file through the redirection.
    close(fd);
    const std::string full = commandLine + " >" + logName + " 2>&1";
    const int status = std::system(full.c_str());
    if (log != nullptr) {
        const Bytes text = ReadFile(logName);
        log->assign(text.begin(), text.end());
    }
    std::remove(logName);
    return status == 0;
}

std::vector<int16_t> Samples(const Bytes& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Low byte first: 0x84, 0x82 gives 0x8284, which is -32124 as int16_t. An odd last byte is
        // dropped.
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

Bytes RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 engine(seed);
    // Drawn as int because the standard does not permit uint8_t as the distribution's type.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(byte(engine));
    }
    return bytes;
}

}  // namespace audiotest

namespace audiotest {

std::string FirstDifference(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference)
{
    const size_t common = std::min(ours.size(), reference.size());
    for (size_t i = 0; i < common; ++i) {
        if (ours[i] != reference[i]) {
            return "sample " + std::to_string(i) + ": ours " + std::to_string(ours[i]) +
                   ", reference " + std::to_string(reference[i]) + " (sizes " +
                   std::to_string(ours.size()) + " and " + std::to_string(reference.size()) + ")";
        }
    }
    // Reached only when the shorter sequence is a prefix of the longer one.
    if (ours.size() != reference.size()) {
        return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(reference.size());
    }
    return "";
}

}  // namespace audiotest
