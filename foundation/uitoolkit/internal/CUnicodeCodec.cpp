/*
 * Converts between UTF-8, UTF-16 and 32-bit wide text, one code point at a time and without stored
 * state. One scanner judges the bytes at a position: the strict decoder turns an ill-formed result
 * into length 0, the replacing decoder into U+FFFD plus the number of bytes to skip. Validation
 * and both conversions out of UTF-8 loop over the strict decoder; UTF-16 input has its own loop,
 * which joins surrogate pairs and hands them to the UTF-8 appender. A conversion that fails leaves
 * its output empty, not half filled.
 */
#include "foundation/uitoolkit/internal/CUnicodeCodec.h"

namespace QEL::Util::Internal {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

} // namespace

// Reads text[pos] without a check, so the caller must keep pos below text.size(). codePoint is
// written only when the sequence is well formed.
std::size_t CUnicodeCodec::ScanUtf8(std::string_view text, std::size_t pos, char32_t& codePoint,
                                    bool& wellFormed) {
    wellFormed = false;
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        codePoint = lead;
        wellFormed = true;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The second byte's range shuts out overlong forms, surrogates and values
    // above U+10FFFF before the sequence is read any further.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    // They fall to the last branch with stray continuation bytes and F5 to FF, and use up one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then 0x20AC. On
    // a break, i is the count of bytes that fitted so far, so the offending byte is left for the
    // next call.
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size()) {
            return i;
        }
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (byte < low || byte > high) {
            return i;
        }
        value = (value << 6) | (byte & 0x3F);
        // Only the second byte has a narrowed range; the later ones may be anything from 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    codePoint = value;
    wellFormed = true;
    return length;
}

std::size_t CUnicodeCodec::DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint) {
    if (pos >= text.size()) {
        return 0;
    }
    char32_t value = 0;
    bool wellFormed = false;
    const std::size_t length = ScanUtf8(text, pos, value, wellFormed);
    if (!wellFormed) {
        return 0;
    }
    codePoint = value;
    return length;
}

std::size_t CUnicodeCodec::DecodeUtf8Replacing(std::string_view text, std::size_t pos, char32_t& codePoint) {
    bool wellFormed = false;
    const std::size_t length = ScanUtf8(text, pos, codePoint, wellFormed);
    if (!wellFormed) {
        // The scanner left codePoint untouched, so the substitute is set here; the length still
        // tells the caller how far to move on.
        codePoint = kReplacementCharacter;
    }
    return length;
}

bool CUnicodeCodec::IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

// Expects a scalar value, as surrogates and values above U+10FFFF are not filtered here. U+20AC
// takes the three-byte branch: 2, 2 and 0x2C become E2 82 AC.
void CUnicodeCodec::AppendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

template <typename Text, typename Append>
bool CUnicodeCodec::DecodeEach(std::string_view text, Text& out, Append append) {
    out.clear();
    // One unit per input byte is an upper bound: even a four-byte sequence yields two UTF-16 units
    // or one wide character.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, pos, codePoint);
        if (length == 0) {
            out.clear();
            return false;
        }
        pos += length;
        append(codePoint);
    }
    return true;
}

bool CUnicodeCodec::Utf8ToUtf16(std::string_view text, std::u16string& out) {
    return DecodeEach(text, out, [&out](char32_t codePoint) {
        if (codePoint < 0x10000) {
            out += static_cast<char16_t>(codePoint);
        } else {
            // U+1F600 leaves 0xF600, whose upper ten bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            codePoint -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
    });
}

bool CUnicodeCodec::Utf16ToUtf8(std::u16string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                out.clear();
                return false;
            }
            // Reverses the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
            // step of i passes the low half, which would otherwise be refused as a lone surrogate
            // in the next round.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out.clear();
            return false;
        }
        AppendUtf8(unit, out);
    }
    return true;
}

bool CUnicodeCodec::Utf8ToWide(std::string_view text, std::wstring& out) {
    static_assert(sizeof(wchar_t) == 4, "wide text is expected to hold whole code points");
    return DecodeEach(text, out, [&out](char32_t codePoint) { out += static_cast<wchar_t>(codePoint); });
}

} // namespace QEL::Util::Internal
