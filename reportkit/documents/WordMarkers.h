#pragma once
// The marker vocabulary of the Word report templates: each filler replaces
// one family of [@...] markers with the statistics texts of a report.

#include "reportkit/ReportTypes.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/reportkit_export.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Report {

// Appends spaces until the text is `width` columns wide; a character above
// U+00FF counts two columns.
REPORTKIT_EXPORT std::string PadToColumns(const std::string& text, int width);
// "[@" prefix, row in lower-case hex, "]" (or the given ending).
REPORTKIT_EXPORT std::string TableMarker(const std::string& prefix, int row, const std::string& ending = "]");

REPORTKIT_EXPORT void FillPatientMarkers(const ReportPatientInfo& patient, CmyWord word,
                                         const std::string& today);
REPORTKIT_EXPORT void FillSleepSummaryMarkers(const ReportSleepSummary& summary, CmyWord word);
REPORTKIT_EXPORT void FillStageMarkers(CmyWord word, const ReportStageTable& stages);
REPORTKIT_EXPORT void FillArousalMarkers(CmyWord word, const ReportArousalStatistics& texts);
REPORTKIT_EXPORT void FillRespiratoryMarkers(CmyWord word, const std::vector<ReportEventRow10>& rows);
REPORTKIT_EXPORT void FillPositionMarkers(CmyWord word, const std::vector<ReportPositionRow19>& rows);
REPORTKIT_EXPORT void FillDesaturationMarkers(CmyWord word, const std::vector<ReportTextPair>& rows);
REPORTKIT_EXPORT void FillSpO2Markers(CmyWord word, const std::vector<ReportEventRow10>& rows);
REPORTKIT_EXPORT void FillEcgMarkers(CmyWord word, const std::vector<ReportEcgRow4>& rows);
REPORTKIT_EXPORT void FillLegMovementMarkers(CmyWord word, const std::vector<ReportLegRow8>& rows);
REPORTKIT_EXPORT void FillSnoreMarkers(std::int64_t count, std::int64_t seconds, CmyWord word);

// The trend picture names in the order they are inserted.
REPORTKIT_EXPORT const std::vector<std::string>& TrendPictureNames();
// At the bookmark "TrendChartInsertStart" only: each picture lands where its
// marker stood. Returns the number of pictures inserted.
REPORTKIT_EXPORT int InsertTrendPictures(CmyWord word, const std::filesystem::path& pictureFolder);

// Today's local date "%Y-%m-%d".
REPORTKIT_EXPORT std::string TodayText();

} // namespace QEL::VY7::Report
