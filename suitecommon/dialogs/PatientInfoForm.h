#pragma once
// What the patient dialogs hand their checks: the fields as typed, and the
// field a check failed on with the two language keys of its balloon.

#include "studystore/entity/StudyDateTime.h"

#include <string>

namespace QEL::VY7::Common {

// The input fields of the patient dialogs (the free-space rule fails on the
// data folder's box).
enum class PatientField {
    None,
    Name,
    Age,
    PatientID,
    NHS,
    SD, // the RQ dialog's patient number
    MedicalRecordNumber,
    Phone,
    Address,
    Height,
    Weight,
    BMI, // hover help only: the box is computed
    WaistLine,
    NeckCircum,
    HsDBP,
    HsSBP,
    WakeupDBP,
    WakeupSBP,
    DataDir,
    Protocol,
    WatchKeeper,
    Remark,
    PostCode,
};

// The result of a check: the field to show the balloon at (None when every
// rule passed) and the label and tip keys of its text.
struct FieldFailure {
    PatientField field = PatientField::None;
    std::string labelKey;
    std::string tipKey;

    bool Failed() const { return field != PatientField::None; }
};

// The patient entry dialog's fields as typed.
struct PatientInfoForm {
    std::string name;
    bool male = true;
    bool adult = true;
    Entity::StudyDateTime birth;
    std::string age;
    std::string patientID;
    std::string nhs;
    std::string sd;
    std::string medicalRecordNumber;
    std::string phone;
    std::string address;
    std::string height;
    std::string weight;
    std::string waistLine;
    std::string neckCircum;
    std::string hsDBP;
    std::string hsSBP;
    std::string wakeupDBP;
    std::string wakeupSBP;
    std::string dataDir;
    std::string protocol;
    std::string watchKeeper;
    std::string remark;
};

// The RQ patient dialog's fields as typed; the three date-time controls give
// the recording's date and its start and end times of day.
struct RQPatientForm {
    std::string number;
    std::string name;
    std::string age;
    bool male = true;
    std::string height;
    std::string weight;
    std::string sbp;
    std::string dbp;
    std::string postCode;
    std::string address;
    std::string phone;
    std::string watchKeeper;
    std::string remark;
    Entity::StudyDateTime recordDate;
    Entity::StudyDateTime startTime;
    Entity::StudyDateTime endTime;
};

} // namespace QEL::VY7::Common
