/*
 * Downloads an http or https URL into a file or a caller's buffer, or fetches only its announced
 * length. Both DownloadFile forms check the URL and run flag, then let a Transfer drive one
 * blocking libcurl request whose callbacks run inside Run. Header lines set the expected length,
 * body data collects in a block, and each flushed block goes to the target, after which progress
 * is reported. Clearing the run flag stops the transfer. A file download becomes visible under its
 * final name only after the whole body has been written.
 */
#include "foundation/uitoolkit/CUrlFileDownload.h"

#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/CPartialFile.h"
#include "platform/win32/WindowFunctions.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace QEL::Util {

namespace {

// libcurl's global set-up must not run twice at the same time, so the first download of any thread
// does it and the others wait for it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "http" or "https" when the URL parses with one of them, else empty.
std::string SchemeOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr)
        return {};
    std::string scheme;
    char* text = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &text, 0) == CURLUE_OK && text != nullptr) {
        scheme = text;
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The text belongs to libcurl and needs curl_free, which accepts the null left by a failed
    // parse.
    curl_free(text);
    curl_url_cleanup(parsed);
    return scheme == "http" || scheme == "https" ? scheme : std::string();
}

// The decimal value of a Content-Length header line, or -1 for another line.
std::int64_t ContentLengthOf(const char* line, std::size_t size) {
    static constexpr char kName[] = "content-length:";
    constexpr std::size_t kNameLength = sizeof kName - 1;
    // The line is not null-terminated, so every access is bounded by size.
    if (size < kNameLength)
        return -1;
    for (std::size_t i = 0; i < kNameLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i])
            return -1;
    }
    std::size_t at = kNameLength;
    while (at < size && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    std::int64_t value = 0;
    bool any = false;
    while (at < size && std::isdigit(static_cast<unsigned char>(line[at]))) {
        // Keeps value * 10 + 9 within INT64_MAX. A number too large gives 0, which counts as no
        // announced length.
        if (value > (INT64_MAX - 9) / 10)
            return 0;
        value = value * 10 + (line[at++] - '0');
        any = true;
    }
    while (at < size && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\n'))
        ++at;
    // Digits must be followed by nothing but blanks and the line end: "Content-Length: 120\r\n"
    // gives 120, while "Content-Length: 12x" or a missing number gives 0 rather than -1, as the
    // name did match.
    return any && at == size ? value : 0;
}

} // namespace

// One transfer: collects the body into blocks and hands each block to the
// file or the memory buffer, with the run-flag test and the progress message.
class CUrlFileDownload::Transfer {
public:
    // The owner, file and memory are borrowed and must outlive Run; the caller closes the file.
    Transfer(const CUrlFileDownload& owner, std::FILE* file, unsigned char* memory, unsigned memorySize,
             bool lengthOnly)
        : m_owner(owner), m_file(file), m_memory(memory), m_memorySize(memorySize), m_lengthOnly(lengthOnly) {
        // FlushBlock empties the block at this size and clearing keeps the capacity, so the block
        // never has to grow.
        m_block.reserve(kBlockSize);
    }

    // 1 when the whole body arrived (or, length only, the headers did).
    int Run(const std::string& url, const std::string& scheme) {
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
            return 0;
        m_curl = curl;
        curl_slist* headers = nullptr;
        // Always from the server, never from a cache on the way.
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme.c_str());
        // A redirect is not followed; its 3xx status then fails the 2xx test below.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_owner.m_caFile.empty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, m_owner.m_caFile.c_str());
        // Keeps libcurl from using signals for its timeouts, which would affect the other threads
        // of the process.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kBlockSize));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        // Lets a cleared run flag stop a transfer that is waiting for data.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnTick);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

        const CURLcode code = curl_easy_perform(curl);
        long status = 0;
        // The status must be read before the cleanup frees the handle, and the header list must
        // live until the request is over.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        m_curl = nullptr;

        if (status < 200 || status > 299 || m_failed)
            return 0;
        // OnBody breaks off a length-only request on purpose, which libcurl reports as a write
        // error; m_stoppedForLength tells this stop from a real failure. A response without a body
        // ends with CURLE_OK instead.
        if (m_lengthOnly)
            return code == CURLE_OK || m_stoppedForLength ? 1 : 0;
        // The last block is usually not full, so OnBody has not stored it yet; this flush must
        // come before the byte count is compared. It also tests the run flag once more.
        if (code != CURLE_OK || !FlushBlock())
            return 0;
        // A connection that ends early is no complete body.
        if (m_announced > 0 && m_received != static_cast<std::uint64_t>(m_announced))
            return 0;
        return 1;
    }

    std::int64_t Announced() const { return m_announced > 0 ? m_announced : 0; }

private:
    // Called by libcurl for each header line, including those of interim responses. Returning
    // anything but the full byte count would abort the transfer.
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        // A new status line starts a new header set.
        if (bytes >= 5 && std::strncmp(data, "HTTP/", 5) == 0)
            transfer->m_announced = 0;
        const std::int64_t length = ContentLengthOf(data, bytes);
        if (length >= 0)
            transfer->m_announced = length;
        return bytes;
    }

    // Cuts the incoming data into blocks of exactly kBlockSize, whatever piece size libcurl
    // delivers. With room for 10 bytes and 25 arriving, the first pass takes 10 and flushes, the
    // second keeps 15. Returning 0 for data received makes libcurl end the transfer with an error.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const std::size_t bytes = size * count;
        if (transfer->m_lengthOnly) {
            transfer->m_stoppedForLength = true;
            return 0; // the headers were all that was wanted
        }
        if (!transfer->IsWanted())
            return 0;
        std::size_t taken = 0;
        while (taken < bytes) {
            const std::size_t room = kBlockSize - transfer->m_block.size();
            const std::size_t part = std::min(room, bytes - taken);
            transfer->m_block.insert(transfer->m_block.end(), data + taken, data + taken + part);
            taken += part;
            if (transfer->m_block.size() == kBlockSize && !transfer->FlushBlock())
                return 0;
        }
        return bytes;
    }

    // A non-zero return makes libcurl abort, so Run sees an error code and returns 0.
    static int OnTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(self)->IsRunning() ? 0 : 1;
    }

    bool IsRunning() const { return m_owner.runFlag != nullptr && m_owner.runFlag->load() != 0; }

    // Only a 2xx body that fits is taken; an error page never reaches the target.
    bool IsWanted() {
        if (m_failed)
            return false;
        // The response code is already known here, since the headers come before the body. For a
        // memory target, an announced length above the buffer size fails before a single byte is
        // copied.
        long status = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status > 299 || (m_file == nullptr && m_announced > m_memorySize))
            m_failed = true;
        return !m_failed;
    }

    // Stores the collected block, then tests the run flag and reports progress.
    bool FlushBlock() {
        if (m_block.empty())
            return true;
        // A cleared flag fails the transfer even when the last block is already in hand, so a
        // cancelled download is not reported as complete.
        if (!IsRunning()) {
            m_failed = true;
            return false;
        }
        if (m_file != nullptr) {
            if (std::fwrite(m_block.data(), 1, m_block.size(), m_file) != m_block.size()) {
                m_failed = true;
                return false;
            }
        } else if (m_memory != nullptr) {
            // Guards the buffer when no length was announced: with 1000 bytes of space, 800 stored
            // and a block of 300, the sum of 1100 is refused before the copy.
            if (m_received + m_block.size() > m_memorySize) {
                m_failed = true;
                return false;
            }
            std::memcpy(m_memory + m_received, m_block.data(), m_block.size());
        }
        m_received += m_block.size();
        m_block.clear();
        if (m_owner.ownerWindow != nullptr && m_announced > 0) {
            // Signed 64-bit values keep the difference correct even if high is below low. With a
            // range of 10 to 60 and a quarter received, the result is 10 + 50 / 4 = 22, rounded
            // down. Without an announced length there is no ratio, so no message is sent.
            const auto low = static_cast<std::int64_t>(m_owner.progressLow);
            const auto high = static_cast<std::int64_t>(m_owner.progressHigh);
            const auto progress = low + (high - low) * static_cast<std::int64_t>(m_received) / m_announced;
            QEL::Win32::SendMessage(m_owner.ownerWindow, WM_URL_DOWNLOAD_PROGRESS, 0,
                                    static_cast<QEL::Win32::LPARAM>(progress));
        }
        return true;
    }

    const CUrlFileDownload& m_owner;
    // Set only while Run is active; IsWanted, called from the body callback, depends on it.
    CURL* m_curl = nullptr;
    std::FILE* m_file;
    unsigned char* m_memory;
    unsigned m_memorySize;
    bool m_lengthOnly;
    bool m_stoppedForLength = false;
    bool m_failed = false;
    // 0 means that no usable length was announced.
    std::int64_t m_announced = 0;
    // Counts stored bytes only, not those still waiting in m_block, and so doubles as the write
    // offset into m_memory.
    std::uint64_t m_received = 0;
    std::vector<unsigned char> m_block;
};

CUrlFileDownload::CUrlFileDownload() = default;

// The flag is kept by pointer and read during each transfer, so it must outlive the downloads.
// Without a flag both DownloadFile forms return 0; without a window no progress is sent.
CUrlFileDownload::CUrlFileDownload(QEL::Win32::HWND ownerWindow_, unsigned progressLow_,
                                   unsigned progressHigh_, const std::atomic<int>* runFlag_)
    : ownerWindow(ownerWindow_), runFlag(runFlag_), progressLow(progressLow_), progressHigh(progressHigh_) {}

// Sets the range that the next progress values are scaled to, so several downloads can share one
// progress bar.
void CUrlFileDownload::SetDownloadInfo(unsigned progressLow_, unsigned progressHigh_) {
    progressLow = progressLow_;
    progressHigh = progressHigh_;
}

int CUrlFileDownload::DownloadFile(const std::string& url, const fs::path& path) {
    const std::string scheme = SchemeOf(url);
    if (scheme.empty() || runFlag == nullptr || path.empty() || !path.has_filename())
        return 0;
    InitCurlOnce();

    // Written as the suite's partial file beside the target (the rename
    // stays on one file system; what a download killed halfway left is known
    // and removed at the next download of the same file), in a folder reached
    // without following a link another user may have put on the way.
    Win32::CNoFollowFolder folder;
    std::string why;
    if (!folder.Open(path.parent_path(), Win32::CNoFollowFolder::Missing::Refuse, why))
        return 0;
    const std::string name = path.filename().string();
    Win32::CPartialFile::RemoveAbandoned(folder.Descriptor(), name);
    std::string temporary;
    const int fd = Win32::CPartialFile::Create(folder.Descriptor(), name, 0600, temporary);
    if (fd < 0)
        return 0;
    // The stream gets a copy of the descriptor: the lock stays with `fd` until the rename.
    const int streamed = ::dup(fd);
    std::FILE* file = streamed >= 0 ? ::fdopen(streamed, "wb") : nullptr;
    // fdopen takes over the descriptor only when it succeeds; on failure the copy, the partial
    // file and the original descriptor are all released here.
    if (file == nullptr) {
        if (streamed >= 0)
            ::close(streamed);
        ::unlinkat(folder.Descriptor(), temporary.c_str(), 0);
        ::close(fd);
        return 0;
    }
    Transfer transfer(*this, file, nullptr, 0, false);
    int result = transfer.Run(url, scheme);
    // Closing writes out what the stream still buffers, so a full disk may show only here. It must
    // therefore precede the rename, or an incomplete file could replace the target.
    if (std::fclose(file) != 0)
        result = 0;
    // The rename replaces an existing target in one step; on any failure the old file stays and
    // the partial one is removed.
    if (result == 1 &&
        ::renameat(folder.Descriptor(), temporary.c_str(), folder.Descriptor(), name.c_str()) != 0)
        result = 0;
    if (result != 1)
        ::unlinkat(folder.Descriptor(), temporary.c_str(), 0);
    ::close(fd);
    return result;
}

// A null buffer asks for the length alone: the transfer stops at the first body data.
int CUrlFileDownload::DownloadFile(const std::string& url, void* buffer, unsigned size, unsigned& length) {
    const std::string scheme = SchemeOf(url);
    if (scheme.empty() || runFlag == nullptr)
        return 0;
    InitCurlOnce();
    Transfer transfer(*this, nullptr, static_cast<unsigned char*>(buffer), size, buffer == nullptr);
    const int result = transfer.Run(url, scheme);
    // Set from the announced length even when the transfer failed, and capped to the 32-bit type:
    // 5 GiB is reported as 4294967295.
    length = static_cast<unsigned>(std::min<std::int64_t>(transfer.Announced(), UINT32_MAX));
    if (result == 1 && buffer != nullptr && transfer.Announced() > size)
        return 0;
    return result;
}

} // namespace QEL::Util
