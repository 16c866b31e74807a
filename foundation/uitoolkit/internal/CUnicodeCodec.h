#pragma once
// UTF-8 / UTF-16 / UTF-32 transcoding inside UiToolkit. The strict calls
// refuse malformed input (overlong forms, surrogates in UTF-8, lone surrogates
// in UTF-16, code points above U+10FFFF); `DecodeUtf8Replacing` repairs it.

#include <cstddef>
#include <string>
#include <string_view>

namespace QEL::Util::Internal {

class CUnicodeCodec {
public:
    // Decodes one code point at `pos`; returns its length in bytes, 0 when the
    // bytes there are not well-formed UTF-8.
    static std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& codePoint);
    // Decodes one code point at `pos` (< text.size()) and returns the bytes
    // used, at least 1. A maximal ill-formed part (a stray byte, a cut,
    // overlong or surrogate sequence, a value above U+10FFFF) gives U+FFFD and
    // only the bytes that could have begun a sequence, so the byte that broke
    // it starts the next one.
    static std::size_t DecodeUtf8Replacing(std::string_view text, std::size_t pos, char32_t& codePoint);

    static bool IsValidUtf8(std::string_view text);

    static void AppendUtf8(char32_t codePoint, std::string& out);

    static bool Utf8ToUtf16(std::string_view text, std::u16string& out);
    static bool Utf16ToUtf8(std::u16string_view text, std::string& out);
    // wchar_t is 32 bits on our platform; the validators match wide text.
    static bool Utf8ToWide(std::string_view text, std::wstring& out);

private:
    // Length of the sequence at `pos` when `wellFormed`, else of the maximal
    // ill-formed part there (Unicode table 3-7 bounds the second byte).
    static std::size_t ScanUtf8(std::string_view text, std::size_t pos, char32_t& codePoint,
                                bool& wellFormed);

    // Hands every code point of `text` to `append`; clears `out` and gives
    // false at the first malformed sequence.
    template <typename Text, typename Append>
    static bool DecodeEach(std::string_view text, Text& out, Append append);
};

} // namespace QEL::Util::Internal
