#pragma once
// The figures of a report as ready-made texts, by the index the report
// templates use. Every array is filled by CReportStatistics.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QEL::VY7::Report {

// Patient texts [0]..[12] and [15]..[18]; [13] and [14] are never set.
struct ReportPatientInfo {
    std::array<std::string, 19> text;
};
// [13]: the time of the recording that holds no recorded data (filled while
// the recorder's link was down), which every time and index leaves out.
struct ReportSleepSummary {
    std::array<std::string, 14> text;
};
struct ReportStageTable {
    std::array<std::string, 14> text;
};
using ReportArousalStatistics = std::array<std::string, 8>;
using ReportEventRow10 = std::array<std::string, 10>;
using ReportPositionRow19 = std::array<std::string, 19>;
using ReportTextPair = std::array<std::string, 2>;
using ReportEcgRow4 = std::array<std::string, 4>;
using ReportLegRow8 = std::array<std::string, 8>;
using ReportPressureRow4 = std::array<std::string, 4>;
using ReportTitrationRow11 = std::array<std::string, 11>;

// One run of equal sleep stage: {ID, stage, start ms, end ms}.
struct StageFragment {
    std::int32_t ID = 0;
    std::int32_t Stage = 0;
    std::int32_t StartTime = 0;
    std::int32_t EndTime = 0;
};

} // namespace QEL::VY7::Report
