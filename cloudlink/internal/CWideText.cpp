#include "cloudlink/internal/CWideText.h"

#include "foundation/uitoolkit/CEncoding.h"

using QEL::Util::CEncoding;

namespace QEL::Cloud {

namespace {

// Fills `dst` with the characters of `wide` up to its first NUL, mapped by
// `map`, cut to `size - 1` and padded with zeros.
template <typename T, typename Map>
void CopyField(T* dst, std::size_t size, const std::wstring& wide, Map map) {
    if (size == 0) {
        return;
    }
    std::size_t n = 0;
    for (const wchar_t c : wide) {
        if (c == 0 || n + 1 >= size) {
            break;
        }
        dst[n++] = map(c);
    }
    while (n < size) {
        dst[n++] = 0;
    }
}

} // namespace

std::string CWideText::ToUtf8(const wchar_t* text) {
    return CEncoding::WideToUTF8(text);
}

void CWideText::CopyTo(wchar_t* dst, std::size_t size, const std::string& utf8) {
    CopyField(dst, size, CEncoding::UTF8ToWide(utf8), [](wchar_t c) { return c; });
}

void CWideText::CopyAsciiTo(char* dst, std::size_t size, const std::string& text) {
    CopyField(dst, size, CEncoding::UTF8ToWide(text),
              [](wchar_t c) { return (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?'; });
}

} // namespace QEL::Cloud
