/*
 * Keeps pressure settings per device, found either by the device's text ID or by the row number
 * SQLite assigned. The schema does not force device IDs to be unique; AddOneDeviceInfo looks an ID
 * up first and then updates or inserts. GetInfoIDByDeviceSN turns a device ID into the row number
 * that GetDeviceInfoByID expects.
 */
#include "studystore/CVtltDeviceInfoDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::DAL {

using Entity::VtltDeviceInfo;
using Kompex::SQLiteStatement;

CVtltDeviceInfoDao::CVtltDeviceInfoDao(const std::filesystem::path& path)
    : CBaseDao("VtltDeviceInfoDao", path) {}

const char* CVtltDeviceInfoDao::GetTableName() const {
    return "VtltDeviceInfoTable";
}

// AUTOINCREMENT does not hand out the number of a deleted row again, so an infoID kept elsewhere
// cannot come to mean another device.
int CVtltDeviceInfoDao::CreateTable() {
    return ExecBound(
        "CREATE TABLE IF NOT EXISTS 'VtltDeviceInfoTable' ( 'infoID' INTEGER PRIMARY KEY "
        "AUTOINCREMENT,'Device_ID' TEXT DEFAULT (null),\t\t\t\t\t'Press_High' INTEGER DEFAULT "
        "(null),'Press_Low' INTEGER DEFAULT (null),'Sustain_Mode' INTEGER DEFAULT "
        "(null),\t\t\t\t\t'Rev1' INTEGER DEFAULT (null),'Rev2' INTEGER DEFAULT (null),'Rev3' INTEGER "
        "DEFAULT (null));");
}

int CVtltDeviceInfoDao::AddOneDeviceInfo(const VtltDeviceInfo& info) {
    bool known = false;
    // A failed lookup ends the call; going on with `known` still false could insert a second row
    // for a known device.
    if (!ReadRows(
            "SELECT * FROM VtltDeviceInfoTable WHERE  Device_ID = ?1",
            [&](SQLiteStatement& st) { st.BindString(1, info.Device_ID); },
            [&](SQLiteStatement&) { known = true; }))
        return 0;
    // Updating in place keeps the row's infoID valid for whoever holds it. ?1 appears in both SET
    // and WHERE, so one bind serves both.
    if (known)
        return ExecBound("UPDATE VtltDeviceInfoTable SET Device_ID = ?1, Press_High = ?2, Press_Low = ?3, "
                         "Sustain_Mode = ?4 WHERE Device_ID = ?1",
                         [&](SQLiteStatement& st) {
                             st.BindString(1, info.Device_ID);
                             st.BindInt(2, info.Press_High);
                             st.BindInt(3, info.Press_Low);
                             st.BindInt(4, info.Sustain_Mode);
                         });
    return ExecBound(
        "INSERT INTO VtltDeviceInfoTable (infoID,Device_ID,Press_High,Press_Low,Sustain_Mode,Rev1,"
        "Rev2,Rev3)VALUES(?,?,?,?,?,?,?,?);",
        [&](SQLiteStatement& st) {
            // infoID and the reserved columns stay NULL: SQLite numbers the row.
            st.BindString(2, info.Device_ID);
            // Binds 2 to 5 follow the column list; places 1, 6, 7 and 8 are the ones left unbound.
            st.BindInt(3, info.Press_High);
            st.BindInt(4, info.Press_Low);
            st.BindInt(5, info.Sustain_Mode);
        });
}

// The result only says that the query ran; for an unknown infoID `info` keeps its old content.
int CVtltDeviceInfoDao::GetDeviceInfoByID(int infoId, VtltDeviceInfo& info) {
    return ReadRows(
        "SELECT Device_ID,Press_High,Press_Low,Sustain_Mode FROM VtltDeviceInfoTable WHERE infoID = ?1",
        [&](SQLiteStatement& st) { st.BindInt(1, infoId); },
        [&](SQLiteStatement& st) {
            info.Device_ID = st.GetColumnString("Device_ID");
            info.Press_High = st.GetColumnInt("Press_High");
            info.Press_Low = st.GetColumnInt("Press_Low");
            info.Sustain_Mode = st.GetColumnInt("Sustain_Mode");
        });
}

int CVtltDeviceInfoDao::GetInfoIDByDeviceSN(std::string_view serial, int& infoId) {
    bool found = false;
    int read = 0;
    const int ok = ReadRows(
        "SELECT infoID FROM VtltDeviceInfoTable WHERE  Device_ID = ?1",
        [&](SQLiteStatement& st) { st.BindString(1, std::string(serial)); },
        [&](SQLiteStatement& st) {
            // If several rows share the device ID, the first one delivered counts.
            if (!found)
                read = st.GetColumnInt("infoID");
            found = true;
        });
    // `infoId` is overwritten on failure too. Automatic numbering starts at 1, so 0 can stand for
    // no device.
    infoId = ok && found ? read : 0;
    return ok && found ? 1 : 0;
}

} // namespace QEL::VY7::DAL
