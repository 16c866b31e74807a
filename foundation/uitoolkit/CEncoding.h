#pragma once
// Text conversions at the edges where a format demands another encoding.
//
// Text inside the suite is UTF-8 `std::string`. `WideCharToMultiByte` turns it
// into bytes of the "ANSI code page" of binary heads and `MultiByteToWideChar`
// reads such bytes back; `UnicodeToUTF8` / `UTF8ToUnicode` convert between
// UTF-16 (files and wire formats that carry UTF-16) and UTF-8.
//
// The ANSI code page is a process-wide setting (an iconv name, default
// "WINDOWS-1252"). A character the code page lacks becomes '?', as the
// platform's default character; an ANSI byte that the code page does not
// define becomes U+FFFD. Malformed UTF-8 or UTF-16 input, null or empty input
// give an empty string. Conversions stop at the first NUL.
//
// `WideToUTF8` / `UTF8ToWide` convert between UTF-8 and wide text (wchar_t,
// one whole code point each on our platform) and repair rather than refuse:
// a wide value that is no Unicode scalar (a surrogate, above U+10FFFF,
// negative) and each maximal ill-formed part of UTF-8 (a stray or cut
// sequence, an overlong form, an encoded surrogate, a value above U+10FFFF)
// become one U+FFFD, and the text after it is kept. Null gives an empty
// string; views are converted whole, NULs included.
//
// Stateless apart from the code page setting; any thread may convert.

#include "foundation/uitoolkit/uitoolkit_export.h"

#include <string>
#include <string_view>

namespace QEL::Util {

class UITOOLKIT_EXPORT CEncoding {
public:
    CEncoding() = default;
    ~CEncoding() = default;

    // UTF-8 text to the ANSI code page.
    std::string WideCharToMultiByte(const char* text) const;
    std::string WideCharToMultiByte(const std::string& text) const;

    // ANSI code page bytes to UTF-8 text.
    std::string MultiByteToWideChar(const char* text) const;
    std::string MultiByteToWideChar(const std::string& text) const;

    // UTF-16 to UTF-8.
    std::string UnicodeToUTF8(const char16_t* text) const;
    std::string UnicodeToUTF8(const std::u16string& text) const;

    // UTF-8 to UTF-16.
    std::u16string UTF8ToUnicode(const char* text) const;
    std::u16string UTF8ToUnicode(const std::string& text) const;

    // Wide text to UTF-8.
    static std::string WideToUTF8(const wchar_t* text);
    static std::string WideToUTF8(std::wstring_view text);

    // UTF-8 to wide text.
    static std::wstring UTF8ToWide(const char* text);
    static std::wstring UTF8ToWide(std::string_view text);

    // Chooses the ANSI code page by its iconv name ("WINDOWS-1252", "GBK").
    // Returns 0 and keeps the current one when iconv does not know the name.
    static int SetAnsiCodePage(const std::string& iconvName);
    static std::string GetAnsiCodePage();
};

} // namespace QEL::Util
