// Helpers for the reader tests: a private temporary folder and opening bytes
// or a writer's output as a CKavFile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backup/CKavFile.h"
#include "support/CKavWriter.h"

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    // Writes ASCII text as a UTF-16LE list file with a byte-order mark.
    std::string WriteList(const std::string& name, const std::string& text) const;

private:
    std::string m_path;
};

// count bytes of a fixed pseudo-random sequence.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed);

// Writes bytes to a file in the folder and opens it; null when Open fails.
std::unique_ptr<CKavFile> OpenBytes(const CTempFolder& folder, const std::vector<uint8_t>& bytes,
                                    int32_t channel = 3, const std::string& name = "test.kav");
inline std::unique_ptr<CKavFile> OpenWriter(const CTempFolder& folder, const CKavWriter& writer)
{
    return OpenBytes(folder, writer.Build());
}
