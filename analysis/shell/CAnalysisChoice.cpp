/*
 * Takes a chosen case from the case list to an opened or newly created analysis. The constructor
 * fills the shared context and cuts the duration to what the recording holds; Init then checks and
 * updates the personal database and builds both lists, so it has to run before a click can select
 * anything. Clicks set the selected row, the new-entry flag and the mode, and Ok follows the mode
 * alone. An existing analysis opens once its folder and database file pass the checks, while a
 * missing database leads to an offer to delete the analysis.
 */
#include "analysis/shell/CAnalysisChoice.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CAnalysisPreparation.h"
#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CDataSourceText.h"
#include "analysis/shell/CNewAnalysis.h"
#include "analysis/shell/CRecordingInfo.h"
#include "analysis/shell/CStudyMessages.h"
#include "analysis/shell/CStudyTimes.h"
#include "analysis/shell/internal/CDirectChildFolder.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"

#include <algorithm>
#include <system_error>

namespace QEL::VY7::Analysis {

namespace fs = std::filesystem;

namespace {

// The EEG derivations F3-M2, F4-M1, C3-M2, C4-M1, O1-M2, O2-M1: a "J8 Plus"
// recording with any of them was made by a J8 Pro.
constexpr std::uint32_t kEegChannels[] = {1282, 1537, 770, 1025, 1794, 2049};
constexpr const char* kDefaultAnalysis = "Default";
// The case list shows a recording without its first two seconds.
constexpr int kTrimSeconds = 2;

// Strips blanks, tabs and line ends at both ends. For "  22:15 " the first kept index is 2 and the
// last is 6, so 5 characters remain. Text of blanks alone returns early, because substr would
// throw on a start of npos.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

// The case is copied into m_case, so the cut of its duration below does not reach the caller's
// record. SetPatientFolder has to run before the recording is read and before the ventilator flag
// is tested, since both depend on what it stores in the context.
CAnalysisChoice::CAnalysisChoice(AnalysisContext& context, Common::CAppPath& appPath,
                                 CIStudyMessageSink& sink, const QEL::LANGPACK::CQelLangPack& lang,
                                 const Entity::Patient& chosenCase)
    : m_context(context), m_appPath(appPath), m_sink(sink), m_lang(lang), m_case(chosenCase) {
    m_context.m_nWakeupDBP = static_cast<int>(m_case.WakeupDBP);
    m_context.m_nWakeupSBP = static_cast<int>(m_case.WakeupSBP);
    m_context.m_nHsDBP = static_cast<int>(m_case.HsDBP);
    m_context.m_nHsSBP = static_cast<int>(m_case.HsSBP);
    m_context.SetDeviceModel(m_case.DeviceModel);
    m_context.m_nAdultMarker = m_case.AdultMarker;
    const fs::path recordFolder = CCaseFolder::RecordFolder(m_appPath, m_case);
    m_context.SetPatientFolder(m_appPath, recordFolder, m_case.DataSource);
    // What a writer killed halfway left (an export, a report, a picture)
    // goes when the study is opened; a file still being written stays.
    if (const int removed =
            CCaseFolder::SweepPartialFiles(recordFolder, CCaseFolder::kStudyFolderDepth).removed)
        QEL_LOG_INFO("Case %s: %d partial files of writers no longer running removed", m_case.GUID.c_str(),
                     removed);
    const CRecordingInfo recording =
        CRecordingInfo::Read(m_context.m_strRawDataPath, CRecordingInfo::kCaseListCacheSeconds);
    // Setting the model again also replaces m_nDeviceType, which Init later passes to
    // InitPersonalDB.
    if (m_case.DeviceModel == GetDeviceName(kDeviceJ8Plus) && recording.IsOpen() &&
        std::any_of(std::begin(kEegChannels), std::end(kEegChannels),
                    [&](std::uint32_t code) { return recording.HasChannel(code); }))
        m_context.SetDeviceModel(GetDeviceName(kDeviceJ8Pro));
    if (recording.IsOpen()) {
        // The study is as long as its recording really is, whatever the patient row says.
        const auto indexed =
            static_cast<std::uint32_t>(std::max(recording.DurationSeconds() - kTrimSeconds, 0));
        // Only a shorter recording changes the duration. With 28800 s indexed and 28803 s in the
        // row, 28798 replaces 28803, and the message adds the trimmed seconds back to name 28800 s
        // and 28805 s.
        if (indexed < m_case.Duration) {
            m_shortfalls.push_back("the time index covers " + std::to_string(indexed + kTrimSeconds) +
                                   " s where the study was stored with " +
                                   std::to_string(m_case.Duration + kTrimSeconds) + " s");
            m_case.Duration = indexed;
        }
        m_shortfalls.insert(m_shortfalls.end(), recording.ShortFiles().begin(), recording.ShortFiles().end());
    }
    // The unsigned duration is capped before the conversion to int, so a value above INT32_MAX
    // cannot become negative.
    m_context.m_strDuration =
        CStudyTimes::DurationText(static_cast<int>(std::min<std::uint32_t>(m_case.Duration, INT32_MAX)));
    m_context.m_strStartTime = m_case.StartTime.ToText();
    // SetPatientFolder set this flag from the presence of the same SignalCfg.kxft file.
    if (m_context.m_nVtltDataPresent == 1)
        CChannelListFile::GetXMLInfo(m_context.m_strRawDataPath / "Vtlt_RawData" / "SignalCfg.kxft",
                                     m_ventilatorChannels);
    m_dataSourceText = CDataSourceText::Text(m_case.DataSource, m_lang);
}

int CAnalysisChoice::Init() {
    // The flag outlives the call, so running Init again rebuilds the lists without repeating the
    // message. The answer is not used: an incomplete recording can still be opened.
    if (!m_shortfalls.empty() && !m_toldShortfalls) {
        m_toldShortfalls = true;
        std::string lines;
        for (const std::string& line : m_shortfalls) {
            QEL_LOG_WARN("Case %s: %s", m_case.GUID.c_str(), line.c_str());
            lines += (lines.empty() ? "" : "\n") + line;
        }
        m_sink.Ask(CStudyMessages::RecordingIncomplete(lines));
    }
    // Cleared ahead of the first return that can fail, so after a failed Init no row of an earlier
    // run remains and IsOkEnabled gives false.
    m_analyses.clear();
    m_newEntry.reset();
    m_selectedAnalysis = -1;
    m_newSelected = false;
    m_mode = Mode::NewAnalysis;
    const fs::path personalDb = m_appPath.GetUsrDBPath();
    // Refused by name before anything of the case is read or written.
    m_databaseProblem = CCaseList::RefusedPersonalDb(m_context.m_strPatientFolder);
    if (!m_databaseProblem.empty()) {
        QEL_LOG_ERROR("Case %s is not opened: %s", m_case.GUID.c_str(), m_databaseProblem.c_str());
        m_sink.Ask(CStudyMessages::CaseDatabaseRefused(m_databaseProblem));
        return 0;
    }
    // The folder test stands first, so InitPersonalDB is not run for a case without a record
    // folder. The update has to precede the read of the analyses below.
    if (m_context.m_strPatientFolder.empty() ||
        !Common::CInitDatabase::InitPersonalDB(personalDb, static_cast<unsigned>(m_context.m_nDeviceType))) {
        QEL_LOG_ERROR("Case %s: its personal database cannot be brought up to date", m_case.GUID.c_str());
        m_sink.Ask(CStudyMessages::AnalysisListUnreadable());
        return 0;
    }
    std::vector<Entity::AnalysisData> analyses;
    DAL::CAnalysisDataDao list(personalDb);
    if (!list.GetAllAnaData(analyses)) {
        QEL_LOG_ERROR("Case %s: its analyses cannot be read", m_case.GUID.c_str());
        m_sink.Ask(CStudyMessages::AnalysisListUnreadable());
        return 0;
    }
    for (Entity::AnalysisData& analysis : analyses) {
        // A name that cannot be a folder of the record never becomes a path.
        if (!CAnalysisNameCheck::IsUsableName(analysis.AnalysisName)) {
            // Only the dialog's list lacks the analysis; its row stays in the database.
            QEL_LOG_ERROR("Case %s lists an analysis whose name cannot be a folder; it is left out",
                          m_case.GUID.c_str());
            continue;
        }
        m_analyses.push_back(std::move(analysis));
    }
    // Without both texts m_newEntry stays empty, and ClickNewAnalysisList then cannot select it.
    if (!Trimmed(m_context.m_strStartTime).empty() && !Trimmed(m_context.m_strDuration).empty())
        m_newEntry = NewAnalysisEntry{m_lang["RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_NewAnalysis"],
                                      m_dataSourceText, m_context.m_strStartTime, m_context.m_strDuration};
    return 1;
}

// The comparison is exact, including case; if a name is listed twice, the first row is returned.
int CAnalysisChoice::FindAnalysis(const std::string& name) const {
    for (std::size_t i = 0; i < m_analyses.size(); ++i) {
        if (m_analyses[i].AnalysisName == name)
            return static_cast<int>(i);
    }
    return -1;
}

// A row outside the list, -1 included, gives an empty tip. The data source shown is that of the
// case, so it is the same for its analyses.
std::string CAnalysisChoice::AnalysisTip(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_analyses.size())
        return {};
    const Entity::AnalysisData& analysis = m_analyses[static_cast<std::size_t>(row)];
    return m_lang["RA_Dlg_Open_IDC_LIST_ANALYSED_PROJECTS_REPORT_Tips_AnalysisName"] + analysis.AnalysisName +
           "\r\n" + m_lang["RA_Dlg_Open_IDC_LIST_ANALYSED_PROJECTS_REPORT_Tips_DataSource"] +
           m_dataSourceText + "\r\n" + analysis.CreateDate.ToText();
}

std::string CAnalysisChoice::NewAnalysisTip() const {
    if (!m_newEntry)
        return {};
    return m_lang["RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_Tips_DataSource"] + m_newEntry->dataSource + "\r\n" +
           m_lang["RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_Tips_StartTime"] + m_newEntry->startTime + "\r\n" +
           m_lang["RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_Tips_Duration"] + m_newEntry->duration;
}

// Leaves m_newSelected alone, so both lists can hold a selection at once and the last click
// decides through the mode. After a click on row 2 and then on the new entry, Ok creates an
// analysis although row 2 is still selected.
void CAnalysisChoice::ClickAnalysisList(int selectedRow) {
    const bool valid = selectedRow >= 0 && static_cast<std::size_t>(selectedRow) < m_analyses.size();
    m_selectedAnalysis = valid ? selectedRow : -1;
    m_mode = valid ? Mode::ExistingAnalysis : Mode::NewAnalysis;
}

// Deselecting the entry returns to ExistingAnalysis, where a row chosen earlier is still the one
// Ok opens.
void CAnalysisChoice::ClickNewAnalysisList(bool selected) {
    m_newSelected = selected && m_newEntry.has_value();
    m_mode = m_newSelected ? Mode::NewAnalysis : Mode::ExistingAnalysis;
}

// A deletion also ends as Stay, so the dialog goes on with the shortened list. The old row number
// is dropped here; a caller that needs it calls OpenExistedAnalaysis itself.
CAnalysisChoice::OkResult CAnalysisChoice::Ok(const NameAsker& askName) {
    if (m_mode == Mode::ExistingAnalysis) {
        int row = -1;
        return OpenExistedAnalaysis(row) == OpenResult::Opened ? OkResult::Opened : OkResult::Stay;
    }
    return NewAnalysis(askName) ? OkResult::Created : OkResult::Stay;
}

// Tests in turn the selection, the folder, the kind of database file and its presence. The context
// takes the analysis only after all four hold, so a refusal leaves the previous analysis name and
// path in it.
CAnalysisChoice::OpenResult CAnalysisChoice::OpenExistedAnalaysis(int& row) {
    // Set at once so that each return of Nothing leaves -1; only Opened and Deleted report a row.
    row = -1;
    if (m_selectedAnalysis < 0) {
        m_sink.Ask(CStudyMessages::NoAnalysisSelected());
        return OpenResult::Nothing;
    }
    const std::size_t selected = static_cast<std::size_t>(m_selectedAnalysis);
    // A copy, so that `name`, which refers into it, stays valid whatever happens to m_analyses.
    const Entity::AnalysisData analysis = m_analyses[selected];
    const std::string& name = analysis.AnalysisName;
    const fs::path& patientFolder = m_context.m_strPatientFolder;
    std::error_code error;
    // A folder that leads out of the record (a link), or a record folder the
    // program cannot judge (not absolute, not there), is neither opened nor
    // offered for deletion: the deletion question speaks only of a database
    // that is really missing.
    if (!internal::CDirectChildFolder::IsDirectChild(patientFolder, name)) {
        QEL_LOG_ERROR("Analysis %s of case %s: its folder is not a direct child of the record %s; not opened",
                      name.c_str(), m_case.GUID.c_str(), patientFolder.string().c_str());
        m_sink.Ask(CStudyMessages::AnalysisNotOpened());
        return OpenResult::Nothing;
    }
    // A FIFO, link or second name in the database's place: the study would
    // open without its database, and a deletion would be asked of a database
    // that is there. Refused by name before the context takes the analysis.
    m_databaseProblem = Kompex::SQLiteDatabase::WhyNotPlainFiles(patientFolder / name / "SingleAnalysis");
    if (!m_databaseProblem.empty()) {
        QEL_LOG_ERROR("Analysis %s of case %s is not opened: %s", name.c_str(), m_case.GUID.c_str(),
                      m_databaseProblem.c_str());
        m_sink.Ask(CStudyMessages::AnalysisDatabaseRefused(m_databaseProblem));
        return OpenResult::Nothing;
    }
    if (fs::is_regular_file(patientFolder / name / "SingleAnalysis", error)) {
        m_context.m_strPatientInfo = analysis.StartTimeExceptAbandon.ToText() + "  " + m_case.Name + "  " +
                                     m_dataSourceText + "  " + name;
        // The name and database path have to be in the context before PrepareDefault works on that
        // context.
        m_context.SetAnalysisName(m_appPath, name);
        QEL_LOG_INFO("Opening analysis %s of case %s", name.c_str(), m_case.GUID.c_str());
        row = m_selectedAnalysis;
        if (name == kDefaultAnalysis)
            CAnalysisPreparation(m_context, m_appPath, m_ventilatorChannels).PrepareDefault();
        return OpenResult::Opened;
    }
    // Any answer but Ok changes nothing: the row stays listed and selected.
    if (m_sink.Ask(CStudyMessages::AnalysisDataIsBad()) != StudyMessageAnswer::Ok)
        return OpenResult::Nothing;
    // A folder that cannot go whole keeps its row and every file.
    if (const std::vector<std::string> kept =
            internal::CDirectChildFolder::WhatCannotBeRemoved(patientFolder, name);
        !kept.empty()) {
        const std::string reason = "its folder cannot be removed completely, so nothing was deleted: " +
                                   internal::CDirectChildFolder::Listed(kept);
        QEL_LOG_ERROR("Analysis %s of case %s: %s", name.c_str(), m_case.GUID.c_str(), reason.c_str());
        m_sink.Ask(CStudyMessages::AnalysisNotDeleted(reason));
        return OpenResult::Nothing;
    }
    // The list row goes before the folder. If the row cannot be deleted, the folder is still
    // untouched and the analysis remains listed as before.
    DAL::CAnalysisDataDao list(m_appPath.GetUsrDBPath());
    if (!list.DeleteAnaData(name)) {
        QEL_LOG_ERROR("Analysis %s of case %s cannot be removed from the analysis list", name.c_str(),
                      m_case.GUID.c_str());
        m_sink.Ask(CStudyMessages::AnalysisNotDeleted());
        return OpenResult::Nothing;
    }
    std::string reason;
    if (!internal::CDirectChildFolder::Remove(patientFolder, name, reason)) {
        QEL_LOG_ERROR("Analysis %s of case %s: its folder stays: %s", name.c_str(), m_case.GUID.c_str(),
                      reason.c_str());
        // The row has already left the database here, so a folder that stays is reported, but the
        // entry is still dropped and the result is still Deleted.
        m_sink.Ask(CStudyMessages::AnalysisNotDeleted(reason));
    } else {
        QEL_LOG_INFO("Deleted analysis %s of case %s", name.c_str(), m_case.GUID.c_str());
    }
    // Read before RemoveAnalysis, which resets the selection to -1.
    row = m_selectedAnalysis;
    RemoveAnalysis(selected);
    return OpenResult::Deleted;
}

// The list deletes every row of the name; the dialog's list follows.
void CAnalysisChoice::RemoveAnalysis(std::size_t row) {
    // The name is copied because erase_if moves elements within the vector while it compares; a
    // reference into the row could change its text halfway.
    const std::string name = m_analyses[row].AnalysisName;
    std::erase_if(m_analyses, [&name](const Entity::AnalysisData& a) { return a.AnalysisName == name; });
    m_selectedAnalysis = -1;
    // With the new entry not selected either, the mode becomes ExistingAnalysis, and an Ok then
    // ends in the message that no analysis is selected.
    m_mode = m_newSelected ? Mode::NewAnalysis : Mode::ExistingAnalysis;
}

// The selection is tested before the name dialog runs, so the user is not asked for a name that
// cannot be used. The result of Create is passed on, and Ok takes any nonzero value as Created.
int CAnalysisChoice::NewAnalysis(const NameAsker& askName) {
    if (!m_newSelected) {
        m_sink.Ask(CStudyMessages::NoRecordingSelected());
        return 0;
    }
    // An empty asker counts as a cancelled dialog; calling an empty std::function would throw.
    const std::optional<std::string> name = askName ? askName() : std::nullopt;
    if (!name)
        return 0;
    return CNewAnalysis(m_context, m_appPath, m_sink, m_ventilatorChannels)
        .Create(*name, m_case, m_dataSourceText);
}

} // namespace QEL::VY7::Analysis
