#include "cloudlink/internal/CWideText.h"

#include <cstdint>

namespace QEL::Cloud {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Next code point of `text` from `pos`; a malformed sequence gives U+FFFD
// and skips one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    pos += length;
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return kReplacement;
    }
    return c;
}

} // namespace

std::string CWideText::ToUtf8(const wchar_t* text) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (; *text != 0; ++text) {
        AppendUtf8(out, static_cast<char32_t>(*text));
    }
    return out;
}

void CWideText::CopyTo(wchar_t* dst, std::size_t size, const std::string& utf8) {
    if (size == 0) {
        return;
    }
    std::size_t n = 0;
    std::size_t pos = 0;
    while (pos < utf8.size() && n + 1 < size) {
        const char32_t c = NextCodePoint(utf8, pos);
        if (c == 0) {
            break;
        }
        dst[n++] = static_cast<wchar_t>(c);
    }
    while (n < size) {
        dst[n++] = 0;
    }
}

void CWideText::CopyAsciiTo(char* dst, std::size_t size, const std::string& text) {
    if (size == 0) {
        return;
    }
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size() && n + 1 < size;) {
        const char32_t c = NextCodePoint(text, pos);
        if (c == 0) {
            break;
        }
        dst[n++] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    while (n < size) {
        dst[n++] = 0;
    }
}

} // namespace QEL::Cloud
