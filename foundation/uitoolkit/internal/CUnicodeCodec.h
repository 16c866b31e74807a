#pragma once
// Strict UTF-8 / UTF-16 / UTF-32 transcoding inside UiToolkit. Malformed input
// (overlong forms, surrogates in UTF-8, lone surrogates in UTF-16, code
// points above U+10FFFF) is refused rather than repaired.

#include <cstddef>
#include <string>
#include <string_view>

namespace QEL::Util::Internal {

class CUnicodeCodec {
public:
    // Decodes one code point at `pos`; returns its length in bytes, 0 when the
    // bytes there are not well-formed UTF-8.
    static std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);

    static bool IsValidUtf8(std::string_view text);

    static void AppendUtf8(char32_t codePoint, std::string& out);

    static bool Utf8ToUtf16(std::string_view text, std::u16string& out);
    static bool Utf16ToUtf8(std::u16string_view text, std::string& out);
    // wchar_t is 32 bits on our platform; the validators match wide text.
    static bool Utf8ToWide(std::string_view text, std::wstring& out);

private:
    // Hands every code point of `text` to `append`; clears `out` and gives
    // false at the first malformed sequence.
    template <typename Text, typename Append>
    static bool DecodeEach(std::string_view text, Text& out, Append append);
};

} // namespace QEL::Util::Internal
