/*
 * Keeps a change history of ventilator settings in VtltSysSetupTable: rows are inserted and
 * selected here, not updated. A write turns the setup object into bytes, puts them in column order
 * through kColumnBytes, and adds where the change came from, its status, time and device id. A
 * read returns a narrower record with a subset of those columns. The two public queries differ
 * only in the column they filter on and share GetSysSetup. The table name is spelled out in the
 * create, insert and select texts as well as in GetTableName, so a rename has to touch all of
 * them.
 */
#include "studystore/CVtltSysSetupDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>

namespace QEL::VY7::DAL {

using Entity::StudyDateTime;
using Entity::VtltSetup;
using Entity::VtltSysSetup;
using Kompex::SQLiteStatement;

namespace {

// IF NOT EXISTS lets CreateTable run again on a database that already has the table, leaving its
// rows alone. ChangeTime is the one TEXT column; the time filter and the sort order both work on
// that text.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'VtltSysSetupTable' ('Press_Init' INTEGER DEFAULT (null),"
    "'Press_Treat' INTEGER DEFAULT (null),'Ramp_Time' INTEGER DEFAULT (null),"
    "'Altitude' INTEGER DEFAULT (null),'ManualStep_P' INTEGER DEFAULT (null),"
    "'LowMVT_Alarm' INTEGER DEFAULT (null),\t\t\t\t\t'BackResRate_Enable' INTEGER DEFAULT (null),"
    "'Heat' INTEGER DEFAULT (null),'AutoOn_Enable' INTEGER DEFAULT (null),"
    "'AutoOff_Enable' INTEGER DEFAULT (null),'BackLight_Enable' INTEGER DEFAULT (null),"
    "'Leak_Alarm' INTEGER DEFAULT (null),\t\t\t\t\t'AutoOff_Delay' INTEGER DEFAULT (null),"
    "'Press_Unit' INTEGER DEFAULT (null),'Flex' INTEGER DEFAULT (null),"
    "'Press_Diff' INTEGER DEFAULT (null),'I_Sens' INTEGER DEFAULT (null),"
    "'E_Sens' INTEGER DEFAULT (null),\t\t\t\t\t'ResRate_High_Alarm' INTEGER DEFAULT (null),"
    "'Max_APAP' INTEGER DEFAULT (null),'Auto_Mode' INTEGER DEFAULT (null),"
    "'Sensitive' INTEGER DEFAULT (null),'ResRate_Set' INTEGER DEFAULT (null),"
    "'IE_Rate' INTEGER DEFAULT (null),\t\t\t\t\t'Rise_Time' INTEGER DEFAULT (null),"
    "'Ramp_Max' INTEGER DEFAULT (null),'Date_Format' INTEGER DEFAULT (null),"
    "'BackLight_Brightness' INTEGER DEFAULT (null),'Filter_Remind' INTEGER DEFAULT (null),"
    "'Reslex_On' INTEGER DEFAULT (null),\t\t\t\t\t'Ti_Min' INTEGER DEFAULT (null),"
    "'Ti_Max' INTEGER DEFAULT (null),'Ti' INTEGER DEFAULT (null),"
    "'Press_High_Alarm' INTEGER DEFAULT (null),'Press_Low_Alarm' INTEGER DEFAULT (null),"
    "'iCode_Periode' INTEGER DEFAULT (null),\t\t\t\t\t'ResRate_Low_Alarm' INTEGER DEFAULT (null),"
    "'SpO2_Low_Alarm' INTEGER DEFAULT (null),'Mask_Type' INTEGER DEFAULT (null),"
    "'Filter_Change_Authority' INTEGER DEFAULT (null),'Press_Min' INTEGER DEFAULT (null),"
    "'Aim_Vt' INTEGER DEFAULT (null),\t\t\t\t\t'iCode_Mode' INTEGER DEFAULT (null),"
    "'ChangeFlag' INTEGER DEFAULT (null),'ChangeFrom' INTEGER DEFAULT (null),"
    "'ChangeStatus' INTEGER DEFAULT (null),'ChangeTime' TEXT DEFAULT (null),"
    "'DeviceBasicInfoID' INTEGER DEFAULT (null),\t\t\t\t\t'Rev1' INTEGER DEFAULT (null),"
    "'Rev2' INTEGER DEFAULT (null),'Rev3' INTEGER DEFAULT (null),'Rev4' INTEGER DEFAULT (null));";

// The parameters are positional, so this column list, kColumnBytes and the bind order in
// AddOneSysSetup must change together. Parameters 1 to 43 take settings bytes and 44 to 48 take
// ChangeFlag through DeviceBasicInfoID. Rev1 to Rev4 are parameters 49 to 52 and are not bound,
// which SQLite stores as NULL.
constexpr const char* kInsertSql =
    "INSERT INTO VtltSysSetupTable (Press_Init,Press_Treat,Ramp_Time,Altitude,ManualStep_P,"
    "LowMVT_Alarm,\t\t\t\t\tBackResRate_Enable,Heat,AutoOn_Enable,AutoOff_Enable,BackLight_Enable,"
    "Leak_Alarm,\t\t\t\t\tAutoOff_Delay,Press_Unit,Flex,Press_Diff,I_Sens,E_Sens,"
    "\t\t\t\t\tResRate_High_Alarm,Max_APAP,Auto_Mode,Sensitive,ResRate_Set,IE_Rate,"
    "\t\t\t\t\tRise_Time,Ramp_Max,Date_Format,BackLight_Brightness,Filter_Remind,Reslex_On,"
    "\t\t\t\t\tTi_Min,Ti_Max,Ti,Press_High_Alarm,Press_Low_Alarm,iCode_Periode,"
    "\t\t\t\t\tResRate_Low_Alarm,SpO2_Low_Alarm,Mask_Type,Filter_Change_Authority,Press_Min,Aim_Vt,"
    "\t\t\t\t\tiCode_Mode,ChangeFlag,ChangeFrom,ChangeStatus,ChangeTime,DeviceBasicInfoID,"
    "\t\t\t\t\tRev1,Rev2,Rev3,Rev4) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
    "?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

// Settings byte stored in columns 1 to 43, in column order.
constexpr std::array<std::size_t, 43> kColumnBytes = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22,
    23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 19};

// Reads 13 of the 52 columns; the others, ChangeFlag among them, are stored but not returned. The
// trailing space matters because GetSysSetup appends its clauses directly to this text.
constexpr const char* kSelectHead =
    "SELECT Press_Init,Press_Treat,ManualStep_P,Flex,Press_Diff,Max_APAP,Auto_Mode,Sensitive,Aim_Vt,"
    "DeviceBasicInfoID,ChangeFrom,ChangeStatus,ChangeTime FROM VtltSysSetupTable ";

// The snapshot keeps each number's low 8 bits, as stored files and peers expect.
std::uint8_t Low8(SQLiteStatement& st, const char* column) {
    // The mask wraps and does not clamp: 300 becomes 44, and -1 becomes 255.
    return static_cast<std::uint8_t>(st.GetColumnInt64(column) & 0xFF);
}

} // namespace

CVtltSysSetupDao::CVtltSysSetupDao(const std::filesystem::path& path) : CBaseDao("VtltSysSetupDao", path) {}

const char* CVtltSysSetupDao::GetTableName() const {
    return "VtltSysSetupTable";
}

int CVtltSysSetupDao::CreateTable() {
    return ExecBound(kCreateSql);
}

// Returns 0 when the table is missing and cannot be created; otherwise the result is that of the
// insert.
int CVtltSysSetupDao::AddOneSysSetup(const VtltSetup& setup, std::int64_t changeFlag, int changeFrom,
                                     int changeStatus, const StudyDateTime& changeTime,
                                     int deviceBasicInfoId) {
    // The first snapshot of a titration database made without the table still lands.
    if (!IsTableExist(GetTableName()) && !CreateTable())
        return 0;
    // The highest index in kColumnBytes is 43, so the byte form must hold at least 44 entries.
    const auto bytes = setup.ToBytes();
    return ExecBound(kInsertSql, [&](SQLiteStatement& st) {
        int n = 1;
        // The running n ties the position in kColumnBytes to the parameter number. Up to parameter
        // 19 the byte index is n - 1, then byte 19 is left out and the indexes move up by one:
        // parameter 20 (Max_APAP) takes byte 20. Near the end parameter 42 (Aim_Vt) takes byte 43
        // and parameter 43 (iCode_Mode) takes the postponed byte 19. Byte 42 is not stored.
        for (std::size_t byteIndex : kColumnBytes)
            st.BindInt(n++, static_cast<int>(bytes[byteIndex]));
        // Bound as 64 bits, since a plain int bind would lose the upper flags.
        st.BindInt64(n++, changeFlag);
        st.BindInt(n++, changeFrom);
        st.BindInt(n++, changeStatus);
        st.BindString(n++, changeTime.ToText());
        st.BindInt(n++, deviceBasicInfoId);
    });
}

int CVtltSysSetupDao::GetSysSetupByStatus(int changeStatus, int window, const StudyDateTime& from,
                                          const StudyDateTime& to, std::vector<VtltSysSetup>& out) {
    return GetSysSetup("ChangeStatus", changeStatus, window, from, to, out);
}

int CVtltSysSetupDao::GetSysSetupByFrom(int changeFrom, int window, const StudyDateTime& from,
                                        const StudyDateTime& to, std::vector<VtltSysSetup>& out) {
    return GetSysSetup("ChangeFrom", changeFrom, window, from, to, out);
}

// Builds the WHERE clause from the two optional filters. The column name is spliced into the SQL
// because a name cannot be a bound parameter, so it must stay one of the fixed names passed by the
// two public callers and never come from outside. With value 2 on ChangeStatus and window -1 the
// text ends in "WHERE ChangeStatus = ?1 Order By ChangeTime ASC;".
int CVtltSysSetupDao::GetSysSetup(const char* column, int value, int window, const StudyDateTime& from,
                                  const StudyDateTime& to, std::vector<VtltSysSetup>& out) {
    if (!IsTableExist(GetTableName()))
        return 0;
    // Since -1 switches the filter off, rows that hold -1 in the column cannot be selected on
    // their own.
    const bool byValue = value != -1;
    const bool byTime = window != -1;
    std::string sql = kSelectHead;
    if (byValue && byTime)
        sql += std::string(" WHERE ") + column + " = ?1 AND ChangeTime >= ?2 AND ChangeTime <= ?3 ";
    else if (byValue)
        sql += std::string(" WHERE ") + column + " = ?1 ";
    else if (byTime)
        sql += " WHERE ChangeTime >= ?2 AND ChangeTime <= ?3 ";
    sql += "Order By ChangeTime ASC;";
    return ReadRows(
        sql,
        [&](SQLiteStatement& st) {
            if (byValue)
                st.BindInt(1, value);
            // The explicit numbers ?2 and ?3 keep the times at the same positions when ?1 is
            // absent, so these binds serve both forms of the query. Both ends are inclusive, and
            // the comparison is between texts, so ToText has to yield text that sorts in time
            // order.
            if (byTime) {
                st.BindString(2, from.ToText());
                st.BindString(3, to.ToText());
            }
        },
        [&](SQLiteStatement& st) {
            VtltSysSetup s;
            s.Press_Init = Low8(st, "Press_Init");
            s.Press_Treat = Low8(st, "Press_Treat");
            s.ManualStep_P = Low8(st, "ManualStep_P");
            s.Flex = Low8(st, "Flex");
            s.Press_Diff = Low8(st, "Press_Diff");
            s.Max_APAP = Low8(st, "Max_APAP");
            s.Auto_Mode = Low8(st, "Auto_Mode");
            s.Sensitive = Low8(st, "Sensitive");
            s.Aim_Vt = Low8(st, "Aim_Vt");
            s.DeviceBasicInfoID = Low8(st, "DeviceBasicInfoID");
            s.ChangeFrom = Low8(st, "ChangeFrom");
            s.ChangeStatus = Low8(st, "ChangeStatus");
            s.ChangeTime = StudyDateTime::FromText(st.GetColumnString("ChangeTime"));
            // Rows go straight into the caller's vector, so those already delivered stay there if
            // the read fails later.
            out.push_back(s);
        });
}

} // namespace QEL::VY7::DAL
