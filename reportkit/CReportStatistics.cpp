/*
 * Turns one study's analysis database, patient database and recording into ready-to-print report
 * texts. The constructor opens the analysis database, and its queries all go through one shared
 * statement. Scored epochs are merged into stage runs, written to a table and cached;
 * GetSleepSummary adds up those runs and keeps the totals, onset and lost time in members.
 * GetArousalStatistics uses these as divisors and as its lower time bound, so GetSleepSummary has
 * to run first. Time lost in the recording is loaded on first use and taken off durations. SQLite
 * errors in the stage and arousal queries leave as CReportStatisticsError.
 */
#include "reportkit/CReportStatistics.h"

#include "buffer/CKXBuffer.h"
#include "buffer/CLostTime.h"
#include "platform/win32/PrivateProfile.h"
#include "reportkit/ReportModule.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/internal/CViewScope.h"
#include "studystore/CPatientDao.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"
#include "suitecommon/CAppPath.h"

#include <algorithm>
#include <cstdio>

namespace QEL::VY7::Report {

namespace fs = std::filesystem;
using internal::CViewScope;
using Kompex::SQLiteException;
using Kompex::SQLiteStatement;

namespace {

// Length of one scoring epoch. Epochs count from 1, so epoch 3 covers 60000 to 90000 ms.
constexpr std::uint32_t kEpochMs = 30000;
// Times of stages and events are on the review axis: the recording's device
// time less 2000 ms.
constexpr std::int64_t kReviewAxisMs = 2000;

// Output beyond 95 characters is cut, since snprintf keeps the last byte for the terminator; a
// formatting error gives an empty string.
template <typename... Args>
std::string Format(const char* format, Args... args) {
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
    return n < 0 ? std::string() : std::string(buffer);
}

std::string Num(std::int64_t value) {
    return std::to_string(value);
}

// Stages 1 and 2 both count as being awake, although the stage table lists them apart. Stage 4 is
// REM and belongs to neither this group nor the next.
bool IsWakeGroup(int stage) {
    return stage == 1 || stage == 2;
}
bool IsNrem(int stage) {
    return stage >= 5 && stage <= 8;
}

} // namespace

// The info object is not copied, so it must outlive this one. A failed open is not reported here;
// it shows when the first query calls Statement().
CReportStatistics::CReportStatistics(const CReportInfo* info) : m_info(info) {
    m_windowLength = m_nEndTime - m_nStartTime;
    if (m_info != nullptr)
        OpenDatabase(fs::path(m_info->GetGuidPath()) / m_info->GetAnalysisName() / "SingleAnalysis");
}

CReportStatistics::~CReportStatistics() {
    // The statement was built on the database pointer, so it has to go first.
    m_statement.reset();
    m_database.reset();
}

// Returns 1 when the database is open and 0 when the file is missing or SQLite refuses it. A
// missing file leaves an earlier connection as it was, while a failed open drops both objects, so
// a statement is not left without its database.
int CReportStatistics::OpenDatabase(const fs::path& path) {
    std::error_code error;
    // Opening would create a missing file; a report only reads studies that exist.
    if (!fs::is_regular_file(path, error))
        return 0;
    try {
        if (!m_database)
            m_database = std::make_unique<Kompex::SQLiteDatabase>();
        m_statement.reset();
        m_database->Open(path);
        m_statement = std::make_unique<SQLiteStatement>(m_database.get());
        return 1;
    } catch (const SQLiteException&) {
        m_statement.reset();
        m_database.reset();
        return 0;
    }
}

void CReportStatistics::Fail(const std::string& what, const std::string& detail) const {
    throw CReportStatisticsError(what + ": " + detail);
}

// The one way to the shared statement; it throws instead of handing out null. As there is a single
// statement, a query must be read out and finalized before another is prepared.
SQLiteStatement& CReportStatistics::Statement() {
    if (!m_statement)
        Fail("analysis database", "not open");
    return *m_statement;
}

// Returns the first column of the first row, or 0 when there is no row, so a caller can't tell an
// empty result from a stored 0.
std::int64_t CReportStatistics::QueryInt(const std::string& sql) {
    SQLiteStatement& st = Statement();
    st.Prepare(sql);
    std::int64_t value = 0;
    if (st.FetchRow())
        value = st.GetColumnInt64(0);
    st.FinalizeQuery();
    return value;
}

// Events count from sleep onset, or from the window start when no sleep was found or the onset
// lies earlier. With a start of 60000 and an onset of 600000 the result is 600000.
std::uint32_t CReportStatistics::LowerBound() const {
    if (m_sleepOnset < 0)
        return m_nStartTime;
    return std::max<std::uint32_t>(m_nStartTime, static_cast<std::uint32_t>(m_sleepOnset));
}

// Wake time after sleep onset, the divisor that matches events counted from LowerBound(). With
// start 0, onset 1200000, 300000 lost before it and 3000000 awake, the latency is 900000 and
// 2100000 ms remain.
float CReportStatistics::WakeHours() const {
    // The wake time holds no lost time, so neither does the latency taken off it.
    const std::int64_t latency =
        m_sleepOnset < 0 ? 0 : m_sleepOnset - static_cast<std::int64_t>(m_nStartTime) - m_lostBeforeOnset;
    return HoursOf(static_cast<std::int64_t>(m_wakeTime) - latency);
}

// Loaded once and then kept. If the recording can't be opened, an empty CLostTime is cached as
// well, so the open is not tried again.
const QEL::VY7::Buffer::CLostTime& CReportStatistics::LostTime() {
    if (!m_lost) {
        QEL::VY7::Buffer::CKXBuffer recording(1, 1, 0);
        m_lost = std::make_unique<QEL::VY7::Buffer::CLostTime>(
            OpenRecording(recording) ? QEL::VY7::Buffer::CLostTime::Of(recording)
                                     : QEL::VY7::Buffer::CLostTime());
    }
    return *m_lost;
}

// Takes review axis times and shifts them to device time before asking: 60000 to 90000 is looked
// up as 62000 to 92000.
std::int64_t CReportStatistics::LostWithin(std::int64_t from, std::int64_t to) {
    return LostTime().Within(from + kReviewAxisMs, to + kReviewAxisMs);
}

// ---------------------------------------------------------------- stage runs

void CReportStatistics::BuildStageFragments() {
    if (m_fragmentsBuilt)
        return;
    SQLiteStatement& st = Statement();
    st.ExecuteSql(
        "CREATE TABLE IF NOT EXISTS SleepStageFragmentTable ('ID' INTEGER PRIMARY KEY "
        "AUTOINCREMENT,'SleepStageSubType' INTEGER NOT NULL ,'StartTime' LONG NOT NULL,'EndTime' LONG "
        "NOT NULL)");
    // The epochs are copied out first because the same statement is needed later for the inserts.
    std::vector<std::pair<std::int64_t, int>> epochs;
    st.Prepare("SELECT SleepLog_FrameIndex, SleepLog_SleepStage FROM SleepStageLogTable ORDER BY "
               "SleepLog_FrameIndex ASC");
    while (st.FetchRow())
        epochs.emplace_back(st.GetColumnInt64(0), st.GetColumnInt(1));
    st.FinalizeQuery();

    struct Run {
        int stage;
        std::uint32_t start;
        std::uint32_t end;
    };
    std::vector<Run> runs;
    // With no usable epoch this start value survives, giving one stage 3 run over the whole
    // window, which GetSleepSummary takes as no staging.
    int current = 3;
    std::uint32_t runStart = m_nStartTime;
    bool first = true;
    // Merges neighbouring epochs of one stage. With a window of 0 to 90000, epochs 1 and 2 in
    // stage 2 and epoch 3 in stage 6 give the runs 2 from 0 to 60000 and 6 from 60000 to 90000.
    // The frame limit of 143165 keeps the epoch end within 32 bits.
    for (const auto& [frame, stage] : epochs) {
        // Epoch numbers start at 1; anything else names no time.
        if (frame < 1 || frame > 0xFFFFFFFFLL / kEpochMs)
            continue;
        const auto epochStart = static_cast<std::uint32_t>((frame - 1) * kEpochMs);
        const auto epochEnd = static_cast<std::uint32_t>(frame * kEpochMs);
        if (first) {
            // Epochs that end before or at the window start are passed over. One that straddles it
            // is clipped: with a start of 45000, epoch 2 opens its run at 45000, not 30000.
            if (runStart >= epochEnd)
                continue;
            current = stage;
            runStart = std::max(m_nStartTime, epochStart);
            first = false;
        }
        // The run just goes on. Missing epoch numbers are bridged the same way, since a run closes
        // where the next different stage begins.
        if (stage == current)
            continue;
        if (epochStart >= m_nEndTime)
            continue;
        runs.push_back({current, runStart, epochStart});
        current = stage;
        runStart = epochStart;
    }
    // The last run has no following epoch to close it, so the window end does.
    runs.push_back({current, runStart, m_nEndTime});

    // All or nothing: a failed rebuild keeps the runs of the last one.
    st.BeginTransaction();
    try {
        st.ExecuteSql("DELETE FROM SleepStageFragmentTable");
        // Restarts the automatic IDs at 1, so they number the runs in time order, the order
        // LoadStageFragments reads them in.
        st.ExecuteSql("DELETE FROM sqlite_sequence WHERE name = 'SleepStageFragmentTable'");
        st.Prepare("INSERT INTO SleepStageFragmentTable VALUES (NULL,?,?,?)");
        for (const Run& run : runs) {
            st.BindInt(1, run.stage);
            st.BindInt64(2, run.start);
            st.BindInt64(3, run.end);
            st.Execute();
            // A stepped SQLite statement must be reset before new values can be bound.
            st.Reset();
        }
        st.FinalizeQuery();
        st.CommitTransaction();
    } catch (const SQLiteException&) {
        // A failing rollback is swallowed so that the rethrow below passes on the error that
        // caused it.
        try {
            st.RollbackTransaction();
        } catch (const SQLiteException&) {
        }
        throw;
    }
    // Set after the commit, so a failed build is tried again on the next call.
    m_fragmentsBuilt = true;
}

// Appends the runs to out without clearing it. The table is built and read back while the flag is
// unset; later calls are served from the cached m_fragments.
void CReportStatistics::LoadStageFragments(std::vector<StageFragment>& out) {
    try {
        if (!m_fragmentsBuilt) {
            BuildStageFragments();
            m_fragments.clear();
            if (QueryInt("SELECT COUNT(*) FROM sqlite_master where type='table' AND "
                         "name='SleepStageFragmentTable'") != 0) {
                SQLiteStatement& st = Statement();
                st.Prepare("SELECT ID, SleepStageSubType, StartTime, EndTime FROM SleepStageFragmentTable "
                           "ORDER BY ID");
                while (st.FetchRow())
                    m_fragments.push_back({static_cast<std::int32_t>(st.GetColumnInt64(0)),
                                           static_cast<std::int32_t>(st.GetColumnInt64(1)),
                                           static_cast<std::int32_t>(st.GetColumnInt64(2)),
                                           static_cast<std::int32_t>(st.GetColumnInt64(3))});
                st.FinalizeQuery();
            }
        }
    } catch (const SQLiteException& e) {
        // The build may have succeeded and the reading failed. Without this the next call would
        // return a partly filled cache.
        m_fragmentsBuilt = false;
        Fail("stage runs", e.GetErrorDescription());
    }
    out.insert(out.end(), m_fragments.begin(), m_fragments.end());
}

// ------------------------------------------------------------------- patient

void CReportStatistics::GetPatientInfo(ReportPatientInfo& out) {
    // Without study info or a patient file, out keeps what it held. With several patient rows each
    // overwrites the one before, so the last one stands.
    if (m_info == nullptr)
        return;
    const fs::path personal = fs::path(m_info->GetGuidPath()) / "PersonalDB";
    std::error_code error;
    std::vector<Entity::Patient> patients;
    if (fs::is_regular_file(personal, error)) {
        QEL::VY7::DAL::CPatientDao dao(personal);
        dao.GetAllPatient(patients);
    }
    for (const Entity::Patient& p : patients) {
        out.text[0] = p.Name;
        out.text[2] = Format("%ld", static_cast<long>(p.Age));
        // An invalid birth date prints as "-1--01--01", because the precision pads the digits
        // after the sign.
        if (p.Birth.IsValid())
            out.text[3] = Format("%d-%.2d-%.2d", p.Birth.Year, p.Birth.Month, p.Birth.Day);
        else
            out.text[3] = Format("%d-%.2d-%.2d", -1, -1, -1);
        out.text[1] =
            p.Gender == 1 ? ReportText("ZD_Dlg_PatientData_Male") : ReportText("ZD_Dlg_PatientData_FeMale");
        // A measure never taken prints as missing, never as 0 or -1.
        out.text[4] = MeasureText(p.Height);
        out.text[5] = MeasureText(p.Weight);
        out.text[6] = MeasureText(p.BMI);
        out.text[7] = BloodPressureText(p.HsSBP, p.HsDBP);
        out.text[8] = BloodPressureText(p.WakeupSBP, p.WakeupDBP);
        out.text[15] = MeasureText(p.NeckCircum);
        out.text[16] = MeasureText(p.WaistLine);
        out.text[9] = p.MedicalRecordNumber;
        out.text[10] = p.PatientID;
        out.text[11] = p.SD;
        out.text[17] = p.Phone;
        out.text[18] = p.Address;
        double start = 0.0;
        // Keeps the first ten characters, the length of a YYYY-MM-DD date.
        out.text[12] = ParseStudyDateTime(m_info->GetSDStartTime(), start)
                           ? StudyDateTimeText(start).substr(0, 10)
                           : std::string("Invalid DateTime");
    }
}

// -------------------------------------------------------------------- sleep

int CReportStatistics::GetSleepSummary(ReportStageTable& stages, ReportSleepSummary& summary) {
    // Returns 0 when there is no staging. By then the clock, duration and lost time texts are
    // filled, but the stage table, the other summary texts and the stored totals are untouched.
    double start = 0.0;
    const bool startValid = m_info != nullptr && ParseStudyDateTime(m_info->GetSDStartTime(), start);
    const std::int64_t startSeconds = m_nStartTime / 1000;
    const std::int64_t endSeconds = m_nEndTime / 1000;
    summary.text[0] = ClockText(startValid, start, startSeconds);
    summary.text[1] = ClockText(startValid, start, endSeconds);
    // Lost time is no recording time: the recording lasted that much less, and so did the window.
    const std::int64_t lostSeconds = LostTime().Total() / 1000;
    const std::int64_t lostInWindow = LostWithin(m_nStartTime, m_nEndTime);
    summary.text[2] = m_info != nullptr ? m_info->GetDuration() : std::string();
    int hours = 0, minutes = 0, seconds = 0;
    // The duration text is recalculated if time was lost and it reads as three numbers: 08:00:00
    // with 600 s lost becomes 28200 s. Otherwise it stays as given.
    if (lostSeconds > 0 && std::sscanf(summary.text[2].c_str(), "%d:%d:%d", &hours, &minutes, &seconds) == 3)
        summary.text[2] = DurationText(static_cast<std::uint64_t>(
            std::max<std::int64_t>(0, hours * 3600LL + minutes * 60LL + seconds - lostSeconds)));
    summary.text[3] = startValid ? DurationText(static_cast<std::uint64_t>(std::max<std::int64_t>(
                                       0, endSeconds - startSeconds - lostInWindow / 1000)))
                                 : std::string("00:00:00");
    summary.text[13] = DurationText(static_cast<std::uint64_t>(lostSeconds));

    std::vector<StageFragment> runs;
    LoadStageFragments(runs);
    if (runs.empty() || (runs.size() == 1 && runs[0].Stage == 3))
        return 0;

    std::int64_t unscored = 0, wake = 0, rem = 0, n1 = 0, n2 = 0, n3 = 0, code5 = 0, sleep = 0;
    std::int64_t wakeRuns = 0, remRuns = 0;
    std::int64_t firstRem = -1, firstN1 = -1, onset = -1;
    // A run's time without its lost seconds.
    const auto recorded = [this](const StageFragment& run) {
        // Run times are held as signed 32-bit values; casting back restores those above
        // 2147483647, which are stored as negative.
        const std::int64_t start = static_cast<std::uint32_t>(run.StartTime);
        const std::int64_t end = static_cast<std::uint32_t>(run.EndTime);
        return end - start - LostWithin(start, end);
    };
    for (const StageFragment& run : runs) {
        const std::int64_t d = recorded(run);
        const std::int64_t runStart = static_cast<std::uint32_t>(run.StartTime);
        // Stage 3 and unknown codes fall to the default and enter no total.
        switch (run.Stage) {
            case 1:
                unscored += d;
                ++wakeRuns;
                break;
            case 2:
                wake += d;
                ++wakeRuns;
                break;
            case 4:
                rem += d;
                ++remRuns;
                if (firstRem < 0)
                    firstRem = runStart;
                break;
            case 5:
                code5 += d;
                break;
            case 6:
                n1 += d;
                if (firstN1 < 0)
                    firstN1 = runStart;
                break;
            case 7:
                n2 += d;
                break;
            case 8:
                n3 += d;
                break;
            default:
                break;
        }
        // Sleep is REM plus codes 5 to 8, and the first such run sets the onset.
        if (run.Stage >= 4 && run.Stage <= 8) {
            sleep += d;
            if (onset < 0)
                onset = runStart;
        }
    }
    // Counts the wake runs before the first other stage, which are no awakenings. For the stages
    // 1, 2, 6, 2, 7 there are two, leaving one awakening and 5 - 1 - 2 = 2 stage changes.
    std::int64_t leading = 0;
    std::int64_t leadingTime = 0;
    for (const StageFragment& run : runs) {
        if (!IsWakeGroup(run.Stage))
            break;
        ++leading;
        leadingTime += recorded(run);
    }
    const std::int64_t waso = wake + unscored - leadingTime;
    const std::int64_t awakenings = std::max<std::int64_t>(0, wakeRuns - leading);
    const std::int64_t changes =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(runs.size()) - 1 - leading);
    // Widened to 64 bits before subtracting, so lost time can't wrap the unsigned values. Sleep of
    // 21600000 in a window of 28800000 gives 75 percent.
    const std::int64_t window = static_cast<std::int64_t>(m_nEndTime) - m_nStartTime - lostInWindow;

    summary.text[4] = DurationText(static_cast<std::uint64_t>(sleep / 1000));
    summary.text[5] = window > 0 ? PercentText(static_cast<double>(static_cast<float>(sleep) * 100.0f /
                                                                   static_cast<float>(window)))
                                 : PercentText(0.0);
    summary.text[6] =
        onset < 0 ? "-" : DurationText(static_cast<std::uint64_t>((onset - m_nStartTime) / 1000));
    summary.text[7] = firstN1 < 0 ? "-" : ClockText(startValid, start, firstN1 / 1000);
    summary.text[8] = Format("%d", static_cast<int>(changes));
    summary.text[9] = Format("%d", static_cast<int>(awakenings));
    summary.text[10] = DurationText(static_cast<std::uint64_t>(std::max<std::int64_t>(0, waso) / 1000));
    summary.text[11] = Format("%d", static_cast<int>(remRuns));
    summary.text[12] =
        firstRem < 0 || onset < 0
            ? "-"
            : DurationText(static_cast<std::uint64_t>(std::max<std::int64_t>(0, firstRem - onset) / 1000));

    // The order here fixes the table: durations go to texts 0 to 6 and percentages to 7 to 13. The
    // percentages are shares of the scored time, not of the window, so stage 3 time doesn't lower
    // them.
    const std::int64_t totals[7] = {wake, code5, unscored, n1, n2, n3, rem};
    const std::int64_t scored = wake + unscored + rem + n1 + n2 + n3 + code5;
    for (int i = 0; i < 7; ++i) {
        stages.text[static_cast<std::size_t>(i)] = DurationText(static_cast<std::uint64_t>(totals[i] / 1000));
        stages.text[static_cast<std::size_t>(i + 7)] = PercentText(
            scored > 0 ? static_cast<double>(totals[i]) * 100.0 / static_cast<double>(scored) : 0.0);
    }

    // Kept for LowerBound, WakeHours and the arousal indices. An onset of -1 means no sleep was
    // found.
    m_remTime = static_cast<std::uint32_t>(rem);
    m_sleepOnset = onset;
    m_wakeTime = static_cast<std::uint32_t>(wake + unscored);
    m_windowLength = static_cast<std::uint32_t>(std::max<std::int64_t>(0, window));
    m_lostBeforeOnset = onset < 0 ? 0 : LostWithin(m_nStartTime, onset);
    m_nremTime = static_cast<std::uint32_t>(n1 + n2 + n3 + code5);
    m_sleepTime = static_cast<std::uint32_t>(sleep);
    return 1;
}

void CReportStatistics::GetArousalStatistics(ReportArousalStatistics& out) {
    std::int64_t wake = 0, rem = 0, nrem = 0;
    try {
        SQLiteStatement& st = Statement();
        // Gives each event of type 3 the stage of its epoch by matching frame indices; an event
        // whose epoch has no stage row drops out. BETWEEN includes both bounds.
        CViewScope view(
            st, "ARO_EVENT",
            "SELECT SleepStageLogTable.*,EventsLogTable.EventsLog_EventTypeNum FROM "
            "SleepStageLogTable,EventsLogTable WHERE SleepStageLogTable.SleepLog_FrameIndex = "
            "EventsLogTable.EventsLog_FrameIndex AND EventsLogTable.EventsLog_EventTypeNum = 3 AND "
            "(EventsLogTable.StartTime BETWEEN " +
                Num(LowerBound()) + " AND " + Num(m_nEndTime) + ")");
        st.Prepare("SELECT SleepLog_SleepStage FROM ARO_EVENT");
        while (st.FetchRow()) {
            const int stage = st.GetColumnInt(0);
            if (IsWakeGroup(stage))
                ++wake;
            else if (stage == 4)
                ++rem;
            else if (IsNrem(stage))
                ++nrem;
        }
        st.FinalizeQuery();
    } catch (const SQLiteException& e) {
        Fail("arousals", e.GetErrorDescription());
    }
    // The total leaves out arousals in wake, which are reported in texts 6 and 7. With 24 in NREM,
    // 6 in REM and 5 in wake it is 30. Each index uses the time of its own stage group.
    out[0] = Format("%d", static_cast<int>(nrem + rem));
    out[1] = IndexText(nrem + rem, HoursOf(m_sleepTime), "%.2f", "0.00");
    out[2] = Format("%d", static_cast<int>(rem));
    out[3] = IndexText(rem, HoursOf(m_remTime), "%.2f", "0.00");
    out[4] = Format("%d", static_cast<int>(nrem));
    out[5] = IndexText(nrem, HoursOf(m_nremTime), "%.2f", "0.00");
    out[6] = Format("%d", static_cast<int>(wake));
    out[7] = IndexText(wake, WakeHours(), "%.2f", "0.00");
}

// ---------------------------------------------------------------- recording

bool CReportStatistics::OpenRecording(QEL::VY7::Buffer::CKXBuffer& recording) const {
    // No study info or an empty path counts as not opened, which LostTime() treats as nothing
    // lost.
    if (m_info == nullptr || m_info->GetRawDataPath().empty())
        return false;
    return recording.Open(m_info->GetRawDataPath(), QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1;
}

int CReportStatistics::ShowMinSpo2Value() const {
    const QEL::VY7::Common::CAppPath* appPath = GetReportAppPath();
    // The same default of 65 applies without an application path and as the fallback passed to the
    // settings lookup.
    if (appPath == nullptr)
        return 65;
    return QEL::Win32::GetPrivateProfileInt("Other", "ShowMinSpo2Value", 65,
                                            appPath->GetAppDir() / "CommonCfg.ini");
}

} // namespace QEL::VY7::Report
