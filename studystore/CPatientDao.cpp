/*
 * Stores patient records in the PatientBasicInfo table and reads them back. Most fields are kept
 * as text, so small helper pairs turn measures, ages, dates and durations into column text and
 * back, with fallbacks for empty or unreadable values. Adding and updating share one binder, which
 * ties the column order of both statements to the order of its calls. The four status columns stay
 * out of that path: they start at their defaults and are changed through UpdateStatus. Statements
 * run through the inherited ExecBound and ReadRows, and rows are found by GUID.
 */
#include "studystore/CPatientDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace QEL::VY7::DAL {

using Entity::Patient;
using Entity::StudyDateTime;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "PatientBasicInfo";

// GUID has no unique constraint, so adding the same GUID twice gives two rows, and a later update
// or delete by that GUID touches both.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS 'PatientBasicInfo' ('AnalysisStatus' TEXT DEFAULT (''),'ReportStatus' TEXT "
    "DEFAULT (''),'EDF' TEXT DEFAULT (''),'VideoExist' TEXT DEFAULT (''),\t\t\t\t\t'Name' TEXT DEFAULT "
    "(''),'Gender' TEXT DEFAULT (''),'StartTime' DATETIME DEFAULT (''),'Duration' TIME DEFAULT "
    "(''),\t\t\t\t\t'FileSize' TEXT DEFAULT (''),'AdultMarker' TEXT DEFAULT (''),'Birth' TEXT DEFAULT "
    "(''),'Age' TEXT DEFAULT (''),\t\t\t\t\t'PatientID' TEXT DEFAULT (''),'NHS' TEXT DEFAULT (''),'SD' TEXT "
    "DEFAULT (''),'MedicalRecordNumber' TEXT DEFAULT (''),\t\t\t\t\t'Phone' TEXT DEFAULT (''),'Address' TEXT "
    "DEFAULT (''),'Height' TEXT DEFAULT (null),'Weight' TEXT DEFAULT (''),\t\t\t\t\t'BMI' TEXT DEFAULT "
    "(''),'NeckCircum' TEXT DEFAULT (''),'WaistLine' TEXT DEFAULT (''),'HsDBP' TEXT DEFAULT "
    "(''),\t\t\t\t\t'HsSBP' TEXT DEFAULT (''),'WakeupDBP' TEXT DEFAULT (''),'WakeupSBP' TEXT DEFAULT "
    "(''),'WatchKeeper' TEXT DEFAULT (''),\t\t\t\t\t'Remark' TEXT DEFAULT (''),'GUID' TEXT DEFAULT "
    "(''),'FirstDate' DATETIME,'LastDate' DATETIME,\t\t\t\t\t'DeviceModel' TEXT DEFAULT (''),'DeviceNumber' "
    "TEXT DEFAULT (''),'ProtocolName' TEXT DEFAULT (''),'FilePath' TEXT DEFAULT (''),\t\t\t\t\t'DataSource' "
    "INTEGER DEFAULT (-1),'DownloadTime' DATETIME);";

// The 31 columns must stay in the order in which AddPatient and BindPatientValues number their
// parameters; swapping two text columns would store wrong data without an error.
constexpr const char* kInsertSql =
    "INSERT INTO PatientBasicInfo (Name, GUID, Gender, AdultMarker, Birth, Age, PatientID, NHS, SD, "
    "MedicalRecordNumber, \t\t\t\t\tPhone, Address, Height, Weight, BMI, NeckCircum, WaistLine, HsDBP, "
    "HsSBP, "
    "WakeupDBP, WakeupSBP, \t\t\t\t\tRemark, ProtocolName, WatchKeeper, DeviceModel, DeviceNumber, "
    "DataSource, "
    "StartTime, Duration, FilePath, DownloadTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

constexpr const char* kSelectSql =
    "SELECT Name, GUID, Gender, AdultMarker, Birth, Age, PatientID, NHS, SD, MedicalRecordNumber, "
    "\t\t\t\t\tPhone, Address, Height, Weight, BMI, NeckCircum, WaistLine, HsDBP, HsSBP, WakeupDBP, "
    "WakeupSBP, "
    "\t\t\t\t\tRemark, ProtocolName, WatchKeeper, FilePath, DeviceModel, DeviceNumber, StartTime, Duration, "
    "DownloadTime, DataSource, \t\t\t\t\tAnalysisStatus, ReportStatus, EDF, VideoExist FROM PatientBasicInfo";

// SQLite numbers named parameters by first appearance, so @Name is 1, @Gender 2 and @GUID 31. The
// code binds by those numbers, which makes the order of the assignments matter. GUID is only the
// key and is not changed.
constexpr const char* kUpdateSql =
    "UPDATE PatientBasicInfo SET Name=@Name, Gender=@Gender, AdultMarker=@AdultMarker, Birth=@Birth, "
    "Age=@Age, PatientID=@PatientID, NHS=@NHS, SD=@SD, \t\t\t\t\tMedicalRecordNumber=@MedicalRecordNumber, "
    "Phone=@Phone, Address=@Address, Height=@Height, Weight=@Weight, BMI=@BMI, NeckCircum=@NeckCircum, "
    "\t\t\t\t\tWaistLine=@WaistLine, HsDBP=@HsDBP, HsSBP=@HsSBP, WakeupDBP=@WakeupDBP, WakeupSBP=@WakeupSBP, "
    "Remark=@Remark, \t\t\t\t\tProtocolName=@ProtocolName, WatchKeeper=@WatchKeeper, "
    "DeviceModel=@DeviceModel, "
    "DeviceNumber=@DeviceNumber, DataSource=@DataSource, \t\t\t\t\tStartTime=@StartTime, Duration=@Duration, "
    "FilePath=@FilePath, DownloadTime=@DownloadTime WHERE GUID=@GUID;";

// A measure of 0 or below (and NaN) means "not measured" and stores as "".
std::string MeasureText(float value) {
    // The negated test also catches NaN, for which every comparison is false. A weight of 72.5 is
    // stored as "72.500000".
    if (!(value > 0.0f))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// Empty text gives -1, so a measure saved as 0 comes back as -1. Text that does not start with a
// number gives 0.
float MeasureFromText(const std::string& text) {
    return text.empty() ? -1.0f : static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// Age 0 is stored as empty text, which ReadPatient turns into -1; an age of -1 is stored as "-1"
// and reads back unchanged.
std::string AgeText(int age) {
    return age == 0 ? std::string() : std::to_string(age);
}

// A valid birth date is stored without a time, as in "1980-05-17"; any other status keeps the text
// that ToText gives it.
std::string BirthText(const StudyDateTime& birth) {
    if (birth.status != StudyDateTime::Status::Valid)
        return birth.ToText();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", birth.Year, birth.Month, birth.Day);
    return text;
}

StudyDateTime Year1900() {
    return StudyDateTime::FromParts(1900, 1, 1, 0, 0, 0);
}

// Needs three numbers separated by dashes and ignores whatever follows them. Missing or invalid
// dates become 1 January 1900, so a reader cannot tell them from a real birth date on that day.
StudyDateTime BirthFromText(const std::string& text) {
    int year = 0, month = 0, day = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day) != 3)
        return Year1900();
    const StudyDateTime value = StudyDateTime::FromParts(year, month, day, 0, 0, 0);
    return value.IsValid() ? value : Year1900();
}

StudyDateTime DateTimeFromText(const std::string& text) {
    const StudyDateTime value = StudyDateTime::FromText(text);
    return value.IsValid() ? value : Year1900();
}

// Hours are not wrapped at 24 and may exceed two digits: 3725 seconds gives "01:02:05" and 360000
// gives "100:00:00".
std::string DurationText(std::uint32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
    return text;
}

// Reverses DurationText: "01:02:05" gives 3600 + 120 + 5 = 3725. Text without all three parts
// gives 0.
std::uint32_t DurationFromText(const std::string& text) {
    long long hours = 0, minutes = 0, seconds = 0;
    if (std::sscanf(text.c_str(), "%lld:%lld:%lld", &hours, &minutes, &seconds) != 3)
        return 0;
    return static_cast<std::uint32_t>(hours * 3600 + minutes * 60 + seconds);
}

// Reads leading digits and stops at the first other character; empty text gives 0.
int IntFromText(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The 30 assigned values shared by the INSERT (after Name and GUID) and the
// UPDATE; `first` is the parameter number of Gender.
void BindPatientValues(SQLiteStatement& st, const Patient& p, int first) {
    // The calls below fill 3 to 31 for the INSERT and 2 to 30 for the UPDATE. Adding a field means
    // adding it at the same place in both statements and here, and moving the GUID number in
    // UpdatePatient.
    int n = first;
    st.BindString(n++, p.Gender == 1 ? "1" : "2");
    st.BindString(n++, p.AdultMarker != 0 ? "1" : "0");
    st.BindString(n++, BirthText(p.Birth));
    st.BindString(n++, AgeText(p.Age));
    st.BindString(n++, p.PatientID);
    st.BindString(n++, p.NHS);
    st.BindString(n++, p.SD);
    st.BindString(n++, p.MedicalRecordNumber);
    st.BindString(n++, p.Phone);
    st.BindString(n++, p.Address);
    // The nine measures take consecutive numbers, 13 to 21 in the INSERT, so the order in this
    // list has to match the columns from Height to WakeupSBP.
    for (float measure :
         {p.Height, p.Weight, p.BMI, p.NeckCircum, p.WaistLine, p.HsDBP, p.HsSBP, p.WakeupDBP, p.WakeupSBP})
        st.BindString(n++, MeasureText(measure));
    st.BindString(n++, p.Remark);
    st.BindString(n++, p.ProtocolName);
    st.BindString(n++, p.WatchKeeper);
    st.BindString(n++, p.DeviceModel);
    st.BindString(n++, p.DeviceNumber);
    st.BindInt(n++, p.DataSource);
    st.BindString(n++, p.StartTime.ToText());
    st.BindString(n++, DurationText(p.Duration));
    st.BindString(n++, p.FilePath);
    st.BindString(n++, p.DownloadTime.ToText());
}

// Looks columns up by name, so the order of the SELECT list does not matter, but every name used
// here must appear in it.
Patient ReadPatient(SQLiteStatement& st) {
    Patient p;
    p.Name = st.GetColumnString("Name");
    p.GUID = st.GetColumnString("GUID");
    // Any value other than 1 becomes 2, the same rule the binder applies when writing.
    p.Gender = IntFromText(st.GetColumnString("Gender")) == 1 ? 1 : 2;
    p.AdultMarker = IntFromText(st.GetColumnString("AdultMarker")) == 1 ? 1 : 0;
    p.Birth = BirthFromText(st.GetColumnString("Birth"));
    const std::string age = st.GetColumnString("Age");
    p.Age = age.empty() ? -1 : IntFromText(age);
    p.PatientID = st.GetColumnString("PatientID");
    p.NHS = st.GetColumnString("NHS");
    p.SD = st.GetColumnString("SD");
    p.MedicalRecordNumber = st.GetColumnString("MedicalRecordNumber");
    p.Phone = st.GetColumnString("Phone");
    p.Address = st.GetColumnString("Address");
    p.Height = MeasureFromText(st.GetColumnString("Height"));
    p.Weight = MeasureFromText(st.GetColumnString("Weight"));
    p.BMI = MeasureFromText(st.GetColumnString("BMI"));
    p.NeckCircum = MeasureFromText(st.GetColumnString("NeckCircum"));
    p.WaistLine = MeasureFromText(st.GetColumnString("WaistLine"));
    p.HsDBP = MeasureFromText(st.GetColumnString("HsDBP"));
    p.HsSBP = MeasureFromText(st.GetColumnString("HsSBP"));
    p.WakeupDBP = MeasureFromText(st.GetColumnString("WakeupDBP"));
    p.WakeupSBP = MeasureFromText(st.GetColumnString("WakeupSBP"));
    p.Remark = st.GetColumnString("Remark");
    p.ProtocolName = st.GetColumnString("ProtocolName");
    p.WatchKeeper = st.GetColumnString("WatchKeeper");
    p.FilePath = st.GetColumnString("FilePath");
    p.DeviceModel = st.GetColumnString("DeviceModel");
    p.DeviceNumber = st.GetColumnString("DeviceNumber");
    // An empty or unreadable time becomes 1 January 1900 rather than an invalid value.
    p.StartTime = DateTimeFromText(st.GetColumnString("StartTime"));
    p.Duration = DurationFromText(st.GetColumnString("Duration"));
    p.DownloadTime = DateTimeFromText(st.GetColumnString("DownloadTime"));
    p.DataSource = st.GetColumnInt("DataSource");
    p.AnalysisStatus = st.GetColumnInt("AnalysisStatus");
    p.ReportStatus = st.GetColumnInt("ReportStatus");
    p.EDF = st.GetColumnInt("EDF");
    p.VideoExist = st.GetColumnInt("VideoExist");
    return p;
}

} // namespace

CPatientDao::CPatientDao(const std::filesystem::path& path) : CBaseDao("PatientDao", path) {}

int CPatientDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CPatientDao::GetTableName() const {
    return kTableName;
}

int CPatientDao::AddPatient(const Patient& p) {
    return ExecBound(kInsertSql, [&](SQLiteStatement& st) {
        st.BindString(1, p.Name);
        st.BindString(2, p.GUID);
        BindPatientValues(st, p, 3);
    });
}

// Appends to out without clearing it. The date range applies only when both bounds are given; a
// single bound is ignored and all patients are returned. No row order is requested.
int CPatientDao::GetAllPatient(std::vector<Patient>& out, const StudyDateTime* from,
                               const StudyDateTime* to) {
    const bool filtered = from && to;
    std::string sql = kSelectSql;
    // Both ends are included. The bounds are bound as ToText output, the same form in which
    // DownloadTime was stored, so the comparison relies on that text sorting in time order.
    if (filtered)
        sql += " WHERE DownloadTime >= ?1 AND DownloadTime <= ?2";
    return ReadRows(
        sql,
        [&](SQLiteStatement& st) {
            // Without the WHERE clause the statement has no parameters, so nothing may be bound,
            // and from or to may be null here.
            if (!filtered)
                return;
            st.BindString(1, from->ToText());
            st.BindString(2, to->ToText());
        },
        [&](SQLiteStatement& st) { out.push_back(ReadPatient(st)); });
}

int CPatientDao::UpdatePatient(const Patient& p) {
    return ExecBound(kUpdateSql, [&](SQLiteStatement& st) {
        st.BindString(1, p.Name);
        BindPatientValues(st, p, 2);
        // GUID comes last because it appears only in the WHERE clause, after the 30 assigned
        // columns.
        st.BindString(31, p.GUID);
    });
}

int CPatientDao::GetFileFolderByGuid(std::string& path, std::string_view guid) {
    std::string key(guid);
    // Adds braces when the first one is missing, so "ABC" looks up "{ABC}". The other lookups by
    // GUID in this class use the text exactly as given.
    if (key.empty() || key.front() != '{')
        key = "{" + key + "}";
    // The path is assigned only when a row matches, and the result below tests its final content,
    // so pass it in empty.
    const int ok = ReadRows(
        "SELECT FilePath FROM PatientBasicInfo WHERE GUID=@GUID;",
        [&](SQLiteStatement& st) { st.BindString(1, key); },
        [&](SQLiteStatement& st) { path = st.GetColumnString(0); });
    return ok && !path.empty() ? 1 : 0;
}

int CPatientDao::UpdateStatus(std::string_view guid, int kind, int value) {
    // The position is the meaning of kind: 0 analysis, 1 report, 2 EDF, 3 video. Column names
    // cannot be bound as parameters, so they are picked from this fixed list.
    static constexpr const char* kSetTexts[] = {" SET AnalysisStatus = ?1", " SET ReportStatus = ?1",
                                                " SET EDF = ?1", " SET VideoExist = ?1"};
    std::string sql = std::string("UPDATE ") + GetTableName();
    // An unknown kind leaves the statement without SET; SQLite refuses it and
    // the failure is logged like any other.
    if (kind >= 0 && kind < 4)
        sql += kSetTexts[kind];
    sql += " WHERE GUID = ?2";
    return ExecBound(sql, [&](SQLiteStatement& st) {
        // The status columns hold the decimal text of the number.
        st.BindString(1, std::to_string(value));
        st.BindString(2, std::string(guid));
    });
}

int CPatientDao::DeletePatient(std::string_view guid) {
    // A DELETE that matches no row is not an error in SQLite, so this check is what makes an
    // unknown GUID return 0.
    if (!IsDataExistByGUID(guid))
        return 0;
    return ExecBound("DELETE FROM PatientBasicInfo WHERE GUID = ?1",
                     [&](SQLiteStatement& st) { st.BindString(1, std::string(guid)); });
}

// The count query yields one row even when nothing matches. A result of 0 means either no such
// patient or a failed read, and DeletePatient treats both alike.
int CPatientDao::IsDataExistByGUID(std::string_view guid) {
    int count = 0;
    const int ok = ReadRows(
        "SELECT count(*) FROM PatientBasicInfo WHERE GUID = ?1",
        [&](SQLiteStatement& st) { st.BindString(1, std::string(guid)); },
        [&](SQLiteStatement& st) { count = st.GetColumnInt(0); });
    return ok && count > 0 ? 1 : 0;
}

} // namespace QEL::VY7::DAL
