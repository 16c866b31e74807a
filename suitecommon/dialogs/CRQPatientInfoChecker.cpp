/*
 * Moves a typed form into a patient record one field at a time, storing each value once its rule
 * has passed. The first failure returns at once with the language keys the dialog needs for its
 * balloon, and the fields before it are already written by then. A caller should therefore use the
 * record only when the result reports no failure. Texts are measured in ANSI bytes, numbers go
 * through the shared rules, and the times are combined last because no rule can fail on them.
 */
#include "suitecommon/dialogs/CRQPatientInfoChecker.h"

#include "foundation/uitoolkit/CEncoding.h"
#include "suitecommon/dialogs/CPatientInfoRules.h"

namespace QEL::VY7::Common {

using Rules = CPatientInfoRules;

namespace {

// Every field that Check can fail on needs a row here, or its balloon would have empty keys. The
// dialog takes its row labels from the same table.
constexpr CRQPatientInfoChecker::FieldKeys kKeys[] = {
    {PatientField::SD, "common_patient_info_num", "common_patient_info_num_tip"},
    {PatientField::Name, "common_patient_info_name", "common_patient_info_name_tip2"},
    {PatientField::Age, "common_patient_info_age", "common_patient_info_age_tip"},
    {PatientField::Height, "common_patient_info_height", "common_patient_info_height_tip"},
    {PatientField::Weight, "common_patient_info_weight", "common_patient_info_weight_tip"},
    {PatientField::WakeupDBP, "common_patient_info_dbp", "common_patient_info_dbp_tip"},
    {PatientField::WakeupSBP, "common_patient_info_sbp", "common_patient_info_sbp_tip"},
    {PatientField::PostCode, "common_patient_info_post_code", "common_patient_info_post_code_tip"},
    {PatientField::Phone, "common_patient_info_phone", "common_patient_info_phone_tip"},
    {PatientField::Address, "common_patient_info_address", "common_patient_info_address_tip"},
    {PatientField::WatchKeeper, "common_patient_info_watchkeeper", "common_patient_info_watchkeeper_tip2"},
    {PatientField::Remark, "common_patient_info_remark", "common_patient_info_remark_tip2"},
};

FieldFailure Fail(PatientField field) {
    const CRQPatientInfoChecker::FieldKeys keys = CRQPatientInfoChecker::GetKeys(field);
    return {field, keys.labelKey, keys.tipKey};
}

// Both limits are inclusive. A low of 1 makes a field required, and a low of 0 accepts empty text.
// Text the code page cannot represent fails whatever the limits are.
bool FitsBytes(const std::string& text, std::size_t low, std::size_t high) {
    std::size_t bytes = 0;
    return CRQPatientInfoChecker::AnsiByteLength(text, bytes) && bytes >= low && bytes <= high;
}

int SecondOfDay(const Entity::StudyDateTime& time) {
    return time.Hour * 3600 + time.Minute * 60 + time.Second;
}

} // namespace

CRQPatientInfoChecker::FieldKeys CRQPatientInfoChecker::GetKeys(PatientField field) {
    for (const FieldKeys& keys : kKeys) {
        if (keys.field == field)
            return keys;
    }
    return {PatientField::None, "", ""};
}

int CRQPatientInfoChecker::AnsiByteLength(const std::string& text, std::size_t& bytes) {
    // Empty text is settled first because an empty conversion result further down means failure.
    if (text.empty()) {
        bytes = 0;
        return 1;
    }
    const Util::CEncoding encoding;
    const std::string ansi = encoding.WideCharToMultiByte(text);
    // A character the code page lacks comes back as '?': the round trip shows it.
    if (ansi.empty() || encoding.MultiByteToWideChar(ansi) != text)
        return 0;
    bytes = ansi.size();
    return 1;
}

std::uint32_t CRQPatientInfoChecker::RecordingDuration(const Entity::StudyDateTime& start,
                                                       const Entity::StudyDateTime& end) {
    const int from = SecondOfDay(start);
    int to = SecondOfDay(end);
    // From 22:00:00 (79200) to 06:30:00 (23400 + 86400 = 109800) gives 30600 seconds, or 8.5
    // hours. Equal times give a full day of 86400, so valid times of day do not give 0.
    if (to <= from)
        to += static_cast<int>(kSecondsPerDay);
    return static_cast<std::uint32_t>(to - from);
}

FieldFailure CRQPatientInfoChecker::Check(const RQPatientForm& form, Entity::Patient& patient) const {
    patient.Index = 0;

    const std::string number = Rules::Trim(form.number);
    if (!FitsBytes(number, 1, kNumberBytes))
        return Fail(PatientField::SD);
    patient.SD = number;

    const std::string name = Rules::Trim(form.name);
    if (!FitsBytes(name, 1, kNameBytes))
        return Fail(PatientField::Name);
    patient.Name = name;

    // The record's age can be passed directly because CheckAge leaves it alone on failure and sets
    // -1 for an empty box.
    if (!Rules::CheckAge(Rules::Trim(form.age), patient.Age))
        return Fail(PatientField::Age);
    // FillControl reads this back the same way: 1 selects male, any other value female.
    patient.Gender = form.male ? 1 : 2;

    using Pattern = CPatientInfoRules::Pattern;
    // The rows refer straight to the form's texts and the record's fields, so a passing measure is
    // stored by the check itself. Row order decides which failure is reported first.
    const struct {
        PatientField field;
        const std::string& text;
        double low;
        double high;
        float& target;
    } measures[] = {
        {PatientField::Height, form.height, 30.0, 300.0, patient.Height},
        {PatientField::Weight, form.weight, 1.0, 500.0, patient.Weight},
        {PatientField::WakeupDBP, form.dbp, 0.0, 999.9, patient.WakeupDBP},
        {PatientField::WakeupSBP, form.sbp, 0.0, 999.9, patient.WakeupSBP},
    };
    for (const auto& measure : measures) {
        // The pattern, not the low limit of 0.0, is what refuses a typed 0 for the two pressures.
        if (!Rules::CheckMeasure(Rules::Trim(measure.text), Pattern::RecorderBlock, measure.low, measure.high,
                                 measure.target))
            return Fail(measure.field);
    }

    // These texts are optional, as the loop passes a low limit of 0. The rows hold the texts by
    // value because the same trimmed text is first measured and then stored.
    const struct {
        PatientField field;
        std::string text;
        std::size_t limit;
        std::string& target;
    } texts[] = {
        {PatientField::PostCode, Rules::Trim(form.postCode), kPostCodeBytes, patient.Diagnosis},
        {PatientField::Phone, Rules::Trim(form.phone), kPhoneBytes, patient.Phone},
        {PatientField::Address, Rules::Trim(form.address), kAddressBytes, patient.Address},
        {PatientField::WatchKeeper, Rules::Trim(form.watchKeeper), kWatchKeeperBytes, patient.WatchKeeper},
        {PatientField::Remark, form.remark, kRemarkBytes, patient.Remark},
    };
    for (const auto& text : texts) {
        if (!FitsBytes(text.text, 0, text.limit))
            return Fail(text.field);
        text.target = text.text;
    }

    // The date comes from the date box and the time of day from the start box. The end time has no
    // date of its own and counts only towards the duration.
    patient.StartTime =
        Entity::StudyDateTime::FromParts(form.recordDate.Year, form.recordDate.Month, form.recordDate.Day,
                                         form.startTime.Hour, form.startTime.Minute, form.startTime.Second);
    patient.Duration = RecordingDuration(form.startTime, form.endTime);
    // An empty failure means success, which the dialog tests with Failed().
    return {};
}

} // namespace QEL::VY7::Common
