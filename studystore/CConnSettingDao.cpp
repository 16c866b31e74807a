/*
 * Stores one row of connection settings and seals the camera password on its way into the
 * database. Constructing the object on an open database without the table creates it and inserts a
 * default row, built from fixed values and from ini files in the settings folder. Later reads
 * unseal the password again, and writes replace the row or add it if the table is empty. Both ways
 * of writing go through SealOrThrow, so callers handle the password in clear and the table
 * receives it sealed.
 */
#include "studystore/CConnSettingDao.h"

#include "studystore/internal/CCredentialCipher.h"
#include "studystore/internal/CProfileText.h"
#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include "foundation/utility/CPathHelper.h"
#include "platform/win32/PrivateProfile.h"

namespace QEL::VY7::DAL {

using Entity::ConnSetting;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'ConnSetting' ('J8Port' INTEGER NOT NULL, \t\t\t\t\t'J8SerialEnabled' "
    "INTEGER "
    "NOT NULL, \t\t\t\t\t'TitrationEnabled' INTEGER NOT NULL, \t\t\t\t\t'TitrationPort' INTEGER NOT NULL, "
    "\t\t\t\t\t'CameraEnabled' INTEGER NOT NULL, \t\t\t\t\t'CameraIP' VARCHAR(255) NOT NULL, \t\t\t\t\t"
    "'CameraPort' INTEGER NOT NULL, \t\t\t\t\t'CameraUsername' VARCHAR(255) NOT NULL, \t\t\t\t\t"
    "'CameraPassword' VARCHAR(255) NOT NULL);";

// The first four values are fixed and must agree with GetDefaultConnSetting. Only the camera
// values are parameters, so their numbering starts at 1 with CameraEnabled and ends at 5 with
// CameraPassword.
constexpr const char* kDefaultRowSql =
    "INSERT INTO ConnSetting (J8Port, J8SerialEnabled, TitrationEnabled, TitrationPort, CameraEnabled, "
    "\t\t\t\t\tCameraIP, CameraPort, CameraUsername, CameraPassword) VALUES (8081, 0, 1, 3388, "
    "@CameraEnabled, "
    "@CameraIP, @CameraPort, @CameraUsername, @CameraPassword);";

// There is no WHERE because the table is meant to hold a single row. The nine parameters first
// appear in the same order as in kInsertSql, which lets SetConnSetting bind both statements with
// one function; a column moved in one must move in the other.
constexpr const char* kUpdateSql =
    "UPDATE ConnSetting SET J8Port=@J8Port, J8SerialEnabled=@J8SerialEnabled, "
    "TitrationEnabled=@TitrationEnabled, \t\t\t\t\tTitrationPort=@TitrationPort, "
    "CameraEnabled=@CameraEnabled, "
    "CameraIP=@CameraIP, \t\t\t\t\tCameraPort=@CameraPort, CameraUsername=@CameraUsername, "
    "CameraPassword=@CameraPassword;";

constexpr const char* kInsertSql =
    "INSERT INTO ConnSetting (J8Port, J8SerialEnabled, TitrationEnabled, TitrationPort, CameraEnabled, "
    "\t\t\t\t\tCameraIP, CameraPort, CameraUsername, CameraPassword) VALUES (@J8Port, @J8SerialEnabled, "
    "@TitrationEnabled, @TitrationPort, @CameraEnabled, @CameraIP, @CameraPort, @CameraUsername, "
    "@CameraPassword);";

constexpr const char* kDefaultIp = "127.0.0.1";
constexpr int kDefaultCameraPort = 8000;
// Throws instead of returning a status because it is called while values are being bound, where
// the callback has no result to report failure with. The exception leaves the callback before a
// password is bound.
std::string SealOrThrow(const std::string& password) {
    std::string sealed;
    if (!CCredentialCipher().Seal(password, sealed))
        KOMPEX_EXCEPT("cannot read or make the credential key", -1);
    return sealed;
}

} // namespace

CConnSettingDao::CConnSettingDao(const std::filesystem::path& path) : CConnSettingDao(path, {}) {}

// m_settingsFolder is set before the body runs, which matters because CreateTable reads the ini
// files from it. The table check keeps the default row from being inserted again each time an
// object is constructed.
CConnSettingDao::CConnSettingDao(const std::filesystem::path& path, std::filesystem::path settingsFolder)
    : CBaseDao("ConnSettingDao", path), m_settingsFolder(std::move(settingsFolder)) {
    if (IsOpen() && !IsTableExist(GetTableName()))
        CreateTable();
}

// An empty m_settingsFolder stands for the program folder, which is looked up at each call.
std::filesystem::path CConnSettingDao::SettingsFolder() const {
    if (!m_settingsFolder.empty())
        return m_settingsFolder;
    std::filesystem::path folder;
    QEL::Util::CPathHelper::GetAppPath(folder);
    return folder;
}

// A missing file or key gives an empty string, so both results may be empty.
void CConnSettingDao::GetDefaultCameraAccount(std::string& username, std::string& password) const {
    const std::filesystem::path file = SettingsFolder() / "defaults" / "ConnSetting.ini";
    username = QEL::Win32::GetPrivateProfileString("camera", "username", "", file);
    password = QEL::Win32::GetPrivateProfileString("camera", "password", "", file);
}

const char* CConnSettingDao::GetTableName() const {
    return "ConnSetting";
}

// Repeating the CREATE is harmless, but the INSERT that follows is unconditional and would add
// another row, so call this only when the table is missing.
int CConnSettingDao::CreateTable() {
    if (!ExecBound(kCreateSql))
        return 0;
    std::string username;
    std::string password;
    GetDefaultCameraAccount(username, password);
    const std::filesystem::path videoCfg = SettingsFolder() / "VideoCfg.ini";
    const bool haveVideoCfg = QEL::Util::CPathHelper::IsFileExist(videoCfg) != 0;
    int cameraEnabled = 0;
    std::string ip = kDefaultIp;
    int port = kDefaultCameraPort;
    if (haveVideoCfg) {
        cameraEnabled = 1;
        ip = CProfileText::Cut(QEL::Win32::GetPrivateProfileString("config", "ip", kDefaultIp, videoCfg));
        port = QEL::Win32::GetPrivateProfileInt("config", "port", kDefaultCameraPort, videoCfg);
        username =
            CProfileText::Cut(QEL::Win32::GetPrivateProfileString("config", "username", username, videoCfg));
        password =
            CProfileText::Cut(QEL::Win32::GetPrivateProfileString("config", "password", password, videoCfg));
    }
    return ExecBound(kDefaultRowSql, [&](SQLiteStatement& st) {
        st.BindInt(1, cameraEnabled);
        st.BindString(2, ip);
        st.BindInt(3, port);
        st.BindString(4, username);
        st.BindString(5, SealOrThrow(password));
    });
}

// Touches no table and returns the password in clear, as GetConnSetting does. VideoCfg.ini is not
// consulted, so the result can differ from the row CreateTable inserted.
int CConnSettingDao::GetDefaultConnSetting(ConnSetting& s) {
    s.J8Port = 8081;
    s.J8SerialEnabled = false;
    s.TitrationEnabled = true;
    s.TitrationPort = 3388;
    s.CameraEnabled = false;
    s.CameraIP = kDefaultIp;
    s.CameraPort = kDefaultCameraPort;
    GetDefaultCameraAccount(s.CameraUsername, s.CameraPassword);
    return 1;
}

int CConnSettingDao::GetConnSetting(ConnSetting& s) {
    bool found = false;
    // Filled in place of s, so that a failed read or an empty table leaves the caller's settings
    // as they were.
    ConnSetting read;
    std::string storedPassword;
    if (!ReadRows("SELECT * FROM ConnSetting LIMIT 1;", {}, [&](SQLiteStatement& st) {
            read.J8Port = st.GetColumnInt("J8Port");
            read.J8SerialEnabled = st.GetColumnInt("J8SerialEnabled") != 0;
            read.TitrationEnabled = st.GetColumnInt("TitrationEnabled") != 0;
            read.TitrationPort = st.GetColumnInt("TitrationPort");
            read.CameraEnabled = st.GetColumnInt("CameraEnabled") != 0;
            read.CameraIP = st.GetColumnString("CameraIP");
            read.CameraPort = st.GetColumnInt("CameraPort");
            read.CameraUsername = st.GetColumnString("CameraUsername");
            storedPassword = st.GetColumnString("CameraPassword");
            found = true;
        }))
        return 0;
    if (!found)
        return 0;
    // Rows of older files hold the password in clear; they are taken as they
    // are and sealed at the next SetConnSetting.
    if (!CCredentialCipher::IsSealed(storedPassword))
        read.CameraPassword = storedPassword;
    else if (!CCredentialCipher().Unseal(storedPassword, read.CameraPassword))
        read.CameraPassword.clear();
    // Reached even when the password could not be unsealed: the caller then gets 1, an empty
    // password and the other settings intact.
    s = std::move(read);
    return 1;
}

int CConnSettingDao::SetConnSetting(const ConnSetting& s) {
    int count = 0;
    if (!ReadRows("SELECT COUNT(*) FROM ConnSetting;", {},
                  [&](SQLiteStatement& st) { count = st.GetColumnInt(0); }))
        return 0;
    // The positions 1 to 9 follow the parameter order shared by the two statements. Flags are
    // stored as 0 or 1, and reading takes any nonzero number as true.
    return ExecBound(count > 0 ? kUpdateSql : kInsertSql, [&](SQLiteStatement& st) {
        st.BindInt(1, s.J8Port);
        st.BindInt(2, s.J8SerialEnabled ? 1 : 0);
        st.BindInt(3, s.TitrationEnabled ? 1 : 0);
        st.BindInt(4, s.TitrationPort);
        st.BindInt(5, s.CameraEnabled ? 1 : 0);
        st.BindString(6, s.CameraIP);
        st.BindInt(7, s.CameraPort);
        st.BindString(8, s.CameraUsername);
        st.BindString(9, SealOrThrow(s.CameraPassword));
    });
}

} // namespace QEL::VY7::DAL
