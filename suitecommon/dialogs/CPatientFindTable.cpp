/*
 * Defines the columns of the patient list and turns one patient into the matching row of texts. It
 * needs no widget: GetCells gets its translations through the function passed in. GetColumns and
 * GetCells are tied only by position, 23 entries in each, so a column added, moved or removed in
 * one must be changed in the other.
 */
#include "suitecommon/dialogs/CPatientFindTable.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace QEL::VY7::Common {

const std::vector<CPatientFindTable::Column>& CPatientFindTable::GetColumns() {
    static const std::vector<Column> columns = {
        {"common_patient_info_name", 100},
        {"common_patient_info_gender", 80},
        {"common_patient_info_adult_or_children", 100},
        {"common_patient_info_birthday", 100},
        {"common_patient_info_age", 80},
        {"common_patient_info_id", 150},
        {"common_patient_info_sin", 150},
        {"common_patient_info_sn", 150},
        {"common_patient_info_mrn", 150},
        {"common_patient_info_phone", 150},
        {"common_patient_info_address", 200},
        {"common_patient_info_height", 100},
        {"common_patient_info_weight", 100},
        {"common_patient_info_bmi", 100},
        {"common_patient_info_waistline", 100},
        {"common_patient_info_neck", 100},
        {"common_patient_info_pre_dbp", 100},
        {"common_patient_info_pre_sbp", 100},
        {"common_patient_info_wakeup_dbp", 100},
        {"common_patient_info_wakeup_sbp", 100},
        {"common_patient_info_watchkeeper", 100},
        {"common_patient_info_remark", 200},
        {"common_patient_info_guid", 240},
    };
    return columns;
}

std::string CPatientFindTable::FormatValue(float value, int decimals) {
    // Written as a negated test so that NaN, for which every comparison is false, also gives "-",
    // like zero and negative values.
    if (!(value > 0.0f))
        return "-";
    char text[64];
    // Unlike printf, to_chars ignores the locale and writes a point everywhere: 23.5 with three
    // decimals gives "23.500". The largest float has 39 digits before the point, so 64 characters
    // are enough for the one or three decimals used here.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                      std::chars_format::fixed, decimals);
    // to_chars writes no closing zero, so the string is cut at result.ptr.
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("-");
}

std::vector<std::string> CPatientFindTable::GetCells(const Entity::Patient& p, const TextOf& text) {
    char birth[32] = "";
    // An invalid date leaves the cell empty, whereas a missing age or measurement shows "-".
    if (p.Birth.IsValid())
        std::snprintf(birth, sizeof birth, "%04d-%02d-%02d", p.Birth.Year, p.Birth.Month, p.Birth.Day);
    return {
        p.Name,
        text(p.Gender == 1 ? "common_patient_info_male" : "common_patient_info_female"),
        text(p.AdultMarker != 0 ? "common_patient_info_adult" : "common_patient_info_children"),
        birth,
        p.Age > 0 ? std::to_string(p.Age) : std::string("-"),
        p.PatientID,
        p.NHS,
        p.SD,
        p.MedicalRecordNumber,
        p.Phone,
        p.Address,
        FormatValue(p.Height, 1),
        FormatValue(p.Weight, 1),
        FormatValue(p.BMI, 3),
        FormatValue(p.WaistLine, 1),
        FormatValue(p.NeckCircum, 1),
        FormatValue(p.HsDBP, 1),
        FormatValue(p.HsSBP, 1),
        FormatValue(p.WakeupDBP, 1),
        FormatValue(p.WakeupSBP, 1),
        p.WatchKeeper,
        p.Remark,
        p.GUID,
    };
}

} // namespace QEL::VY7::Common
