#pragma once
// Fetches one http or https resource (GET) into a file or into the caller's
// memory, over libcurl, reporting progress to a window and stopping when the
// caller's run flag drops to 0. Blocks its thread: run it on a worker.
//
// Certificates are verified; redirects are not followed; only a status of
// 200 to 299 is accepted; a body shorter than its Content-Length is a
// failure. A file is written under a temporary name beside the target and
// renamed only on success, so a failed download never touches an existing
// file. After each block of 16,384 bytes, when the announced length is above
// 0, WM_URL_DOWNLOAD_PROGRESS is sent (SendMessage) to the owner window with
// wParam 0 and lParam = low + (high - low) x received / announced length.
// Every failure, a stop included, is 0.

#include "foundation/uitoolkit/uitoolkit_export.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>

namespace QEL::Util {

inline constexpr QEL::Win32::UINT WM_URL_DOWNLOAD_PROGRESS = QEL::Win32::WM_USER + 4; // 1028

class UITOOLKIT_EXPORT CUrlFileDownload {
public:
    static constexpr std::size_t kBlockSize = 16384;
    static constexpr long kConnectTimeoutMs = 5000;

    // No window, no run flag: a download fails until the flag is given.
    CUrlFileDownload();
    // `runFlag` is written by another thread (the user interface) and read
    // after every block; it must outlive the downloads.
    CUrlFileDownload(QEL::Win32::HWND ownerWindow, unsigned progressLow, unsigned progressHigh,
                     const std::atomic<int>* runFlag);

    void SetDownloadInfo(unsigned progressLow, unsigned progressHigh);
    // Trusts the certificate authorities of this PEM file instead of the
    // system's (a private update server, a test CA); empty: the system's.
    void SetCAFile(const std::filesystem::path& caFile) { m_caFile = caFile; }

    // GET into a file; 1 on success.
    int DownloadFile(const std::string& url, const std::filesystem::path& path);

    // GET into memory. `length` receives the announced length (Content-Length,
    // 0 when absent). With a null `buffer` only the length is fetched and the
    // result is 1. A body that does not fit `size` is a failure.
    int DownloadFile(const std::string& url, void* buffer, unsigned size, unsigned& length);

private:
    class Transfer;
    friend class Transfer;

    // The state keeps the names the interface gives it.
    QEL::Win32::HWND ownerWindow = nullptr;    // NOLINT(readability-identifier-naming)
    const std::atomic<int>* runFlag = nullptr; // NOLINT(readability-identifier-naming)
    unsigned progressLow = 0;                  // NOLINT(readability-identifier-naming)
    unsigned progressHigh = 0;                 // NOLINT(readability-identifier-naming)
    std::filesystem::path m_caFile;
};

} // namespace QEL::Util
