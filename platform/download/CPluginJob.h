#pragma once
// The two jobs of the download dialog, each on its own worker thread or on
// the caller's: the EDF output of a recording folder through the EDF
// plug-in, and the conversion of one card record through the SD- or
// TF-card reader plug-in with its registration by the program's host. A
// job is stopped through the plug-ins' callback (a progress report answered
// with 0); a job that did not complete leaves no output behind.

#include "platform/download/DownloadModule.h"
#include "platform/download/download_export.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QEL::Download {

struct JobOutcome {
    bool complete = false;
    bool stopped = false;
    // Language key of the closing message and what the system said.
    std::string messageKey;
    std::string detail;
};

// The plug-ins' callback side of a job: progress, stop request, last report.
class DOWNLOAD_EXPORT CJobProgress {
public:
    static int Callback(void* user, int code, int sub, long value);
    void Stop() { m_stop = true; }
    bool StopAsked() const { return m_stop; }
    // Stops at the n-th progress report (tests and tools; 0: never).
    void StopAtReport(int n) { m_stopAt = n; }
    // 0 to 100.
    int Percent() const { return m_percent; }
    // The sub code of the last error report, 0 when none.
    int LastError() const { return m_lastError; }
    // The last report was (1030, 100, 100).
    bool EndedComplete() const { return m_complete; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{0};
    std::atomic<int> m_lastError{0};
    std::atomic<bool> m_complete{false};
    std::atomic<int> m_stopAt{0};
    std::atomic<int> m_reports{0};
};

// Runs a job body once, on a worker (Start) or here (Run).
class DOWNLOAD_EXPORT CJobThread {
public:
    CJobThread() = default;
    ~CJobThread();
    CJobThread(const CJobThread&) = delete;
    CJobThread& operator=(const CJobThread&) = delete;

    void Start(std::function<JobOutcome()> body);
    JobOutcome Run(const std::function<JobOutcome()>& body);
    void Join();
    bool IsFinished() const { return m_finished; }
    JobOutcome GetOutcome() const;

private:
    void Finish(JobOutcome outcome);

    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_mutex;
    JobOutcome m_outcome;
};

// The control of a plug-in job: its body (Work) on a worker or here, its
// progress and stop. A derived job stops and joins in its own destructor,
// while what Work uses still lives.
class DOWNLOAD_EXPORT CPluginJob {
public:
    CPluginJob(const CPluginJob&) = delete;
    CPluginJob& operator=(const CPluginJob&) = delete;

    void Start() {
        m_thread.Start([this] { return Work(); });
    }
    JobOutcome Run() {
        return m_thread.Run([this] { return Work(); });
    }
    void Stop() { m_progress.Stop(); }
    void Join() { m_thread.Join(); }
    bool IsFinished() const { return m_thread.IsFinished(); }
    JobOutcome GetOutcome() const { return m_thread.GetOutcome(); }
    int Percent() const { return m_progress.Percent(); }
    CJobProgress& Progress() { return m_progress; }

protected:
    CPluginJob() = default;
    virtual ~CPluginJob() = default;
    virtual JobOutcome Work() = 0;

    CJobProgress m_progress;
    CJobThread m_thread;
};

class DOWNLOAD_EXPORT CEdfExportJob : public CPluginJob {
public:
    CEdfExportJob(std::filesystem::path recordingFolder, std::filesystem::path edfPath);
    ~CEdfExportJob() override;

    // The file written until it is complete (beside the EDF file, hidden).
    static std::filesystem::path PartialPathOf(const std::filesystem::path& edfPath);

private:
    JobOutcome Work() override;

    std::filesystem::path m_recording;
    std::filesystem::path m_edf;
};

// A card folder read: its index, its records (newest first) and identity.
struct CardListing {
    CardKind kind = CardKind::Sd;
    std::filesystem::path indexPath;
    std::vector<CardRecord> records;
    CardIdentity identity;
    // Set when nothing could be listed.
    std::string errorKey;
    std::string detail;
};

// Looks for the index files ("*.idx") of a card folder and lists the first
// one a card reader reads (the SD reader first where an event file ".evt"
// lies beside the index, else the TF reader first).
DOWNLOAD_EXPORT CardListing ReadCardFolder(const std::filesystem::path& folder);

class DOWNLOAD_EXPORT CCardDownloadJob : public CPluginJob {
public:
    CCardDownloadJob(CardListing listing, CardRecord record, std::shared_ptr<CIDownloadHost> host);
    ~CCardDownloadJob() override;

private:
    JobOutcome Work() override;
    bool Convert(const std::filesystem::path& destination, std::string& error);

    CardListing m_listing;
    CardRecord m_record;
    std::shared_ptr<CIDownloadHost> m_host;
};

} // namespace QEL::Download
