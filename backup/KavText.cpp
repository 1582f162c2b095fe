/*
 * Converts UTF-8 text fields to UTF-16, and through that to a byte string. A field is cut at its
 * first zero byte, or at its full size if it has none, then decoded one code point at a time. Each
 * decoding step advances by at least one byte, so the loop ends even on broken input.
 */
#include "backup/KavText.h"

#include "backup/TextCoding.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i] (i < end) and advances i; broken input
// gives U+FFFD and moves on by one byte.
char32_t NextCodePoint(const uint8_t* text, size_t end, size_t& i)
{
    const uint8_t b = text[i];
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // The whole sequence must lie before end: a three-byte lead at 0 needs end to be at least 3.
    if (i + extra >= end) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k <= extra; ++k) {
        const uint8_t c = text[i + k];
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below its
    // minimum of 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

size_t FieldLength(const uint8_t* text, size_t size)
{
    size_t n = 0;
    while (n < size && text[n] != 0)
        ++n;
    return n;
}

}  // namespace

std::u16string Utf8ToWide(const uint8_t* text, size_t size)
{
    std::u16string out;
    if (!text)
        return out;
    const size_t end = FieldLength(text, size);
    for (size_t i = 0; i < end;) {
        const char32_t cp = NextCodePoint(text, end, i);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string Utf8ToAnsi(const uint8_t* text, size_t size)
{
    // Through UTF-16, as the platform's conversion does: broken sequences
    // come out as U+FFFD.
    return Utf16ToUtf8(Utf8ToWide(text, size));
}
