/*
 * Small stateless helpers for cloud transfers: text conversion, time texts, GUID braces, deletion
 * and a file checksum. Failures are reported through the return value, as "invalid" from
 * FormatTime and an empty string from FileSha1, or ignored in RemoveQuietly.
 */
#include "suitecommon/cloud/internal/CloudFiles.h"

#include "foundation/uitoolkit/CEncoding.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <vector>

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

// Gives local wall-clock time, not UTC.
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

std::string Unbraced(const std::string& guid) {
    // The size test protects front and back from an empty string. Only one outer pair is removed,
    // and text without both braces is returned unchanged.
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}')
        return guid.substr(1, guid.size() - 2);
    return guid;
}

// Deletes a directory with everything below it. The error_code overload keeps file system errors
// from throwing, and the code is dropped.
void RemoveQuietly(const fs::path& path) {
    std::error_code error;
    fs::remove_all(path, error);
}

std::string FileSha1(const std::filesystem::path& path) {
    // Non-blocking open: a FIFO without a writer must not hold the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // fstat checks the opened descriptor, not the path, so the file tested is the file read.
    // Anything but a regular file fails here.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && context != nullptr &&
              EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1;
    std::vector<unsigned char> block(std::size_t{2} << 20);
    while (ok) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        // A read interrupted by a signal is repeated, not taken as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Zero bytes means end of file and keeps ok true; a negative count is a read error.
            ok = got == 0;
            break;
        }
        ok = EVP_DigestUpdate(context, block.data(), static_cast<std::size_t>(got)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ok = ok && EVP_DigestFinal_ex(context, digest, &size) == 1 && size == 20;
    // Runs on success and failure alike, before the early return; freeing a null context is
    // allowed.
    EVP_MD_CTX_free(context);
    ::close(fd);
    if (!ok)
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned i = 0; i < size; ++i) {
        // High half first, so the byte 0x3F becomes "3F" and the 20 bytes give 40 uppercase
        // digits.
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

} // namespace QEL::Comm::CloudFiles
