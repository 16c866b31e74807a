/*
 * Checks that a report file can be read, then adds it to the caller's form as a single part, from
 * memory or by path depending on its size. A nonzero result can leave an unfinished part in the
 * form, so such a form must not be sent.
 */
#include "cloudlink/internal/CReportForm.h"

#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace QEL::Cloud {

namespace {
constexpr int kNoLocalFile = -6;
}

int CReportForm::Build(curl_mime* form, const std::filesystem::path& file) {
    m_fromMemory = false;
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) {
        return kNoLocalFile;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) {
        return kNoLocalFile;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        return kNoLocalFile;
    }
    curl_mimepart* part = form != nullptr ? curl_mime_addpart(form) : nullptr;
    if (part == nullptr) {
        return CURLE_OUT_OF_MEMORY;
    }
    curl_mime_name(part, "file");
    // A file of 8388607 bytes is still read whole; at 8388608 only its path is given, so the file
    // must stay in place until the transfer is over.
    if (size <= kMaxInMemory) {
        std::string content(static_cast<std::size_t>(size), '\0');
        if (std::fread(content.data(), 1, content.size(), in.get()) != content.size()) {
            return kNoLocalFile;
        }
        // libcurl keeps its own copy.
        curl_mime_data(part, content.data(), content.size());
        m_fromMemory = true;
    } else if (curl_mime_filedata(part, file.c_str()) != CURLE_OK) {
        return kNoLocalFile;
    }
    // Set last, because giving libcurl a file path also sets the part's file name.
    curl_mime_filename(part, file.filename().c_str());
    return 0;
}

} // namespace QEL::Cloud
