// Text conversions at the edge of the program: files carry UTF-16LE text, the
// program works in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// little-endian UTF-16 bytes to code units; an odd last byte is dropped.
std::u16string Utf16LeBytes(const uint8_t* data, size_t size);
// The longest prefix of UTF-8 text with at most maxCharacters code points /
// at most maxBytes bytes, never cutting a character.
std::string Utf8PrefixCharacters(const std::string& text, size_t maxCharacters);
std::string Utf8PrefixBytes(const std::string& text, size_t maxBytes);
// Code points in UTF-8 text (bytes that start a character).
size_t Utf8CharacterCount(const std::string& text);
// Without the spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view s);
// ASCII case-insensitive equality.
bool EqualsNoCase(const std::string& a, const std::string& b);
