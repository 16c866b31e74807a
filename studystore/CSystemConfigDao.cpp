/*
 * Keeps the language and the notch frequency in one shared row. Either setter may be the one that
 * creates this row, which leaves the other setting NULL until it is stored. The getters fall back
 * to "lang.ini" or to 50, and their result tells whether a row was found, not whether the returned
 * value came from it.
 */
#include "studystore/CSystemConfigDao.h"

#include "studystore/internal/CProfileText.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/win32/PrivateProfile.h"

namespace QEL::VY7::DAL {

using Kompex::SQLiteStatement;

CSystemConfigDao::CSystemConfigDao(const std::filesystem::path& path) : CBaseDao("SystemConfigDao", path) {}

CSystemConfigDao::CSystemConfigDao(const std::filesystem::path& path, std::filesystem::path settingsFolder)
    : CBaseDao("SystemConfigDao", path), m_settingsFolder(std::move(settingsFolder)) {}

std::filesystem::path CSystemConfigDao::SettingsFolder() const {
    // An empty folder means that none was given, so the program folder is looked up on each call.
    if (!m_settingsFolder.empty())
        return m_settingsFolder;
    std::filesystem::path folder;
    QEL::Util::CPathHelper::GetAppPath(folder);
    return folder;
}

const char* CSystemConfigDao::GetTableName() const {
    return "INI";
}

int CSystemConfigDao::CreateTable() {
    return ExecBound("CREATE TABLE IF NOT EXISTS INI ('ID' INTEGER PRIMARY KEY ,'LANGPACK' TEXT DEFAULT "
                     "(null),\t\t\t\t\t'AnalysisRangeMarker' INTEGER DEFAULT(null),'NotchFilterFre' INTERGER "
                     "DEFAULT (null));");
}

int CSystemConfigDao::SetDefaultLanguage(std::string_view name) {
    int count = 0;
    if (!ReadRows("SELECT COUNT(*) FROM INI;", {}, [&](SQLiteStatement& st) { count = st.GetColumnInt(0); }))
        return 0;
    // The update has no WHERE clause and thus changes the one row; the insert leaves
    // NotchFilterFre NULL.
    return ExecBound(count > 0 ? "UPDATE INI SET LANGPACK=@LANGPACK;"
                               : "INSERT INTO INI (LANGPACK) VALUES (@LANGPACK);",
                     [&](SQLiteStatement& st) { st.BindString(1, std::string(name)); });
}

// The text is read into a local first, so a failed query leaves `name` untouched.
int CSystemConfigDao::GetDefaultLanguage(std::string& name) {
    bool found = false;
    std::string read;
    if (!ReadRows("SELECT LANGPACK FROM INI limit 1;", {}, [&](SQLiteStatement& st) {
            read = st.GetColumnString(0);
            found = true;
        }))
        return 0;
    name = read;
    // Reached without a row and also with a row whose language is empty, for example one added by
    // SetDefaultNotchFre. In the first case the result is 0 although `name` may hold the text of
    // "lang.ini".
    if (name.empty())
        name = CProfileText::Cut(
            QEL::Win32::GetPrivateProfileString("config", "language", "", SettingsFolder() / "lang.ini"));
    return found ? 1 : 0;
}

int CSystemConfigDao::SetDefaultNotchFre(int hz) {
    int count = 0;
    if (!ReadRows("SELECT COUNT(*) FROM INI;", {}, [&](SQLiteStatement& st) { count = st.GetColumnInt(0); }))
        return 0;
    return ExecBound(count > 0 ? "UPDATE INI SET NotchFilterFre=@NotchFilterFre;"
                               : "INSERT INTO INI (NotchFilterFre) VALUES (@NotchFilterFre);",
                     [&](SQLiteStatement& st) { st.BindInt(1, hz); });
}

int CSystemConfigDao::GetDefaultNotchFre(int& hz) {
    bool found = false;
    int read = 0;
    if (!ReadRows("SELECT NotchFilterFre FROM INI limit 1;", {}, [&](SQLiteStatement& st) {
            read = st.GetColumnInt(0);
            found = true;
        }))
        return 0;
    // The 50 stands in for a missing row, not for a NULL column.
    hz = found ? read : 50;
    return found ? 1 : 0;
}

} // namespace QEL::VY7::DAL
