/*
 * Converts text between UTF-8, UTF-16, wide text and a configurable ANSI code page. The ANSI
 * conversions share Convert, which drives iconv and substitutes characters it rejects, while the
 * other conversions go through CUnicodeCodec and need no code page. The code page name is the only
 * shared state; it sits behind a mutex, and each conversion works on its own copy and its own
 * iconv descriptor.
 */
#include "foundation/uitoolkit/CEncoding.h"

#include "foundation/uitoolkit/internal/CUnicodeCodec.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <string_view>

namespace QEL::Util {

using Internal::CUnicodeCodec;

namespace {

constexpr const char* kDefaultAnsiCodePage = "WINDOWS-1252";
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// A function-local static is built on first use, so conversions also work while other static
// objects are being initialised.
std::mutex& CodePageLock() {
    static std::mutex lock;
    return lock;
}

std::string& CodePageName() {
    static std::string name = kDefaultAnsiCodePage;
    return name;
}

// Closes the descriptor on every way out.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (IsOpen()) {
            iconv_close(m_cd);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null, and such a value must not reach
    // iconv_close.
    bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_cd; }

private:
    iconv_t m_cd;
};

enum class Direction { ToAnsi, FromAnsi };

// Runs iconv over the whole input. Characters that cannot be converted are
// replaced (see the header); any other failure gives false.
bool Convert(std::string_view in, Direction direction, std::string& out) {
    out.clear();
    // Taken by value, so a change of the code page on another thread cannot affect a conversion
    // under way.
    const std::string codePage = CEncoding::GetAnsiCodePage();
    IconvHandle cd(direction == Direction::ToAnsi ? codePage.c_str() : "UTF-8",
                   direction == Direction::ToAnsi ? "UTF-8" : codePage.c_str());
    if (!cd.IsOpen()) {
        return false;
    }
    // The size is only a first guess. The loops below enlarge the buffer whenever iconv reports
    // E2BIG, and produced counts the bytes already written.
    std::string buffer(in.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t produced = 0;
    while (inLeft > 0) {
        // Recomputed on every pass, because a resize may have moved the buffer.
        char* outPtr = buffer.data() + produced;
        std::size_t outLeft = buffer.size() - produced;
        const std::size_t rc = iconv(cd.Get(), &inPtr, &inLeft, &outPtr, &outLeft);
        // Saved at once, before another library call can overwrite errno.
        const int error = errno;
        produced = buffer.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            continue;
        }
        // iconv has advanced inPtr and inLeft past what it converted, so the next pass resumes
        // there with more room.
        if (error == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // EILSEQ means a character that cannot be converted, EINVAL a sequence cut off by the end
        // of the input. Both are replaced below.
        if (error != EILSEQ && error != EINVAL) {
            return false;
        }
        // A character the target lacks, or a byte the source does not define.
        std::string_view replacement = kReplacementUtf8;
        std::size_t skip = 1;
        // Towards the code page the whole UTF-8 character is skipped, so one character gives one
        // '?': U+0100 (C4 80) is not in WINDOWS-1252, so 2 bytes are skipped and 1 is written. In
        // the other direction a single byte is skipped and the three bytes of U+FFFD are written.
        if (direction == Direction::ToAnsi) {
            char32_t codePoint = 0;
            skip = CUnicodeCodec::DecodeUtf8(in, static_cast<std::size_t>(inPtr - in.data()), codePoint);
            if (skip == 0) {
                return false;
            }
            replacement = "?";
        }
        inPtr += skip;
        inLeft -= skip;
        // One doubling is enough: the buffer holds at least 20 bytes here, and a replacement takes
        // at most 3.
        if (buffer.size() - produced < replacement.size()) {
            buffer.resize(buffer.size() * 2);
        }
        std::memcpy(buffer.data() + produced, replacement.data(), replacement.size());
        produced += replacement.size();
    }
    // Stateful code pages end in their initial shift state.
    for (;;) {
        char* outPtr = buffer.data() + produced;
        std::size_t outLeft = buffer.size() - produced;
        // With a null input iconv writes the bytes that return to the initial state; a stateless
        // code page writes none.
        const std::size_t rc = iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft);
        const int error = errno;
        produced = buffer.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (error != E2BIG) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(produced);
    // Assigned only on success; after a failure out stays empty from the clear at the top.
    out = std::move(buffer);
    return true;
}

} // namespace

std::string CEncoding::WideCharToMultiByte(const char* text) const {
    if (text == nullptr || *text == '\0') {
        return {};
    }
    const std::string_view utf8(text);
    // Checked first, so that a character rejected in Convert is well-formed but absent from the
    // code page, and not broken input.
    if (!CUnicodeCodec::IsValidUtf8(utf8)) {
        return {};
    }
    std::string ansi;
    return Convert(utf8, Direction::ToAnsi, ansi) ? ansi : std::string();
}

std::string CEncoding::WideCharToMultiByte(const std::string& text) const {
    return WideCharToMultiByte(text.c_str());
}

std::string CEncoding::MultiByteToWideChar(const char* text) const {
    if (text == nullptr || *text == '\0') {
        return {};
    }
    std::string utf8;
    return Convert(std::string_view(text), Direction::FromAnsi, utf8) ? utf8 : std::string();
}

std::string CEncoding::MultiByteToWideChar(const std::string& text) const {
    return MultiByteToWideChar(text.c_str());
}

std::string CEncoding::UnicodeToUTF8(const char16_t* text) const {
    if (text == nullptr) {
        return {};
    }
    std::string utf8;
    return CUnicodeCodec::Utf16ToUtf8(std::u16string_view(text), utf8) ? utf8 : std::string();
}

std::string CEncoding::UnicodeToUTF8(const std::u16string& text) const {
    return UnicodeToUTF8(text.c_str());
}

std::u16string CEncoding::UTF8ToUnicode(const char* text) const {
    if (text == nullptr) {
        return {};
    }
    std::u16string utf16;
    return CUnicodeCodec::Utf8ToUtf16(std::string_view(text), utf16) ? utf16 : std::u16string();
}

std::u16string CEncoding::UTF8ToUnicode(const std::string& text) const {
    return UTF8ToUnicode(text.c_str());
}

std::string CEncoding::WideToUTF8(const wchar_t* text) {
    return text == nullptr ? std::string() : WideToUTF8(std::wstring_view(text));
}

std::string CEncoding::WideToUTF8(std::wstring_view text) {
    static_assert(sizeof(wchar_t) == 4, "wide text is expected to hold whole code points");
    std::string utf8;
    // Exact for ASCII text only; other characters need up to 4 bytes, and the string grows.
    utf8.reserve(text.size());
    for (const wchar_t unit : text) {
        // Through the unsigned type, so that a negative value is out of range too.
        char32_t codePoint = static_cast<std::uint32_t>(unit);
        // A wchar_t of -1 becomes 0xFFFFFFFF, fails the upper bound and turns into U+FFFD like a
        // surrogate does.
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            codePoint = 0xFFFD;
        }
        CUnicodeCodec::AppendUtf8(codePoint, utf8);
    }
    return utf8;
}

std::wstring CEncoding::UTF8ToWide(const char* text) {
    return text == nullptr ? std::wstring() : UTF8ToWide(std::string_view(text));
}

std::wstring CEncoding::UTF8ToWide(std::string_view text) {
    std::wstring wide;
    // An upper bound, since each code point uses up at least one byte.
    wide.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t codePoint = 0;
        pos += CUnicodeCodec::DecodeUtf8Replacing(text, pos, codePoint);
        wide += static_cast<wchar_t>(codePoint);
    }
    return wide;
}

int CEncoding::SetAnsiCodePage(const std::string& iconvName) {
    if (iconvName.empty()) {
        return 0;
    }
    // Both directions are opened as a trial, because a stored name must serve conversions either
    // way. The descriptors close on return; Convert opens its own.
    IconvHandle toAnsi(iconvName.c_str(), "UTF-8");
    IconvHandle fromAnsi("UTF-8", iconvName.c_str());
    if (!toAnsi.IsOpen() || !fromAnsi.IsOpen()) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(CodePageLock());
    CodePageName() = iconvName;
    return 1;
}

std::string CEncoding::GetAnsiCodePage() {
    // The mutex is not recursive, so this must not be called by code that already holds
    // CodePageLock.
    std::lock_guard<std::mutex> guard(CodePageLock());
    return CodePageName();
}

} // namespace QEL::Util
