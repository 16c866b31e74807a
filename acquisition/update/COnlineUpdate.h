#pragma once
// The online update's work, without a window: check (fetch and prove the
// list, read its version) and download (walk the list, fetch every changed
// file into the download folder, prove each by size and SHA-256, hand the
// update to the updater program). It runs on the dialog's worker thread and
// reports through a sink the dialog answers on its own thread (as sent
// messages: the worker waits for each). A shared run flag stops it.

#include "acquisition/update/UpdateList.h"
#include "acquisition/update/acquisitionupdate_export.h"
#include "platform/win32/Win32Types.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace QEL::DAq::Update {

struct UpdateSettings {
    std::string listUrl;              // https only ("…/QEL/VY7/verinfo"); the signature at listUrl + ".sig"
    std::string rootUrl;              // https only ("…/QEL/VY7/Acquisition")
    std::filesystem::path programDir; // where the update is installed
    std::filesystem::path downloadDir;   // where changed files are fetched to
    std::filesystem::path tmpDir;        // the private hand-over folder is made here
    std::filesystem::path publicKeyFile; // PEM Ed25519 key shipped with the program
    std::filesystem::path caFile;        // empty: the system's certificate authorities
    std::filesystem::path updater;       // the updater program
};

// The worker's reports, in the order of the dialog's messages 1027-1029.
class ACQUISITIONUPDATE_EXPORT CIUpdateSink {
public:
    virtual ~CIUpdateSink();
    virtual void OnFileInfo(int index, int count, const std::string& name) = 0;
    virtual void OnProgress(unsigned position) = 0; // 0..10000
    virtual void OnResult(int code, const std::string& text) = 0;
};

// How the updater program ended, as the start-up's program runner answers:
// 0 not started, 1 refused (the installation is not the user's to change),
// 2 ran to its end.
ACQUISITIONUPDATE_EXPORT unsigned RunUpdateProgram(const std::filesystem::path& updater,
                                                   const std::filesystem::path& programDir,
                                                   const std::filesystem::path& handoverFile);

class ACQUISITIONUPDATE_EXPORT COnlineUpdate {
public:
    static constexpr unsigned kProgressMax = 10000;
    static constexpr unsigned kListCapacity = 1024 * 1024;

    COnlineUpdate(UpdateSettings settings, CIUpdateSink& sink, const std::atomic<int>& runFlag);

    // State 0: fetch and check the list; result 2 with its version, or a failure.
    void RunCheck();
    // State 1: fetch the changed files and hand over; result 1 or a failure
    // (nothing when the run flag was cleared).
    void RunDownload();

    // 0 nothing found, 1 update available, 2 downloading, 3 updated.
    int GetState() const { return m_state.load(); }
    void SetState(int state) { m_state.store(state); }
    const UpdateSettings& GetSettings() const { return m_settings; }
    // The window the downloader sends its progress within a file to
    // (WM_URL_DOWNLOAD_PROGRESS, lParam 0..10000); null: per file only.
    void SetProgressWindow(QEL::Win32::HWND window) { m_progressWindow = window; }

private:
    int FetchList();
    int Download(const UpdateFileItem& item, std::uint64_t startPos, std::uint64_t endPos);
    int HandOver();
    bool Running() const { return m_runFlag.load() != 0; }
    std::string FileUrl(const std::string& relativePath) const;

    UpdateSettings m_settings;
    CIUpdateSink& m_sink;
    const std::atomic<int>& m_runFlag;
    std::atomic<int> m_state{0};
    QEL::Win32::HWND m_progressWindow = nullptr;
    std::string m_served;
    std::string m_signature;
    std::string m_xml;
    pugi::xml_document m_document;
};

} // namespace QEL::DAq::Update
