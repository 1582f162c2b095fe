// Text helpers for the format's fixed-size UTF-8 fields. Both stop at the first
// NUL or at the field's end. On this platform the "ANSI" text is UTF-8 again:
// Utf8ToAnsi keeps valid sequences and replaces broken ones with U+FFFD.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::u16string Utf8ToWide(const uint8_t* text, size_t size);
std::string Utf8ToAnsi(const uint8_t* text, size_t size);
