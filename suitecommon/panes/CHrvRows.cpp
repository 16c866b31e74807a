/*
 * Reads the HRV records of an analysis database and turns each into twelve display texts. Read
 * fetches the records and RowTexts formats one of them, so a pane needs no knowledge of the table.
 * The column keys, the widths and the texts share one column order and must be changed together.
 */
#include "suitecommon/panes/CHrvRows.h"

#include "studystore/CEcgHRVDao.h"

#include <cstdio>

namespace QEL::VY7::Common {

namespace {

// Rounds to two places, so 0.456 gives "0.46"; a text too long for the buffer is cut, not written
// past its end.
std::string TwoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

const char* const CHrvRows::kColumnKeys[kColumnCount] = {
    "DOCKPANEL_HRV_LIST_FrameIndex", "DOCKPANEL_HRV_LIST_Time",   "DOCKPANEL_HRV_LIST_Max_RR",
    "DOCKPANEL_HRV_LIST_Avg_RR",     "DOCKPANEL_HRV_LIST_Min_RR", "DOCKPANEL_HRV_LIST_SDNN",
    "DOCKPANEL_HRV_LIST_CV",         "DOCKPANEL_HRV_LIST_rMSSd",  "DOCKPANEL_HRV_LIST_VLF",
    "DOCKPANEL_HRV_LIST_LF",         "DOCKPANEL_HRV_LIST_HF",     "DOCKPANEL_HRV_LIST_L/H"};

// Wide enough for the texts in the platform's font.
const int CHrvRows::kColumnWidths[kColumnCount] = {60, 70, 60, 60, 60, 60, 50, 60, 60, 60, 60, 50};

CHrvRows::Texts CHrvRows::RowTexts(const Entity::EcgHRVInfo& info) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", info.Time.Hour, info.Time.Minute, info.Time.Second);
    return {std::to_string(info.Index), time,
            std::to_string(info.MaxRR), std::to_string(info.AvgRR),
            std::to_string(info.MinRR), TwoDecimals(info.SDNN),
            TwoDecimals(info.CV),       TwoDecimals(info.rMSSd),
            TwoDecimals(info.VLF),      TwoDecimals(info.LF),
            TwoDecimals(info.HF),       TwoDecimals(info.LH)};
}

// Gives all rows or none: if the read fails, rows already gathered are cleared. A caller therefore
// cannot tell a failed read from an analysis without results.
std::vector<Entity::EcgHRVInfo> CHrvRows::Read(const std::filesystem::path& analysisDb) {
    std::vector<Entity::EcgHRVInfo> rows;
    std::error_code code;
    // The error-code form does not throw, and a path that is no regular file returns before a DAO
    // is made for it.
    if (!std::filesystem::is_regular_file(analysisDb, code))
        return rows;
    DAL::CEcgHRVDao dao(analysisDb);
    // Only J8 Plus, Elite and Pro analyses have the table.
    if (!dao.IsTableExist(dao.GetTableName()) || !dao.GetAllInfo(rows))
        rows.clear();
    return rows;
}

} // namespace QEL::VY7::Common
