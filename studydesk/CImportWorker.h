#pragma once
// The import of record folders on a worker thread. For record i of n the
// worker queues the progress text "<waiting text> (i / n)" and posts
// WM_IMPORT_PROGRESS (wParam 0) to the import dialog, then imports the
// record; at the end it posts wParam 1. The texts stay in the shared
// progress queue until the dialog takes them, so a posted message never
// points at freed memory. Records that fail are counted and named, never
// reported as done.

#include "platform/win32/Win32Types.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QEL::VY7::StudyDesk {

inline constexpr Win32::UINT WM_IMPORT_PROGRESS = 0x511;

// What the worker leaves for the dialog: progress texts and, once, the outcome.
class CImportProgress {
public:
    struct Outcome {
        int total = 0;
        std::vector<std::filesystem::path> failed;
    };

    void PushText(std::string text);
    std::vector<std::string> TakeTexts();
    void SetOutcome(Outcome outcome);
    std::optional<Outcome> GetOutcome() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::string> m_texts;
    std::optional<Outcome> m_outcome;
};

struct ImportJob {
    Win32::HWND dialog = nullptr;
    std::vector<std::filesystem::path> folders;
    // Empty: the records are registered where they are.
    std::filesystem::path destination;
    // Empty: the system database of the registered folder layout.
    std::filesystem::path sysDB;
    // The text of the waiting key, in the language of the moment.
    std::string waitingText;
};

// Imports one record; true on success. The default is CInitDatabase's.
using RecordImporter =
    std::function<bool(const std::filesystem::path& folder, const std::filesystem::path& destination,
                       const std::filesystem::path& sysDB)>;
RecordImporter DefaultRecordImporter();

// "<waiting> (i / n)".
std::string ImportProgressText(const std::string& waiting, int index, int count);

// The body of the worker: runs on the calling thread.
void RunImport(const ImportJob& job, const RecordImporter& importer, CImportProgress& progress);

// One import on its own thread; the destructor waits for it.
class CImportWorker {
public:
    CImportWorker(ImportJob job, std::shared_ptr<CImportProgress> progress,
                  RecordImporter importer = DefaultRecordImporter());
    ~CImportWorker();
    CImportWorker(const CImportWorker&) = delete;
    CImportWorker& operator=(const CImportWorker&) = delete;

    void Join();

private:
    std::thread m_thread;
};

} // namespace QEL::VY7::StudyDesk
