/*
 * Creates, reads and overwrites the settings of the review windows. CreateTable writes the single
 * default row, GetAllInfo turns rows into SysInfo records, and UpdateInfo writes a whole record
 * back. Because UpdateInfo replaces all twelve fields, a caller who wants to change one setting
 * should read the record first, alter it and then store it. A new setting has to be added to the
 * table, the insert list, the default row, the reader and the update together.
 */
#include "studystore/CSysSetupDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::SysInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SysSettingTable";

// SQLite derives the column affinity from the type name, and a name containing INT gives integer
// affinity, so INTERGER columns hold integers as well.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'SysSettingTable' ('SignalWndBkColor' LONG DEFAULT (null),'TrendWndBkColor' LONG DEFAULT "
    "(null),\t\t\t\t\t'SleepStageNavigatorWndBkColor' LONG DEFAULT (null),'TrendNavigatorWndBkColor' LONG "
    "DEFAULT (null),\t\t\t\t\t'MouseWheelByScreenFlag' BOOL DEFAULT (null),'MouseWheelBySecondStep' INTERGER "
    "DEFAULT (null),'PowerFre' INTERGER DEFAULT (null),\t\t\t\t\t'OpenVoltmeterFlag' BOOL DEFAULT "
    "(null),'AutoForwardByScreenFlag' BOOL DEFAULT (null),'AutoForwardBySecondStep' INTERGER DEFAULT "
    "(null),\t\t\t\t\t'AutoBackwardByScreenFlag' BOOL DEFAULT (null),'AutoBackwardBySecondStep' INTERGER "
    "DEFAULT (null));";

constexpr std::string_view kInsertHead =
    "INSERT INTO SysSettingTable (SignalWndBkColor, TrendWndBkColor, SleepStageNavigatorWndBkColor, "
    "TrendNavigatorWndBkColor, \t\t\t\t\tMouseWheelByScreenFlag, MouseWheelBySecondStep, PowerFre, "
    "OpenVoltmeterFlag, \t\t\t\t\tAutoForwardByScreenFlag, AutoForwardBySecondStep, "
    "AutoBackwardByScreenFlag, AutoBackwardBySecondStep) ";

// Positional, in the order of kInsertHead: four colours of 16777215 (0xFFFFFF, white), wheel flag
// 1 with step 30, PowerFre 50, voltmeter flag 1, then flag 1 with step 30 for paging forward and
// the same for paging backward.
constexpr std::array<std::string_view, 1> kDefaultRow = {
    " VALUES (16777215, 16777215, 16777215, 16777215, 1, 30, 50, 1, 1, 30, 1, 30)"};

} // namespace

CSysSetupDao::CSysSetupDao(const std::filesystem::path& path) : CBaseDao("SysSetupDao", path) {}

int CSysSetupDao::CreateTable() {
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRow);
}

const char* CSysSetupDao::GetTableName() const {
    return kTableName;
}

int CSysSetupDao::GetAllInfo(std::vector<SysInfo>& out) {
    // Fields are fetched by column name, so the column order does not matter here, but a renamed
    // column must be renamed in this list too. An empty table leaves `out` as it was.
    return ReadRows(std::string("SELECT * FROM ") + GetTableName(), {}, [&](SQLiteStatement& st) {
        SysInfo info;
        info.SignalWndBkColor = st.GetColumnInt("SignalWndBkColor");
        info.TrendWndBkColor = st.GetColumnInt("TrendWndBkColor");
        info.SleepStageNavigatorWndBkColor = st.GetColumnInt("SleepStageNavigatorWndBkColor");
        info.TrendNavigatorWndBkColor = st.GetColumnInt("TrendNavigatorWndBkColor");
        // Flags are stored as integers; a value other than 0 counts as true.
        info.MouseWheelByScreenFlag = st.GetColumnInt("MouseWheelByScreenFlag") != 0;
        info.MouseWheelBySecondStep = st.GetColumnInt("MouseWheelBySecondStep");
        info.PowerFre = st.GetColumnInt("PowerFre");
        info.OpenVoltmeterFlag = st.GetColumnInt("OpenVoltmeterFlag") != 0;
        info.AutoForwardByScreenFlag = st.GetColumnInt("AutoForwardByScreenFlag") != 0;
        info.AutoForwardBySecondStep = st.GetColumnInt("AutoForwardBySecondStep");
        info.AutoBackwardByScreenFlag = st.GetColumnInt("AutoBackwardByScreenFlag") != 0;
        info.AutoBackwardBySecondStep = st.GetColumnInt("AutoBackwardBySecondStep");
        out.push_back(info);
    });
}

int CSysSetupDao::UpdateInfo(const SysInfo& info) {
    // No WHERE clause is needed because the table is meant to hold one row.
    return ExecBound(
        std::string("UPDATE ") + GetTableName() +
            " SET SignalWndBkColor=@SignalWndBkColor, TrendWndBkColor=@TrendWndBkColor, "
            "\t\t\t\t\tSleepStageNavigatorWndBkColor=@SleepStageNavigatorWndBkColor, "
            "TrendNavigatorWndBkColor=@TrendNavigatorWndBkColor, \t\t\t\t\t"
            "MouseWheelByScreenFlag=@MouseWheelByScreenFlag, "
            "MouseWheelBySecondStep=@MouseWheelBySecondStep, PowerFre=@PowerFre, \t\t\t\t\t"
            "OpenVoltmeterFlag=@OpenVoltmeterFlag, AutoForwardByScreenFlag=@AutoForwardByScreenFlag, "
            "AutoForwardBySecondStep=@AutoForwardBySecondStep, \t\t\t\t\t"
            "AutoBackwardByScreenFlag=@AutoBackwardByScreenFlag, "
            "AutoBackwardBySecondStep=@AutoBackwardBySecondStep;",
        [&](SQLiteStatement& st) {
            // SQLite numbers named parameters by first appearance in the text, so these indexes
            // follow the SET list: @SignalWndBkColor is 1 and @AutoBackwardBySecondStep is 12.
            // Moving an assignment in the SQL means renumbering the calls here.
            st.BindInt(1, info.SignalWndBkColor);
            st.BindInt(2, info.TrendWndBkColor);
            st.BindInt(3, info.SleepStageNavigatorWndBkColor);
            st.BindInt(4, info.TrendNavigatorWndBkColor);
            st.BindInt(5, info.MouseWheelByScreenFlag ? 1 : 0);
            st.BindInt(6, info.MouseWheelBySecondStep);
            st.BindInt(7, info.PowerFre);
            st.BindInt(8, info.OpenVoltmeterFlag ? 1 : 0);
            st.BindInt(9, info.AutoForwardByScreenFlag ? 1 : 0);
            st.BindInt(10, info.AutoForwardBySecondStep);
            st.BindInt(11, info.AutoBackwardByScreenFlag ? 1 : 0);
            st.BindInt(12, info.AutoBackwardBySecondStep);
        });
}

} // namespace QEL::VY7::DAL
