#include "foundation/uitoolkit/CQelRegex.h"

#include "foundation/uitoolkit/internal/CUnicodeCodec.h"

// GCC 12 reports a false "may be used uninitialized" inside <regex> (GCC bug
// 105562); the pragma covers the standard headers only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <functional>
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace QEL::Util {

using Internal::CUnicodeCodec;

namespace {

// The local part and each domain label are written as "first alnum, then
// optionally anything of the class ending in an alnum". That is the same
// language as the nested form "([-.\w]*[0-9a-zA-Z])*", which backtracks
// exponentially on a long text that fails late.
constexpr const wchar_t* kEmailPattern =
    LR"(^([0-9a-zA-Z]([-.\w]*[0-9a-zA-Z])?@([0-9a-zA-Z]([-\w]*[0-9a-zA-Z])?\.)+[a-zA-Z]{2,9})$)";
constexpr const wchar_t* k4To20Pattern = LR"(^((([4-9]|(1[0-9]))(\.((0|5)0*))?)|(20(\.0+)?))$)";
constexpr const wchar_t* kNumberPattern = LR"(^[0-9]+$)";
constexpr const wchar_t* kIPAddressPattern =
    LR"(^(\d{1,2}|1\d\d|2[0-4]\d|25[0-5])\.(\d{1,2}|1\d\d|2[0-4]\d|25[0-5])\.(\d{1,2}|1\d\d|2[0-4]\d|25[0-5])\.(\d{1,2}|1\d\d|2[0-4]\d|25[0-5])$)";
constexpr const wchar_t* kFolderPattern = LR"(^[^\/:*?"<>|]+$)";
constexpr const wchar_t* kGuidBracedPattern = LR"(^\{[A-F0-9]{8}(-[A-F0-9]{4}){3}-[A-F0-9]{12}\}$)";
constexpr const wchar_t* kGuidPattern = LR"(^[A-F0-9]{8}(-[A-F0-9]{4}){3}-[A-F0-9]{12}$)";

bool ToWide(const std::string& text, std::wstring& wide) {
    return CUnicodeCodec::Utf8ToWide(text, wide) && wide.size() <= CQelRegex::kMaxTextLength;
}

int MatchWhole(const std::string& text, const std::wregex& expression) {
    std::wstring wide;
    if (!ToWide(text, wide)) {
        return 0;
    }
    try {
        return std::regex_match(wide, expression) ? 1 : 0;
    } catch (const std::exception&) {
        // The matcher may give up on its complexity limit.
        return 0;
    }
}

} // namespace

int CQelRegex::IsMatch(const std::string& text, const std::string& pattern) const {
    std::wstring widePattern;
    if (!CUnicodeCodec::Utf8ToWide(pattern, widePattern)) {
        return 0;
    }
    try {
        const std::wregex expression(widePattern, std::regex::ECMAScript);
        return MatchWhole(text, expression);
    } catch (const std::regex_error&) {
        return 0;
    }
}

// The fixed patterns are compiled once; a const regex may be used by many
// threads at a time.

int CQelRegex::IsEmail(const std::string& text) const {
    static const std::wregex expression(kEmailPattern, std::regex::ECMAScript | std::regex::icase);
    return MatchWhole(text, expression);
}

int CQelRegex::Is4To20AndStepDot5(const std::string& text) const {
    static const std::wregex expression(k4To20Pattern, std::regex::ECMAScript);
    return MatchWhole(text, expression);
}

int CQelRegex::IsNumber(const std::string& text) const {
    static const std::wregex expression(kNumberPattern, std::regex::ECMAScript);
    return MatchWhole(text, expression);
}

int CQelRegex::IsIPAddress(const std::string& text) const {
    static const std::wregex expression(kIPAddressPattern, std::regex::ECMAScript);
    return MatchWhole(text, expression);
}

int CQelRegex::IsFolder(const std::string& text) const {
    static const std::wregex expression(kFolderPattern, std::regex::ECMAScript);
    return MatchWhole(text, expression);
}

int CQelRegex::IsGUID(const std::string& text, int withBraces) const {
    static const std::wregex braced(kGuidBracedPattern, std::regex::ECMAScript);
    static const std::wregex bare(kGuidPattern, std::regex::ECMAScript);
    return MatchWhole(text, withBraces != 0 ? braced : bare);
}

} // namespace QEL::Util
