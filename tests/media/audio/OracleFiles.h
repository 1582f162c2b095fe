// Test helpers for comparing decoders with command-line references: a private
// temporary folder, whole-file read and write, running a reference tool on files
// the test wrote itself, and 16-bit little-endian sample views.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest {

using Bytes = std::vector<uint8_t>;

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);
// Runs a reference tool; true when it exits with 0. Its output goes to
// folder/tool.log, which the failure message quotes.
bool RunTool(const std::string& commandLine, std::string* log);

std::vector<int16_t> Samples(const Bytes& bytes);
Bytes RandomBytes(size_t count, uint32_t seed);

}  // namespace audiotest

namespace audiotest {
// "" when equal; else the sizes and the first differing sample, for messages.
std::string FirstDifference(const std::vector<int16_t>& ours,
                            const std::vector<int16_t>& reference);
}  // namespace audiotest
