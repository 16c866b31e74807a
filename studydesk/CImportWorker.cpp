/*
 * Imports record folders one after another on a worker thread and reports to a dialog through a
 * shared, locked CImportProgress. RunImport queues a text and posts a message before each record,
 * then leaves the outcome and posts a last message. The importer is a replaceable function, and a
 * record that fails or throws a standard exception does not stop the ones after it.
 */
#include "studydesk/CImportWorker.h"

#include "platform/log/CQelLog.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CPatientDao.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/CInitDatabase.h"

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk {

void CImportProgress::PushText(std::string text) {
    std::lock_guard lock(m_mutex);
    m_texts.push_back(std::move(text));
}

// Copies and empties the queue under one lock, so each text is handed out once and none pushed
// meanwhile is lost. One call may return several texts, and a later message may then find none.
std::vector<std::string> CImportProgress::TakeTexts() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out(m_texts.begin(), m_texts.end());
    m_texts.clear();
    return out;
}

void CImportProgress::SetOutcome(Outcome outcome) {
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
}

std::optional<CImportProgress::Outcome> CImportProgress::GetOutcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

namespace {

// A record registered in place is registered where it lies now, not where its
// personal database says it was made (records are moved between sites).
void PointRecordAtItsFolder(const fs::path& folder) {
    // The stored path is the parent of the record folder: a record in /data/site/rec1 gets
    // /data/site. The database is written only if the path differs.
    DAL::CPatientDao personal(folder / "PersonalDB");
    std::vector<Entity::Patient> patients;
    if (personal.GetAllPatient(patients) == 0 || patients.size() != 1) {
        return; // the import names the problem
    }
    const std::string here = folder.parent_path().string();
    if (patients[0].FilePath != here) {
        patients[0].FilePath = here;
        personal.UpdatePatient(patients[0]);
    }
}

} // namespace

RecordImporter DefaultRecordImporter() {
    return [](const fs::path& folder, const fs::path& destination, const fs::path& sysDB) {
        // With a destination the record's own database is left untouched here; only a record that
        // stays in place has its path corrected first.
        if (destination.empty()) {
            PointRecordAtItsFolder(folder);
        }
        return Common::CInitDatabase::ImportSingleRecord(folder, destination, sysDB) == 1;
    };
}

std::string ImportProgressText(const std::string& waiting, int index, int count) {
    return waiting + " (" + std::to_string(index) + " / " + std::to_string(count) + ")";
}

void RunImport(const ImportJob& job, const RecordImporter& importer, CImportProgress& progress) {
    CImportProgress::Outcome outcome;
    outcome.total = static_cast<int>(job.folders.size());
    for (int i = 0; i < outcome.total; ++i) {
        const fs::path& folder = job.folders[static_cast<std::size_t>(i)];
        progress.PushText(ImportProgressText(job.waitingText, i + 1, outcome.total));
        Win32::PostMessage(job.dialog, WM_IMPORT_PROGRESS, 0, 0);
        bool imported = false;
        try {
            imported = importer(folder, job.destination, job.sysDB);
        } catch (const std::exception& e) {
            QEL_LOG_ERROR("import of %s threw: %s", folder.string().c_str(), e.what());
        }
        if (!imported) {
            QEL_LOG_ERROR("import of %s failed", folder.string().c_str());
            outcome.failed.push_back(folder);
        }
    }
    QEL_LOG_INFO("import finished: %d records, %d failed", outcome.total,
                 static_cast<int>(outcome.failed.size()));
    // The outcome is stored before the last message is posted, so the dialog finds it when that
    // message arrives. The log line above must stay ahead of the move, which empties the failed
    // list.
    progress.SetOutcome(std::move(outcome));
    Win32::PostMessage(job.dialog, WM_IMPORT_PROGRESS, 1, 0);
}

CImportWorker::CImportWorker(ImportJob job, std::shared_ptr<CImportProgress> progress,
                             RecordImporter importer)
    : m_thread([job = std::move(job), progress = std::move(progress), importer = std::move(importer)] {
          RunImport(job, importer, *progress);
      }) {}

// Destroying a std::thread that is still joinable ends the program, so the destructor joins. It
// blocks until the remaining records are done, since nothing here cancels the job.
CImportWorker::~CImportWorker() {
    Join();
}

void CImportWorker::Join() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace QEL::VY7::StudyDesk
