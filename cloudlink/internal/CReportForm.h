#pragma once
// The multipart form of a report upload: one part "file" under the file's
// base name (never the local path). Small files go from memory; larger ones
// are streamed from disk by libcurl.

#include <curl/curl.h>

#include <cstdint>
#include <filesystem>

namespace QEL::Cloud {

class CReportForm {
public:
    static constexpr std::uintmax_t kMaxInMemory = 8388607;

    // Adds the part to `form`; 0 on success, -6 when the file cannot be
    // read, another libcurl code when the part cannot be made.
    int Build(curl_mime* form, const std::filesystem::path& file);
    bool FromMemory() const { return m_fromMemory; }

private:
    bool m_fromMemory = false;
};

} // namespace QEL::Cloud
