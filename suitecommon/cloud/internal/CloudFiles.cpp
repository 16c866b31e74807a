#include "suitecommon/cloud/internal/CloudFiles.h"

#include "foundation/uitoolkit/CEncoding.h"

#include <cstdio>
#include <ctime>
#include <system_error>

namespace fs = std::filesystem;
using QEL::Util::CEncoding;
using QEL::VY7::Entity::StudyDateTime;
using QEL::Win32::SYSTEMTIME;

namespace QEL::Comm::CloudFiles {

std::string ToUtf8(const wchar_t* text) {
    return CEncoding::WideToUTF8(text);
}

std::wstring ToWide(const std::string& text) {
    return CEncoding::UTF8ToWide(text);
}

std::string FormatTime(const SYSTEMTIME& time) {
    const StudyDateTime value =
        StudyDateTime::FromParts(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
    if (!value.IsValid())
        return "invalid";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", value.Year, value.Month, value.Day,
                  value.Hour, value.Minute, value.Second);
    return text;
}

StudyDateTime NowAsDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return StudyDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec);
}

std::string Braced(const std::string& guid) {
    return "{" + guid + "}";
}

void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

} // namespace QEL::Comm::CloudFiles
