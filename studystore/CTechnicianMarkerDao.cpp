/*
 * Maintains the catalogue of markers a technician can set during a recording. CreateTable fills it
 * with the built-in rows, and the Property column splits these into groups from which the list
 * methods select. The list methods share ReadMarkers, and the two maximum queries share ReadMax. A
 * marker type is addressed by its type number and subtype number together; the table itself does
 * not enforce that this pair is unique, so a caller of AddOneMarker has to pick unused numbers,
 * for which the maximum queries give the starting point.
 */
#include "studystore/CTechnicianMarkerDao.h"

#include "studystore/internal/CEventCatalogueRow.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <array>
#include <string>
#include <string_view>

namespace QEL::VY7::DAL {

using Entity::TechnMarker;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "TechnicianMarkerTable";

// Without IF NOT EXISTS the statement fails on an existing table, so markers that were edited or
// added later are not mixed with a second set of defaults.
constexpr std::string_view kCreateSql =
    "CREATE TABLE 'TechnicianMarkerTable' ('EventType_Type' TEXT DEFAULT (null),'EventType_Number' INTEGER "
    "DEFAULT (null),'EventType_Subtype' TEXT DEFAULT (null),\t\t\t\t\t'EventType_SubtypeNumber' INTEGER "
    "DEFAULT (null),'EventType_SubtypeLabelIni' TEXT DEFAULT (null),'EventType_SubtypeLabel' TEXT DEFAULT "
    "(null),\t\t\t\t\t'MessageID' INTEGER DEFAULT (null),'MarkerType' INTEGER DEFAULT "
    "(null),'EventType_SubtypeColor' INTEGER DEFAULT (null),'Property' INTEGER DEFAULT (null));";

// Has the same ten columns in the same order as kColumns; a new column belongs in both, in
// kCreateSql and in each default row.
constexpr std::string_view kInsertHead =
    "INSERT INTO TechnicianMarkerTable (EventType_Type, EventType_Number, EventType_Subtype, "
    "EventType_SubtypeNumber, EventType_SubtypeLabelIni, EventType_SubtypeLabel, MessageID, MarkerType, "
    "EventType_SubtypeColor, Property)";

// Serves as the insert list of AddOneMarker and the select list of ReadMarkers. The leading space
// is needed because ReadMarkers puts the text directly behind SELECT.
constexpr const char* kColumns =
    " EventType_Type, EventType_Number, EventType_Subtype, EventType_SubtypeNumber, "
    "EventType_SubtypeLabelIni, "
    "EventType_SubtypeLabel, MessageID, MarkerType, EventType_SubtypeColor, Property";

// The last value of a row is its Property: 1 for the calibration steps and 'Unknow', 2 for the
// wave calibration pair, 3 for the impedance pair, 4 for the remaining events including the five
// user-defined ones. That gives 18 + 2 + 2 + 21 = 43 rows. The array size must be kept in step by
// hand: a surplus row does not compile, but a missing one leaves an empty clause at the end. The
// label column starts empty, while the column before it holds a text key.
constexpr std::array<std::string_view, 43> kDefaultRows = {
    "VALUES ('TechnicianMarkerEvent', 9, 'EndOfBiologicalCalibration', 1, 'BIO_CALIBRATION_END', '', 2625, "
    "0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'OpenYourEyesForAtLeast30Seconds', 2, 'BIO_CALIBRATION_EYES_OPEN', "
    "'', 2626, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'CloseYourEyesForAtLeast30Seconds', 3, "
    "'BIO_CALIBRATION_EYES_CLOSED', '', 2627, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'LookUpAndLookDownWithYourEyes', 4, "
    "'BIO_CALIBRATION_VERTICAL_EYE_MOVEMENT', '', 2628, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'LookLeftAndLookRightWithYourEyes', 5, "
    "'BIO_CALIBRATION_HORIZONTAL_EYE_MOVEMENT', '', 2629, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'BlinkYourEyesFor10Times', 6, "
    "'BIO_CALIBRATION_BLINK_FOR_TEN_TIMES', '', 2630, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Grind your teeth, yawn or swallow', 7, 'BIO_CALIBRATION_BRUXISM', "
    "'', 2631, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Take a big breath and then let it out', 8, "
    "'BIO_CALIBRATION_DEEP_BREATHS_IN_AND_OUT', '', 2632, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Hold your breath for 10 seconds', 9, "
    "'BIO_CALIBRATION_HOLD_BREATH_FOR_TEN_SECONDS', '', 2633, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'BreatheThroughYourNoseOnly', 10, "
    "'BIO_CALIBRATION_BREATH_ONLY_NOSE', '', 2634, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'BreatheThroughYourMouthOnly', 11, "
    "'BIO_CALIBRATION_BREATH_ONLY_MOUTH', '', 2635, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'PointAndFlexYourLeftFoot', 12, "
    "'BIO_CALIBRATION_LEFT_FOOT_MOVEMENT', '', 2636, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'PointAndFlexYourRightFoot', 13, "
    "'BIO_CALIBRATION_RIGHT_FOOT_MOVEMENT', '', 2637, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'MakeASnoringSoundAndCountToThree', 14, 'BIO_CALIBRATION_SNORE', "
    "'', 2638, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'HoldYourBreathAndPushYourStomachInAndOut', 15, "
    "'BIO_CALIBRATION_HOLDBREATH_AND_STOMACHINANDOUT', '', 2639, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'TouchTheAbdomen', 16, 'BIO_CALIBRATION_TOUCH_THE_ABDOMEN', '', "
    "2640, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Cough', 17, 'BIO_CALIBRATION_COUGH', '', 2641, 0, 500, 1)",
    "VALUES ('TechnicianMarkerEvent', 9, 'WaveCalibrationStart', 104, "
    "'STR_WAVE_CALIBRATION_EVENT_SUBTYPE_START', '', 2728, 0, 500, 2)",
    "VALUES ('TechnicianMarkerEvent', 9, 'WaveCalibrationEnd', 105, "
    "'STR_WAVE_CALIBRATION_EVENT_SUBTYPE_END', '', 2729, 0, 500, 2)",
    "VALUES ('TechnicianMarkerEvent', 9, 'ImpedanceStart', 103, 'STR_IMPEDANCE_EVENT_SUBTYPE_START', '', "
    "2727, 0, 500, 3)",
    "VALUES ('TechnicianMarkerEvent', 9, 'ImpedanceEnd', 106, 'STR_IMPEDANCE_EVENT_SUBTYPE_END', '', 2730, "
    "0, 500, 3)",
    "VALUES ('TechnicianMarkerEvent', 9, 'LightOn', 101, 'TECHNICIAN_MARKER_SUBTYPE_LightOn', '', 2826, 0, "
    "500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'LightOff', 102, 'TECHNICIAN_MARKER_SUBTYPE_LightOff', '', 2827, 0, "
    "500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'AHIBegin', 107, 'TECHNICIAN_MARKER_SUBTYPE_AHIBegin', '', 2828, 0, "
    "500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'AHIEnd', 108, 'TECHNICIAN_MARKER_SUBTYPE_AHIEnd', '', 2829, 0, "
    "500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'IntoBaseroom', 109, 'TECHNICIAN_MARKER_SUBTYPE_IntoBaseroom', '', "
    "2830, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'OutBaseroom', 110, 'TECHNICIAN_MARKER_SUBTYPE_OutBaseroom', '', "
    "2831, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'TechnicianComeIn', 111, "
    "'TECHNICIAN_MARKER_SUBTYPE_TechnicianComeIn', '', 2832, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'TechnicianGoOut', 112, "
    "'TECHNICIAN_MARKER_SUBTYPE_TechnicianGoOut', '', 2833, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Prostrate', 113, 'TECHNICIAN_MARKER_SUBTYPE_Prostrate', '', 2834, "
    "0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Supine', 114, 'TECHNICIAN_MARKER_SUBTYPE_Supine', '', 2835, 0, "
    "500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Left', 115, 'TECHNICIAN_MARKER_SUBTYPE_Left', '', 2836, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Right', 116, 'TECHNICIAN_MARKER_SUBTYPE_Right', '', 2837, 0, 500, "
    "4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Sit', 117, 'TECHNICIAN_MARKER_SUBTYPE_Sit', '', 2838, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'LeaveFromBed', 118, 'TECHNICIAN_MARKER_SUBTYPE_LeaveFromBed', '', "
    "2839, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'StartEating', 119, 'TECHNICIAN_MARKER_SUBTYPE_StartEating', '', "
    "2840, 0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'EndEating', 120, 'TECHNICIAN_MARKER_SUBTYPE_EndEating', '', 2841, "
    "0, 500, 4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Userdefined1', 151, 'PublicText_Userdefined1', '', 2875, 1, 500, "
    "4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Userdefined2', 152, 'PublicText_Userdefined2', '', 2876, 1, 500, "
    "4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Userdefined3', 153, 'PublicText_Userdefined3', '', 2877, 1, 500, "
    "4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Userdefined4', 154, 'PublicText_Userdefined4', '', 2878, 1, 500, "
    "4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Userdefined5', 155, 'PublicText_Userdefined5', '', 2879, 1, 500, "
    "4)",
    "VALUES ('TechnicianMarkerEvent', 9, 'Unknow', 100, 'BIO_CALIBRATION_UNKNOW', '', 2724, 1, 500, 1)",
};

// ReadShared takes care of the columns this table has in common with other event catalogues;
// Property is added here. It is fetched by name, so the select list has to contain it.
TechnMarker ReadRow(SQLiteStatement& st) {
    TechnMarker row;
    CEventCatalogueRow::ReadShared(st, row);
    row.Property = st.GetColumnInt("Property");
    return row;
}

} // namespace

CTechnicianMarkerDao::CTechnicianMarkerDao(const std::filesystem::path& path)
    : CBaseDao("TechnicianMarkerDao", path) {}

int CTechnicianMarkerDao::CreateTable() {
    // The table and its 43 rows are passed on together, so that a catalogue without its defaults
    // is not left behind.
    return CreateTableWithRows(kCreateSql, kInsertHead, kDefaultRows);
}

const char* CTechnicianMarkerDao::GetTableName() const {
    return kTableName;
}

int CTechnicianMarkerDao::AddOneMarker(const TechnMarker& marker) {
    // The ten question marks are numbered from left to right and match kColumns: EventType_Type is
    // 1 and Property is 10. The row is added without looking for an equal one. Its Property
    // decides where it shows up later: with 4 it appears in GetAllTechinicianMarker, with 1 in
    // GetAllCalibration.
    return ExecBound(std::string("INSERT INTO TechnicianMarkerTable (") + kColumns +
                         ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                     [&](SQLiteStatement& st) {
                         st.BindString(1, marker.EventType_Type);
                         st.BindInt(2, marker.EventType_Number);
                         st.BindString(3, marker.EventType_Subtype);
                         st.BindInt(4, marker.EventType_SubtypeNumber);
                         st.BindString(5, marker.EventType_SubtypeLabelIni);
                         st.BindString(6, marker.EventType_SubtypeLabel);
                         st.BindInt(7, marker.MessageID);
                         st.BindInt(8, marker.MarkerType);
                         st.BindInt(9, marker.EventType_SubtypeColor);
                         st.BindInt(10, marker.Property);
                     });
}

int CTechnicianMarkerDao::ReadMarkers(const std::string& condition, std::vector<TechnMarker>& out,
                                      std::source_location where) {
    // `condition` is appended right behind the table name, so it must bring its own leading space
    // or be a bare semicolon. It becomes part of the SQL text unescaped; the callers here pass
    // fixed literals.
    return ReadRows(
        std::string("SELECT") + kColumns + " FROM TechnicianMarkerTable" + condition, {},
        [&](SQLiteStatement& st) { out.push_back(ReadRow(st)); }, where);
}

int CTechnicianMarkerDao::GetAllTechinicianMarker(std::vector<TechnMarker>& out) {
    // Sorting by MarkerType puts the built-in events (0) before the user-defined ones (1). Rows
    // with the same MarkerType have no guaranteed order among themselves. With the default rows
    // this yields 21 markers.
    return ReadMarkers(" WHERE Property = 4 ORDER BY MarkerType ASC;", out, std::source_location::current());
}

int CTechnicianMarkerDao::GetAllCalibration(std::vector<TechnMarker>& out) {
    // Subtype 1, 'EndOfBiologicalCalibration', closes the calibration and is left out of the list
    // of steps. 'Unknow' (subtype 100) also has Property 1 and stays in, so the default rows yield
    // 17 entries.
    return ReadMarkers(" WHERE Property = 1 AND EventType_SubtypeNumber <> 1 ;", out,
                       std::source_location::current());
}

int CTechnicianMarkerDao::GetAllMarker(std::vector<TechnMarker>& out) {
    // The semicolon alone means no filter: the rows of all Property groups are returned, in no
    // promised order.
    return ReadMarkers(";", out, std::source_location::current());
}

int CTechnicianMarkerDao::UpdateMarkerInfo(const std::vector<TechnMarker>& markers) {
    // Label and colour are the two columns that change; the text key, MessageID, MarkerType and
    // Property of a record are ignored. A record whose pair of numbers matches no row changes
    // nothing, and one that matches several rows changes them all.
    const std::string sql = std::string("UPDATE ") + GetTableName() +
                            " SET EventType_SubtypeLabel=@EventType_SubtypeLabel, "
                            "EventType_SubtypeColor=@EventType_SubtypeColor \t\t\tWHERE "
                            "EventType_Number=@EventType_Number AND EventType_SubtypeNumber = "
                            "@EventType_SubtypeNumber;";
    return RunBatch(sql, markers.size(), [&](SQLiteStatement& st, std::size_t i) {
        // The indexes follow the first appearance of the names in the SQL: label 1, colour 2, then
        // the two key numbers 3 and 4.
        st.BindString(1, markers[i].EventType_SubtypeLabel);
        st.BindInt(2, markers[i].EventType_SubtypeColor);
        st.BindInt(3, markers[i].EventType_Number);
        st.BindInt(4, markers[i].EventType_SubtypeNumber);
        return true;
    });
}

int CTechnicianMarkerDao::DeleteMarker(int typeNumber, int subtypeNumber, int markerType) {
    // All three numbers must match. For the default row 'Userdefined1' that is 9, 151 and 1; with
    // markerType 0 the same pair would delete nothing.
    return ExecBound("DELETE FROM TechnicianMarkerTable WHERE EventType_Number = ?1 AND "
                     "EventType_SubtypeNumber = ?2 AND MarkerType = ?3",
                     [&](SQLiteStatement& st) {
                         st.BindInt(1, typeNumber);
                         st.BindInt(2, subtypeNumber);
                         st.BindInt(3, markerType);
                     });
}

// MAX without GROUP BY returns exactly one row even for an empty table. Its value is then NULL,
// which reads as 0, so an empty catalogue gives 0 rather than an untouched `id`. The column name
// is pasted into the SQL text and should stay a literal.
int CTechnicianMarkerDao::ReadMax(const char* column, int& id, std::source_location where) {
    int value = 0;
    const int result = ReadRows(
        std::string("SELECT MAX(") + column + ") FROM " + GetTableName(), {},
        [&](SQLiteStatement& st) { value = st.GetColumnInt(0); }, where);
    // A failed query leaves the caller's value alone.
    if (result)
        id = value;
    return result;
}

int CTechnicianMarkerDao::GetMaxMsgID(int& id) {
    // Yields the highest number in use, not the next free one: 2879 with the default rows, from
    // 'Userdefined5'.
    return ReadMax("MessageID", id, std::source_location::current());
}

int CTechnicianMarkerDao::GetMaxSubtypeID(int& id) {
    // The maximum spans the whole table and not one Property group; the default rows give 155.
    return ReadMax("EventType_SubtypeNumber", id, std::source_location::current());
}

int CTechnicianMarkerDao::GetMarkerType(int subtypeNumber, int& markerType) {
    // The search uses the subtype number alone, without EventType_Number. When no row matches,
    // `markerType` keeps the caller's value, so set it beforehand to be able to tell; with several
    // matches the last row read wins.
    return ReadRows(
        "SELECT MarkerType FROM TechnicianMarkerTable WHERE EventType_SubtypeNumber=?1",
        [subtypeNumber](SQLiteStatement& st) { st.BindInt(1, subtypeNumber); },
        [&](SQLiteStatement& st) { markerType = st.GetColumnInt(0); });
}

} // namespace QEL::VY7::DAL
