#pragma once
// Every figure a sleep report prints for one analysed study, as the text the
// report prints: patient, sleep summary and stages, arousals, respiratory
// events by subtype and by body position, desaturations, SpO2 by stage group,
// cardiac events, leg movements, snoring, CPAP pressure distribution and the
// titration steps.
//
// Sources: the analysis database <GuidPath>/<AnalysisName>/SingleAnalysis
// (stages, events, body positions; the stage runs are rebuilt there once per
// object), the patient of <GuidPath>/PersonalDB, the recording at RawDataPath
// (read only, one-hour read cache) and the titration database
// <GuidPath>/VtltDB. The window is [m_nStartTime, m_nEndTime) in ms from the
// recording start; set it, then call GetSleepSummary before the other figures.
//
// Time the recording holds no data in (seconds filled while the recorder's
// link was down, seconds its index skips) is no recording, sleep or analysed
// time: every time and every index's hours leave it out, the signal figures
// skip its samples, and the summary says how much there was.
//
// A failed query ends the operation with CReportStatisticsError; the views an
// operation made are gone again on every way out, so a later report of the
// same analysis still runs. UI thread of the report only.

#include "reportkit/CReportInfo.h"
#include "reportkit/ReportTypes.h"
#include "reportkit/reportkit_export.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kompex {
class SQLiteDatabase;
class SQLiteStatement;
} // namespace Kompex
namespace QEL::VY7::Buffer {
class CKXBuffer;
class CLostTime;
} // namespace QEL::VY7::Buffer

namespace QEL::VY7::Report {

class REPORTKIT_EXPORT CReportStatisticsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class REPORTKIT_EXPORT CReportStatistics {
public:
    explicit CReportStatistics(const CReportInfo* info);
    ~CReportStatistics();
    CReportStatistics(const CReportStatistics&) = delete;
    CReportStatistics& operator=(const CReportStatistics&) = delete;

    // 1 when the file opened; a missing file is not created (0).
    int OpenDatabase(const std::filesystem::path& path);

    void GetPatientInfo(ReportPatientInfo& out);
    // 1, or 0 when no stage is scored in the window (only summary[0]..[3] set).
    int GetSleepSummary(ReportStageTable& stages, ReportSleepSummary& summary);
    void GetArousalStatistics(ReportArousalStatistics& out);

    void GetRespiratoryStatistics(std::vector<ReportEventRow10>& out);
    void GetRespiratoryByPosition(std::vector<ReportPositionRow19>& out);
    void GetDesaturationStatistics(std::vector<ReportTextPair>& out);
    void GetSpO2Statistics(std::vector<ReportEventRow10>& out);
    void GetEcgStatistics(std::vector<ReportEcgRow4>& out);
    void GetLegMovementStatistics(std::vector<ReportLegRow8>& out);
    // Window length in whole seconds and the number of snore events in it; a
    // failed query leaves the count at 0.
    void GetSnoreCount(std::int64_t& windowSeconds, std::int64_t& count);
    void GetPressureDistribution(std::vector<ReportPressureRow4>& out);
    void GetTitrationStatistics(std::vector<ReportTitrationRow11>& out,
                                const std::filesystem::path& vtltDbPath);

    // The stage runs of the window, rebuilt once per object and kept: every
    // figure of the object uses the same runs, whatever else rewrites the table
    // in between (the hypnogram picture does).
    void LoadStageFragments(std::vector<StageFragment>& out);

    std::uint32_t m_nStartTime = 2000;
    std::uint32_t m_nEndTime = 21600000;

    // Filled by GetSleepSummary.
    std::uint32_t GetWindowLength() const { return m_windowLength; }
    std::uint32_t GetSleepTime() const { return m_sleepTime; }
    std::int64_t GetSleepOnset() const { return m_sleepOnset; }
    std::uint32_t GetWakeTime() const { return m_wakeTime; }
    std::uint32_t GetRemTime() const { return m_remTime; }
    std::uint32_t GetNremTime() const { return m_nremTime; }

private:
    struct RespiratoryRaw;
    struct TitrationEntry;

    void BuildStageFragments();
    Kompex::SQLiteStatement& Statement();
    // count(*) or another single integer of a query.
    std::int64_t QueryInt(const std::string& sql);
    std::uint32_t LowerBound() const;
    float WakeHours() const;
    bool OpenRecording(QEL::VY7::Buffer::CKXBuffer& recording) const;
    // The recording's lost time in device ms, read once.
    const QEL::VY7::Buffer::CLostTime& LostTime();
    // Lost ms inside [from, to) of the report's axis (events, stages).
    std::int64_t LostWithin(std::int64_t from, std::int64_t to);
    // The first k samples of each one-hour chunk of [from, to) of a channel,
    // one per stored second, in runs that leave the lost seconds out.
    template <typename Visit>
    void ScanChannel(QEL::VY7::Buffer::CKXBuffer& recording, std::uint32_t channel, std::uint32_t from,
                     std::uint32_t to, Visit visit);
    int ShowMinSpo2Value() const;
    RespiratoryRaw CountRespiratoryEvents(int subtype);
    std::int64_t CountRespiratoryInRange(int subtype, std::uint32_t from, std::uint32_t to);
    std::int64_t CountArousalsInRange(std::uint32_t from, std::uint32_t to);
    TitrationEntry GetTitrationStepStatistics(double startOle, double endOle, double recordingStart,
                                              const std::filesystem::path& vtltDbPath,
                                              QEL::VY7::Buffer::CKXBuffer* recording);
    [[noreturn]] void Fail(const std::string& what, const std::string& detail) const;

    const CReportInfo* m_info;
    bool m_fragmentsBuilt = false;
    std::vector<StageFragment> m_fragments;
    std::uint32_t m_windowLength = 0;
    std::uint32_t m_sleepTime = 0;
    std::int64_t m_sleepOnset = 0;
    std::uint32_t m_wakeTime = 0;
    std::uint32_t m_remTime = 0;
    std::uint32_t m_nremTime = 0;
    // Lost time between the window start and the sleep onset.
    std::int64_t m_lostBeforeOnset = 0;
    std::unique_ptr<QEL::VY7::Buffer::CLostTime> m_lost;
    std::unique_ptr<Kompex::SQLiteDatabase> m_database;
    std::unique_ptr<Kompex::SQLiteStatement> m_statement;
};

} // namespace QEL::VY7::Report
