/*
 * Converts, measures and cuts text without keeping any state. Utf16LeBytes makes code units of raw
 * bytes, in the form that Utf16ToUtf8 takes. The functions that count or cut UTF-8 find characters
 * by their first bytes alone and do not check that the text is valid.
 */
#include "backup/TextCoding.h"

namespace {

// The lead byte tells the length and each later byte carries six bits: U+20AC becomes E2 82 AC.
// The caller has already replaced unpaired surrogates.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string Utf8PrefixCharacters(const std::string& text, size_t maxCharacters)
{
    size_t end = 0, characters = 0;
    while (end < text.size()) {
        // Only a first byte is counted, so the loop stops at the start of the character after the
        // last one wanted, which thus keeps its continuation bytes.
        if (!IsContinuation(text[end]) && characters++ == maxCharacters)
            break;
        ++end;
    }
    return text.substr(0, end);
}

std::string Utf8PrefixBytes(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // text[end] exists because the text is longer than maxBytes. Cutting "aé" to 2 bytes would
    // split the é, so end steps back to 1.
    while (end > 0 && IsContinuation(text[end]))
        --end;
    return text.substr(0, end);
}

size_t Utf8CharacterCount(const std::string& text)
{
    size_t characters = 0;
    for (char c : text)
        characters += IsContinuation(c) ? 0 : 1;
    return characters;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf16LeBytes(const uint8_t* data, size_t size)
{
    std::u16string out;
    out.reserve(size / 2);
    for (size_t i = 0; i + 1 < size; i += 2)
        out += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return out;
}

// The result points into the caller's text and must not outlive it.
std::string_view TrimBlanks(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folding by hand keeps the locale out of it; bytes beyond ASCII must match exactly.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
