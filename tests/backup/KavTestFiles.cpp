#include "KavTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

CTempFolder::CTempFolder()
{
    char pattern[] = "/tmp/vantory-backup-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    m_path = made ? made : "/tmp";
}

CTempFolder::~CTempFolder()
{
    std::error_code ec;
    if (m_path != "/tmp")
        std::filesystem::remove_all(m_path, ec);
}

std::string CTempFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::string path = m_path + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

std::string CTempFolder::WriteList(const std::string& name, const std::string& text) const
{
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (char c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    return Write(name, bytes);
}

std::unique_ptr<CKavFile> OpenBytes(const CTempFolder& folder, const std::vector<uint8_t>& bytes,
                                    int32_t channel, const std::string& name)
{
    auto file = std::make_unique<CKavFile>(folder.Write(name, bytes), name, channel, 7);
    if (!file->Open())
        return nullptr;
    return file;
}

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    std::mt19937 random(seed);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}
