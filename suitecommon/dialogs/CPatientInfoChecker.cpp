/*
 * Turns the texts of the patient entry form into a patient record, a new record GUID and an
 * accepted data folder. Check runs the rules one after another and returns at the first failure,
 * which carries the field and two language keys, so the dialog can point at the box and explain
 * the rule. Each value is written as soon as its own rule passes. The static key table supplies
 * those keys as well as the labels and hover help, while the free-space reader serves both the
 * rule and the text shown beside the folder.
 */
#include "suitecommon/dialogs/CPatientInfoChecker.h"

#include "foundation/uitoolkit/CGUIDGenerator.h"
#include "foundation/utility/CPathHelper.h"
#include "suitecommon/dialogs/CPatientInfoRules.h"

namespace QEL::VY7::Common {

using Rules = CPatientInfoRules;

namespace {

// The order matters to GetTipFields, which stops at DataDir, so a row added after DataDir gets no
// hover help. Check does not follow this order: it tests the remark last, after the data folder.
constexpr CPatientInfoChecker::FieldKeys kKeys[] = {
    {PatientField::Name, "common_patient_info_name", "common_patient_info_name_tip"},
    {PatientField::Age, "common_patient_info_age", "common_patient_info_age_tip"},
    {PatientField::PatientID, "common_patient_info_id", "common_patient_info_id_tip"},
    {PatientField::NHS, "common_patient_info_sin", "common_patient_info_sin_tip"},
    {PatientField::SD, "common_patient_info_sn", "common_patient_info_sn_tip"},
    {PatientField::MedicalRecordNumber, "common_patient_info_mrn", "common_patient_info_mrn_tip"},
    {PatientField::Phone, "common_patient_info_phone", "common_patient_info_phone_tip"},
    {PatientField::Address, "common_patient_info_address", "common_patient_info_address_tip"},
    {PatientField::Height, "common_patient_info_height", "common_patient_info_height_tip"},
    {PatientField::Weight, "common_patient_info_weight", "common_patient_info_weight_tip"},
    {PatientField::BMI, "common_patient_info_bmi", "common_patient_info_bmi_tip"},
    {PatientField::WaistLine, "common_patient_info_waistline", "common_patient_info_waistline_tip"},
    {PatientField::NeckCircum, "common_patient_info_neck", "common_patient_info_neck_tip"},
    {PatientField::HsDBP, "common_patient_info_pre_dbp", "common_patient_info_pre_dbp_tip"},
    {PatientField::HsSBP, "common_patient_info_pre_sbp", "common_patient_info_pre_sbp_tip"},
    {PatientField::WakeupDBP, "common_patient_info_wakeup_dbp", "common_patient_info_wakeup_dbp_tip"},
    {PatientField::WakeupSBP, "common_patient_info_wakeup_sbp", "common_patient_info_wakeup_sbp_tip"},
    {PatientField::Remark, "common_patient_info_remark", "common_patient_info_remark_tip"},
    {PatientField::DataDir, "common_patient_info_path", "common_patient_info_path_tip"},
};

FieldFailure Fail(PatientField field) {
    const CPatientInfoChecker::FieldKeys keys = CPatientInfoChecker::GetKeys(field);
    return {field, keys.labelKey, keys.tipKey};
}

int DefaultFreeSpace(const std::filesystem::path& folder, std::uint64_t& bytes) {
    return Util::CPathHelper::GetDiskFreeSpaceW(folder, &bytes, nullptr, nullptr);
}

} // namespace

CPatientInfoChecker::CPatientInfoChecker() : m_reader(DefaultFreeSpace) {}

// Calling an empty std::function throws, so an empty reader is replaced by the default one and
// m_reader can be called without a test.
CPatientInfoChecker::CPatientInfoChecker(FreeSpaceReader reader)
    : m_reader(reader ? std::move(reader) : FreeSpaceReader(DefaultFreeSpace)) {}

// The list is built at the first call and then shared, so the reference returned stays valid for
// the rest of the program.
const std::vector<CPatientInfoChecker::FieldKeys>& CPatientInfoChecker::GetTipFields() {
    // The keys up to the remark, the age excepted.
    static const std::vector<FieldKeys> tips = [] {
        std::vector<FieldKeys> out;
        for (const FieldKeys& keys : kKeys) {
            if (keys.field == PatientField::DataDir)
                break;
            if (keys.field != PatientField::Age)
                out.push_back(keys);
        }
        return out;
    }();
    return tips;
}

// A field without a row, such as Protocol or WatchKeeper, gives None with empty keys instead of
// failing. DataDir gives the path texts here; the free-space rule uses kFreeSpaceKeys in their
// place.
CPatientInfoChecker::FieldKeys CPatientInfoChecker::GetKeys(PatientField field) {
    for (const FieldKeys& keys : kKeys) {
        if (keys.field == field)
            return keys;
    }
    return {PatientField::None, "", ""};
}

// Returns 0 for an empty name, a folder that does not exist or a reader that fails, and then
// leaves mb untouched.
int CPatientInfoChecker::ReadFreeSpaceMB(const std::string& folder, std::uint64_t& mb) const {
    const std::filesystem::path path(folder);
    if (folder.empty() || !Util::CPathHelper::IsDirectoryExist(path))
        return 0;
    std::uint64_t bytes = 0;
    if (!m_reader(path, bytes))
        return 0;
    // Whole units of 1,048,576 bytes, rounded down: 1,572,864 bytes give 1, and less than one unit
    // gives 0 while still counting as read. FreeSpaceText therefore shows "0" for a full disk but
    // nothing for an unreadable one.
    mb = bytes >> 20;
    return 1;
}

std::string CPatientInfoChecker::FreeSpaceText(const std::string& folder) const {
    std::uint64_t mb = 0;
    return ReadFreeSpaceMB(folder, mb) ? std::to_string(mb) : std::string();
}

FieldFailure CPatientInfoChecker::Check(const PatientInfoForm& form, Entity::Patient& patient,
                                        std::string& guid, std::string& dataDir) const {
    // Set before the first rule, so Index is 0 after a failed check too.
    patient.Index = 0;

    const std::string name = Rules::Trim(form.name);
    if (name.empty() || Rules::CharCount(name) > kNameLength)
        return Fail(PatientField::Name);
    patient.Name = name;
    patient.Gender = form.male ? 1 : 2;
    patient.AdultMarker = form.adult ? 1 : 0;
    patient.Birth = form.birth;

    if (!Rules::CheckAge(Rules::Trim(form.age), patient.Age))
        return Fail(PatientField::Age);

    // The rows hold references into the form and the record, so the loop below writes straight
    // into the patient. Their order decides which of several bad fields is reported.
    const struct {
        PatientField field;
        const std::string& text;
        std::size_t limit;
        std::string& target;
    } texts[] = {
        {PatientField::PatientID, form.patientID, kNumberLength, patient.PatientID},
        {PatientField::NHS, form.nhs, kNumberLength, patient.NHS},
        {PatientField::SD, form.sd, kSerialLength, patient.SD},
        {PatientField::MedicalRecordNumber, form.medicalRecordNumber, kSerialLength,
         patient.MedicalRecordNumber},
        {PatientField::Phone, form.phone, kNumberLength, patient.Phone},
        {PatientField::Address, form.address, kAddressLength, patient.Address},
    };
    // Only an upper limit is tested: an empty text passes and overwrites what the record held. A
    // text that is too long leaves its target unchanged.
    for (const auto& text : texts) {
        const std::string trimmed = Rules::Trim(text.text);
        if (Rules::CharCount(trimmed) > text.limit)
            return Fail(text.field);
        text.target = trimmed;
    }

    if (!Rules::CheckHeight(Rules::Trim(form.height), patient.Height))
        return Fail(PatientField::Height);
    if (!Rules::CheckWeight(Rules::Trim(form.weight), patient.Weight))
        return Fail(PatientField::Weight);
    // Needs the height and weight just checked. It is computed here and not taken from the form,
    // so the stored BMI belongs to the stored measures.
    patient.BMI = Rules::ComputeBMI(patient.Height, patient.Weight);

    const struct {
        PatientField field;
        const std::string& text;
        float& target;
    } measures[] = {
        {PatientField::WaistLine, form.waistLine, patient.WaistLine},
        {PatientField::NeckCircum, form.neckCircum, patient.NeckCircum},
        {PatientField::HsDBP, form.hsDBP, patient.HsDBP},
        {PatientField::HsSBP, form.hsSBP, patient.HsSBP},
        {PatientField::WakeupDBP, form.wakeupDBP, patient.WakeupDBP},
        {PatientField::WakeupSBP, form.wakeupSBP, patient.WakeupSBP},
    };
    for (const auto& measure : measures) {
        if (!Rules::CheckBodyMeasure(Rules::Trim(measure.text), measure.target))
            return Fail(measure.field);
    }

    // From here on dataDir and guid change as well. A failure in an earlier rule leaves both as
    // the caller passed them.
    const std::string folder = Rules::Trim(form.dataDir);
    if (folder.empty() || !Util::CPathHelper::IsDirectoryExist(folder)) {
        dataDir.clear();
        return Fail(PatientField::DataDir);
    }
    dataDir = folder;
    // Draws again while the folder name is taken. The test for an empty GUID must stay in the
    // condition: joining an empty name to dataDir gives the data folder itself, which exists, so
    // the loop would never end.
    do {
        guid = Util::CGUIDGenerator::GeneratorGUID();
    } while (!guid.empty() && Util::CPathHelper::IsDirectoryExist(std::filesystem::path(dataDir) / guid));
    if (guid.empty())
        return Fail(PatientField::DataDir); // no random source: no name for the record folder

    // A minimum of 0 skips the measurement, so an unreadable disk is then no obstacle. With a
    // minimum of 500, 500 passes and 499 is refused. The failure names the data folder's field but
    // carries its own texts.
    if (m_minFreeSpaceMB > 0) {
        std::uint64_t mb = 0;
        if (!ReadFreeSpaceMB(dataDir, mb) || mb < m_minFreeSpaceMB)
            return {kFreeSpaceKeys.field, kFreeSpaceKeys.labelKey, kFreeSpaceKeys.tipKey};
    }

    // Counted and stored untrimmed, so blanks at either end use up part of the limit.
    if (Rules::CharCount(form.remark) > kRemarkLength)
        return Fail(PatientField::Remark);
    patient.Remark = form.remark;
    patient.ProtocolName = Rules::Trim(form.protocol);
    patient.WatchKeeper = Rules::Trim(form.watchKeeper);
    return {};
}

} // namespace QEL::VY7::Common
