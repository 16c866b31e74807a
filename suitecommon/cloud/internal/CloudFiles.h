#pragma once
// Small helpers of the cloud study files: texts of the cloud records, the
// braced and bare GUID, times, and removal that never throws.

#include "platform/win32/Win32Types.h"
#include "studystore/entity/StudyDateTime.h"

#include <filesystem>
#include <string>

namespace QEL::Comm::CloudFiles {

inline constexpr const char* kPersonalDB = "PersonalDB";

// UiToolkit's `CEncoding::WideToUTF8` / `UTF8ToWide` (no Unicode scalar, or a
// malformed part of UTF-8, becomes U+FFFD), named for the callers here.
std::string ToUtf8(const wchar_t* text);
std::wstring ToWide(const std::string& text);
std::string Braced(const std::string& guid);
// The GUID without its braces, as a transfer row keeps it; rows of earlier
// versions hold it in braces.
std::string Unbraced(const std::string& guid);
// "YYYY-MM-DD hh:mm:ss", or "invalid".
std::string FormatTime(const QEL::Win32::SYSTEMTIME& time);
QEL::VY7::Entity::StudyDateTime NowAsDate();
void RemoveQuietly(const std::filesystem::path& path);
// SHA-1 of a regular file as 40 upper-case hexadecimal digits (empty for
// anything else or when it cannot be read), through libcrypto: the packing
// waits for the archive's digest, which must stay small beside the 7-Zip run.
std::string FileSha1(const std::filesystem::path& path);

} // namespace QEL::Comm::CloudFiles
