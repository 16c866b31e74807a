/*
 * Makes a patient name usable in a file name, then joins it with the local time stamp and probes
 * the folder for a name not yet taken.
 */
#include "acquisition/bars/VideoFileName.h"

#include <system_error>

namespace QEL::DAq::Bars {

namespace {

constexpr std::size_t kMaxNameBytes = 64;

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // text[end] is the first byte dropped; a continuation byte there means the cut splits a
    // character. With a two-byte character at 63 and 64, end goes from 64 to 63.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

std::string SafeNameComponent(const std::string& name) {
    std::string safe;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F)
            safe.push_back('_');
        else
            safe.push_back(c);
    }
    std::size_t first = 0;
    while (first < safe.size() && (safe[first] == '.' || safe[first] == ' '))
        ++first;
    safe = CutUtf8(safe.substr(first), kMaxNameBytes);
    // Trimmed after the cut, which can itself leave a space at the end.
    while (!safe.empty() && safe.back() == ' ')
        safe.pop_back();
    return safe.empty() ? std::string("patient") : safe;
}

std::filesystem::path VideoFilePath(const std::filesystem::path& recordFolder, const std::string& patientName,
                                    std::time_t start) {
    std::tm local{};
    localtime_r(&start, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    const std::string stem = SafeNameComponent(patientName) + "-" + stamp;
    std::filesystem::path path = recordFolder / (stem + ".rmvb");
    std::error_code error;
    // The file is not created here, so the name is not reserved. An error in exists reads as "not
    // there" and ends the search.
    for (int n = 2; std::filesystem::exists(path, error) && n < 10000; ++n)
        path = recordFolder / (stem + "-" + std::to_string(n) + ".rmvb");
    return path;
}

} // namespace QEL::DAq::Bars
