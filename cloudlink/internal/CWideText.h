#pragma once
// Wide texts at the boundary (wchar_t, UTF-32 here) and the UTF-8 inside,
// converted by UiToolkit's `CEncoding`; the fixed-size fields of the records.

#include <cstddef>
#include <string>

namespace QEL::Cloud {

class CWideText {
public:
    // UTF-8 of a wide string; null gives "". A value that is no Unicode
    // scalar becomes U+FFFD. (`CEncoding::WideToUTF8`, named for the many
    // callers here.)
    static std::string ToUtf8(const wchar_t* text);
    // Decodes UTF-8 (each malformed part becomes U+FFFD) into `dst` of
    // `size` characters, up to the first NUL, cut to `size - 1` and padded
    // with zeros.
    static void CopyTo(wchar_t* dst, std::size_t size, const std::string& utf8);
    // The same for ASCII fields: every byte outside printable ASCII becomes '?'.
    static void CopyAsciiTo(char* dst, std::size_t size, const std::string& text);

    template <std::size_t N>
    static void Copy(wchar_t (&dst)[N], const std::string& utf8) {
        CopyTo(dst, N, utf8);
    }
    template <std::size_t N>
    static void CopyAscii(char (&dst)[N], const std::string& text) {
        CopyAsciiTo(dst, N, text);
    }
    // UTF-8 of a zero-ended wide field.
    template <std::size_t N>
    static std::string FieldToUtf8(const wchar_t (&src)[N]) {
        return ToUtf8(std::wstring(src, Length(src, N)).c_str());
    }
    template <std::size_t N>
    static std::string AsciiField(const char (&src)[N]) {
        return std::string(src, Length(src, N));
    }

private:
    template <typename T>
    static std::size_t Length(const T* text, std::size_t size) {
        std::size_t n = 0;
        while (n < size && text[n] != 0) {
            ++n;
        }
        return n;
    }
};

} // namespace QEL::Cloud
