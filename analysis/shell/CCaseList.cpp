/*
 * Reads the cases of the system database into memory, completes their analysed mark and length,
 * and offers them as filtered rows from which one is chosen, repaired or deleted. Load fills
 * m_cases, List derives m_rows from it, and each row points back by its index in m_cases, as
 * m_chosen does. Whatever changes m_cases or the filter therefore has to run List again. Choose
 * takes a row of the current list and checks the case's files anew, since they may have changed
 * since Load. Problems are told through the message sink, whose answers also decide on repair and
 * deletion.
 */
#include "analysis/shell/CCaseList.h"

#include "analysis/shell/CCaseDeletion.h"
#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/CDataSourceText.h"
#include "analysis/shell/CRecordingInfo.h"
#include "analysis/shell/CStudyMessages.h"
#include "analysis/shell/CStudyTimes.h"

#include "buffer/CKXBuffer.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CPatientDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "suitecommon/CAppPath.h"
#include "buffer/CRecordingLock.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;
using DAL::CAnalysisDataDao;
using DAL::CPatientDao;
using Entity::Patient;

namespace {

constexpr int kDataSourcePc = 1;
// The first two seconds of a recording are not reviewed.
constexpr int kTrimSeconds = 2;

// The error_code form makes an unreadable path count as no file instead of throwing. A link to a
// regular file passes here, as is_regular_file follows links.
bool IsFile(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

// The personal database of a record folder; empty for an empty one.
fs::path PersonalDbIn(const fs::path& record) {
    return record.empty() ? record : record / CCaseFolder::kPersonalDbName;
}

} // namespace

// An empty answer means no objection. A case without a usable record folder also gets one, so Load
// keeps it in the list and Choose deals with it.
std::string CCaseList::RefusedPersonalDb(const fs::path& recordFolder) {
    return recordFolder.empty() ? std::string()
                                : Kompex::SQLiteDatabase::WhyNotPlainFiles(PersonalDbIn(recordFolder));
}

fs::path CCaseList::PersonalDbOf(const Patient& patient) const {
    return PersonalDbIn(CCaseFolder::RecordFolder(m_appPath, patient));
}

CCaseList::CCaseList(const Common::CAppPath& appPath, CIStudyMessageSink& sink,
                     const QEL::LANGPACK::CQelLangPack& lang)
    : m_appPath(appPath), m_sink(sink), m_lang(lang) {}

// Returns 1 when the list is there, also on a repeated call, which reads nothing again; this keeps
// Trim from cutting the same cases twice. On 0 m_loaded stays false, so a later call tries afresh.
int CCaseList::Load() {
    if (m_loaded)
        return 1;
    // What a deletion that stopped (killed, crashed) left is finished or put
    // back first, so that no case shows with its folder moved aside.
    const CCaseDeletion::Stopped stopped = CCaseDeletion::FinishStopped(m_appPath.GetSysDBPath());
    std::vector<Patient> cases;
    CPatientDao system(m_appPath.GetSysDBPath());
    if (!system.GetAllPatient(cases)) {
        QEL_LOG_ERROR("The cases of the system database cannot be read");
        m_sink.Ask(CStudyMessages::CaseListUnreadable());
        return 0;
    }
    // Every case whose row is there is listed, whatever lies aside in its
    // data root: a deletion that became lasting has no row any more.
    // Nothing of a case whose database cannot be taken is read or written;
    // the others are listed.
    std::erase_if(cases, [this](const Patient& patient) {
        std::string why = RefusedPersonalDb(CCaseFolder::RecordFolder(m_appPath, patient));
        if (why.empty())
            return false;
        QEL_LOG_ERROR("Case %s is not listed: %s", patient.GUID.c_str(), why.c_str());
        m_leftOut.push_back({patient.GUID, patient.Name, std::move(why)});
        return true;
    });
    for (Patient& patient : cases) {
        if (patient.AnalysisStatus == 0)
            MarkAnalysed(patient);
    }
    // RepairDuration has to come before Trim: it stores the whole patient in the databases, and
    // the trimmed start and length are meant for memory only. A stored length of 0 with a
    // recording of 28800 seconds is saved as 28800 and then shown as 28798.
    for (Patient& patient : cases) {
        RepairDuration(patient);
        Trim(patient);
    }
    m_cases = std::move(cases);
    m_loaded = true;
    List();
    QEL_LOG_INFO("Case list: %zu cases in the system database", m_cases.size() + m_leftOut.size());
    if (!m_leftOut.empty()) {
        std::string lines;
        for (const LeftOutCase& left : m_leftOut)
            lines += (lines.empty() ? "" : "\n") + left.name + " " + left.guid + ": " + left.why;
        m_sink.Ask(CStudyMessages::CasesLeftOut(lines));
    }
    for (const CCaseDeletion::Stopped::Left& left : stopped.unfinished)
        m_unfinished.push_back(left.guid + ": " + left.why);
    if (!m_unfinished.empty()) {
        std::string lines;
        for (const std::string& line : m_unfinished)
            lines += (lines.empty() ? "" : "\n") + line;
        m_sink.Ask(CStudyMessages::DeletionsUnfinished(lines));
    }
    return 1;
}

// A case analysed elsewhere (another program, an import) is marked in both databases.
void CCaseList::MarkAnalysed(Patient& patient) {
    // Only cases with status 0 in the system database come here. One without a personal database,
    // or with no analysis in it, stays unmarked.
    const fs::path personalDb = PersonalDbOf(patient);
    if (!IsFile(personalDb))
        return;
    CAnalysisDataDao analyses(personalDb);
    int count = 0;
    if (!analyses.GetAnaCount(count)) {
        QEL_LOG_ERROR("Case %s: its analyses cannot be counted", patient.GUID.c_str());
        return;
    }
    if (count <= 0)
        return;
    // The mark in memory is set before the stores, so the case shows as analysed even when a store
    // fails, which is only logged. As the status is read from the system database, a failed store
    // there brings the case here again at the next load.
    patient.AnalysisStatus = 1;
    CPatientDao personal;
    personal.OpenAndTakeover(&analyses);
    if (!personal.UpdateStatus(patient.GUID, CPatientDao::kAnalysisStatus, 1))
        QEL_LOG_ERROR("Case %s: the analysed mark cannot be stored in its personal database",
                      patient.GUID.c_str());
    CPatientDao system(m_appPath.GetSysDBPath());
    if (!system.UpdateStatus(patient.GUID, CPatientDao::kAnalysisStatus, 1))
        QEL_LOG_ERROR("Case %s: the analysed mark cannot be stored in the system database",
                      patient.GUID.c_str());
}

// A case stored without its length gets it from the recording, once the
// recording has ended (its program writes the length then).
void CCaseList::RepairDuration(Patient& patient) {
    if (patient.Duration >= 1)
        return;
    const fs::path record = CCaseFolder::RecordFolder(m_appPath, patient);
    if (Buffer::CRecordingLock::IsBeingRecorded(record))
        return;
    const CRecordingInfo recording = CRecordingInfo::Read(
        CCaseFolder::RecordingFolderIn(record, patient.DataSource), CRecordingInfo::kCaseListCacheSeconds);
    if (!recording.IsOpen())
        return;
    const auto seconds = static_cast<std::uint32_t>(recording.DurationSeconds());
    // The stored length is below 1 here, so a recording read as 0 seconds changes nothing and
    // neither database is written.
    if (seconds == patient.Duration)
        return;
    patient.Duration = seconds;
    CPatientDao system(m_appPath.GetSysDBPath());
    if (!system.UpdatePatient(patient))
        QEL_LOG_ERROR("Case %s: the repaired duration cannot be stored in the system database",
                      patient.GUID.c_str());
    const fs::path personalDb = PersonalDbIn(record);
    if (!IsFile(personalDb))
        return;
    CPatientDao personal(personalDb);
    if (!personal.UpdatePatient(patient))
        QEL_LOG_ERROR("Case %s: the repaired duration cannot be stored in its personal database",
                      patient.GUID.c_str());
}

void CCaseList::Trim(Patient& patient) {
    // A recording made here starts when it entered the suite; a downloaded one
    // (high half set) keeps the night's start and its download time is bookkeeping.
    const bool pcRecording = (patient.DataSource & 0xFFFF) == kDataSourcePc &&
                             (static_cast<std::uint32_t>(patient.DataSource) >> 16) == 0;
    patient.StartTime =
        CStudyTimes::AddSeconds(pcRecording ? patient.DownloadTime : patient.StartTime, kTrimSeconds);
    // The comparison keeps a length of 0, 1 or 2 at 0 instead of letting the subtraction go below
    // zero.
    patient.Duration = patient.Duration > kTrimSeconds ? patient.Duration - kTrimSeconds : 0;
}

// The two flags are independent: both set show every loaded case, both cleared show none. The
// chosen case stays chosen even when its row disappears, because m_chosen counts in m_cases, not
// in m_rows.
void CCaseList::SetFilter(bool notEvaluated, bool evaluated) {
    m_notEvaluated = notEvaluated;
    m_evaluated = evaluated;
    List();
}

void CCaseList::List() {
    m_rows.clear();
    for (std::size_t i = 0; i < m_cases.size(); ++i) {
        // Any status other than 1 counts as not analysed, so a case belongs to exactly one of the
        // two groups. With statuses 1, 0, 1 and only evaluated cases wanted, the rows point to
        // cases 0 and 2.
        const bool analysed = m_cases[i].AnalysisStatus == 1;
        if ((analysed && m_evaluated) || (!analysed && m_notEvaluated))
            m_rows.push_back(RowOf(i));
    }
}

CaseListRow CCaseList::RowOf(std::size_t index) const {
    const Patient& p = m_cases[index];
    CaseListRow row;
    row.caseIndex = index;
    row.analysed = p.AnalysisStatus == 1;
    row.reported = p.ReportStatus == 1;
    row.edf = p.EDF == 1;
    row.video = p.VideoExist == 1;
    row.name = p.Name;
    row.gender = p.Gender == 1 ? m_lang["Public_Gender_Male"] : m_lang["Public_Gender_Female"];
    row.startTime = p.StartTime.ToText();
    // The length is capped at INT32_MAX before the cast, as a larger unsigned value would not fit
    // the int that DurationText is given.
    row.duration =
        CStudyTimes::DurationText(static_cast<int>(std::min<std::uint32_t>(p.Duration, INT32_MAX)));
    row.medicalRecordNumber = p.MedicalRecordNumber;
    row.watchKeeper = p.WatchKeeper;
    row.protocolName = p.ProtocolName;
    row.deviceModel = p.DeviceModel;
    row.dataSource = CDataSourceText::Text(p.DataSource, m_lang);
    row.downloadTime = p.DownloadTime.ToText();
    return row;
}

// Searches the rows shown, not all cases: a case hidden by the filter gives -1, just as an unknown
// GUID does.
int CCaseList::FindRow(const std::string& guid) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_cases[m_rows[i].caseIndex].GUID == guid)
            return static_cast<int>(i);
    }
    return -1;
}

// The checks run from the outside in: the place of the folder, the recording lock, the personal
// database, then the recording itself. Deletion is offered only to a case that passed the first
// three and still cannot be opened. Only a successful choice or a deletion changes m_chosen; after
// any other result the earlier choice stands.
CCaseList::ChooseResult CCaseList::Choose(int row) {
    // The test for a negative row has to come before the cast, which would turn -1, FindRow's
    // answer for no row, into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) {
        m_sink.Ask(CStudyMessages::NoCaseSelected());
        return ChooseResult::NoSelection;
    }
    const std::size_t index = m_rows[static_cast<std::size_t>(row)].caseIndex;
    const Patient& patient = m_cases[index];
    const Common::CStudyFolder::Place place = CCaseFolder::Locate(m_appPath, patient);
    // A malformed GUID or an empty data root does not point to another data folder, so such a case
    // goes on to the checks below instead of getting this message.
    if (!place.IsFound() && CCaseFolder::IsValidGuid(patient.GUID) && !patient.FilePath.empty()) {
        // Another data folder's study: neither opened nor deleted from here.
        QEL_LOG_WARN("Case %s: %s", patient.GUID.c_str(), place.refusal.c_str());
        m_sink.Ask(CStudyMessages::CaseInAnotherDataFolder(place.refusal));
        return ChooseResult::OtherDataFolder;
    }
    using Buffer::CRecordingLock;
    if (const CRecordingLock::Holder holder = CRecordingLock::HolderOf(place.recordFolder, &m_lockProblem);
        holder != CRecordingLock::Holder::None) {
        TellBeingRecorded(patient, holder == CRecordingLock::Holder::CannotTell);
        return ChooseResult::BeingRecorded;
    }
    // Asked again: a FIFO or link may have come since the list was read. Such
    // a case is neither opened nor offered for deletion.
    m_databaseProblem = RefusedPersonalDb(place.recordFolder);
    if (!m_databaseProblem.empty()) {
        QEL_LOG_ERROR("Case %s is not opened: %s", patient.GUID.c_str(), m_databaseProblem.c_str());
        m_sink.Ask(CStudyMessages::CaseDatabaseRefused(m_databaseProblem));
        return ChooseResult::DatabaseRefused;
    }
    const fs::path recording = CCaseFolder::RecordingFolderIn(place.recordFolder, patient.DataSource);
    // Without a personal database a repair is not offered, since it rebuilds only the recording;
    // such a case goes straight to the deletion question. So does one whose repair was declined or
    // failed.
    const bool personalDb = IsFile(PersonalDbIn(place.recordFolder));
    if (!recording.empty() && IsFile(recording / "Signal.time") && personalDb) {
        m_chosen = static_cast<int>(index);
        return ChooseResult::Chosen;
    }
    // A recording folder can be mended; only then is the deletion asked about.
    if (personalDb && IsFolder(recording) && Repair(patient, recording)) {
        m_chosen = static_cast<int>(index);
        return ChooseResult::Chosen;
    }
    // Any answer but Ok keeps the case, listed as before.
    if (m_sink.Ask(CStudyMessages::CaseDeleteQuestion()) != StudyMessageAnswer::Ok)
        return ChooseResult::Kept;
    std::string reason;
    const CCaseDeletion::Result deleted =
        CCaseDeletion::Delete(m_appPath.GetSysDBPath(), patient.GUID, reason);
    if (deleted == CCaseDeletion::Result::BeingRecorded) {
        // The recording may have begun after the check above, while the question was open. The
        // lock is asked again to pick the message and to fill m_lockProblem; if it has been
        // released by now, the case is still told as being recorded.
        TellBeingRecorded(patient, CRecordingLock::HolderOf(place.recordFolder, &m_lockProblem) ==
                                       CRecordingLock::Holder::CannotTell);
        return ChooseResult::BeingRecorded;
    }
    // Unfinished: no longer listed, but files of it could not go yet.
    if (deleted == CCaseDeletion::Result::Unfinished)
        m_sink.Ask(CStudyMessages::CaseDeleteUnfinished(reason));
    else if (deleted != CCaseDeletion::Result::Deleted) {
        m_sink.Ask(CStudyMessages::CaseNotDeleted(reason));
        return ChooseResult::DeleteFailed;
    }
    // Erasing moves every later case down by one: with case 2 gone, the former case 3 is case 2.
    // The old row indexes and m_chosen would then name wrong cases, so both are renewed. The
    // reference `patient` must not be used from here on.
    m_cases.erase(m_cases.begin() + static_cast<std::ptrdiff_t>(index));
    m_chosen = -1;
    List();
    return ChooseResult::Deleted;
}

// With lockUnreadable set, the message shows m_lockProblem, so the caller has to have run HolderOf
// with that member just before. Otherwise the member is overwritten with the plain reason.
void CCaseList::TellBeingRecorded(const Patient& patient, bool lockUnreadable) {
    if (lockUnreadable) {
        QEL_LOG_WARN("Case %s: its %s cannot be read; not opened", patient.GUID.c_str(),
                     Buffer::CRecordingLock::kFileName);
        m_sink.Ask(CStudyMessages::CaseLockUnreadable(m_lockProblem));
        return;
    }
    m_lockProblem = "its night is being recorded";
    QEL_LOG_INFO("Case %s is being recorded; not opened", patient.GUID.c_str());
    m_sink.Ask(CStudyMessages::CaseBeingRecorded());
}

bool CCaseList::Repair(const Patient& patient, const fs::path& recording) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone is reported as not
    // a plain file rather than as missing.
    const std::string damage = fs::exists(fs::symlink_status(recording / "Signal.time", error))
                                   ? "Signal.time is not a plain file"
                                   : "Signal.time (the time index) is missing";
    if (m_sink.Ask(CStudyMessages::CaseRecordingRepairQuestion(damage)) != StudyMessageAnswer::Ok)
        return false;
    Buffer::CKXBuffer store(0, 0, 0);
    // Success needs both the store's word and a regular Signal.time on disk, the same test by
    // which Choose accepts a case.
    if (!store.Repair(recording) || !IsFile(recording / "Signal.time")) {
        const std::string reason =
            store.GetErrorText().empty() ? "Signal.time was not rebuilt" : store.GetErrorText();
        QEL_LOG_ERROR("Case %s: its recording cannot be repaired: %s", patient.GUID.c_str(), reason.c_str());
        m_sink.Ask(CStudyMessages::CaseRecordingNotRepaired(reason));
        return false;
    }
    QEL_LOG_WARN("Case %s: its recording was repaired (the time index rebuilt from the channels)",
                 patient.GUID.c_str());
    return true;
}

// The pointer leads into m_cases and holds only until a deletion through Choose changes that
// vector; null means that no case is chosen.
const Patient* CCaseList::GetChosen() const {
    return m_chosen >= 0 ? &m_cases[static_cast<std::size_t>(m_chosen)] : nullptr;
}

} // namespace QEL::VY7::Analysis
