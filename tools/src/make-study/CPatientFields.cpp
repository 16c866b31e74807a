/*
 * Turns FIELD=VALUE texts into columns of a patient row. A single setter both checks and stores:
 * IsValid runs it on a scratch row, Apply on the row read from the database, so the two agree on
 * what a column takes.
 */
#include "tools/src/make-study/CPatientFields.h"

#include "studystore/CPatientDao.h"
#include "studystore/entity/Patient.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace QEL::Tools::MakeStudy {

using namespace QEL::VY7;

namespace {

// Clearing errno first makes an overflow such as 1e999 visible, and the finite test refuses "inf"
// and "nan", which strtod accepts. `value` stays as it was on failure.
bool ToFloat(const std::string& text, float& value) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v))
        return false;
    value = static_cast<float>(v);
    return true;
}

// Both limits are included. `value` is assigned even when the text is refused, so it counts only
// after true.
bool ToWhole(const std::string& text, long minimum, long maximum, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && errno == 0 && value >= minimum && value <= maximum;
}

// Sets one column; false when the value does not fit it.
bool Set(Entity::Patient& p, const std::string& field, const std::string& value) {
    long whole = 0;
    if (field == "Name")
        p.Name = value;
    else if (field == "PatientID")
        p.PatientID = value;
    else if (field == "MedicalRecordNumber")
        p.MedicalRecordNumber = value;
    else if (field == "Gender") {
        if (!ToWhole(value, 0, 255, whole))
            return false;
        p.Gender = static_cast<std::uint8_t>(whole);
    } else if (field == "Age") {
        if (!ToWhole(value, 0, 200, whole))
            return false;
        p.Age = static_cast<std::int32_t>(whole);
    } else if (field == "Birth") {
        // The length is tested besides the validity, so a bare date like 2001-02-03, 10 characters
        // long, is refused.
        p.Birth = Entity::StudyDateTime::FromText(value);
        return value.size() == 19 && p.Birth.IsValid();
    } else {
        // An unknown field name leaves the pointer null and so fails the same way as a malformed
        // number.
        float* column = field == "Height"       ? &p.Height
                        : field == "Weight"     ? &p.Weight
                        : field == "BMI"        ? &p.BMI
                        : field == "NeckCircum" ? &p.NeckCircum
                        : field == "WaistLine"  ? &p.WaistLine
                        : field == "HsSBP"      ? &p.HsSBP
                        : field == "HsDBP"      ? &p.HsDBP
                        : field == "WakeupSBP"  ? &p.WakeupSBP
                        : field == "WakeupDBP"  ? &p.WakeupDBP
                                                : nullptr;
        return column && ToFloat(value, *column);
    }
    return true;
}

} // namespace

int CPatientFields::IsValid(const std::string& field, const std::string& value) {
    Entity::Patient scratch;
    return Set(scratch, field, value) ? 1 : 0;
}

int CPatientFields::Apply(const std::filesystem::path& personalDb, const Fields& fields, std::string& error) {
    if (fields.empty())
        return 1;
    DAL::CPatientDao dao(personalDb);
    std::vector<Entity::Patient> patients;
    // The fields carry no key that would pick a patient, so exactly one row must exist.
    if (!dao.GetAllPatient(patients) || patients.size() != 1) {
        error = "cannot read the patient row of " + personalDb.string();
        return 0;
    }
    Entity::Patient& patient = patients.front();
    for (const auto& [field, value] : fields) {
        // A refused value returns before the update, so the stored row stays unchanged. Fields
        // apply in order: of two values for one field the later wins.
        if (!Set(patient, field, value)) {
            error = "--patient " + field + " takes no value \"" + value + "\"";
            return 0;
        }
    }
    if (!dao.UpdatePatient(patient)) {
        error = "cannot update the patient row of " + personalDb.string();
        return 0;
    }
    return 1;
}

} // namespace QEL::Tools::MakeStudy
