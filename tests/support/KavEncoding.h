// The writer's side of the Kav number codings: five-byte marker and offset
// codings (with their unread marker bits set, so that a reader that looks at
// them is caught) and big- and little-endian fields appended to a byte vector.
// Test-only; pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavwrite {

void PutMarker(std::vector<uint8_t>& out, uint32_t value);
void PutOffset(std::vector<uint8_t>& out, uint32_t value);
void PutBe32(std::vector<uint8_t>& out, uint32_t value);
void PutBe24(std::vector<uint8_t>& out, uint32_t value);
void PutBe16(std::vector<uint8_t>& out, uint16_t value);
void PutLe32(std::vector<uint8_t>& out, uint32_t value);
void PutBytes(std::vector<uint8_t>& out, const void* data, size_t size);
// A NUL-padded text field of exactly size bytes (the text is cut to size).
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t size);

}  // namespace kavwrite
