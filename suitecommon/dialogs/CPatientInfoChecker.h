#pragma once
// The input rules of the patient entry dialog, in their fixed order: name,
// sex and adult or child, birth date, age, the four numbers, phone, address,
// height, weight, BMI, waist, neck, the four blood pressures, data folder,
// free disk space, remark. The first failing rule ends the check; the
// fields before it stay written into the record.
//
// Texts are trimmed of blanks at both ends, except the remark. The protocol
// and watch-keeper boxes are read as well, so a caller that copies the
// record back into a patient never empties those two fields.
//
// The free space is measured again at every check: with a minimum above 0 a
// folder whose space cannot be read or lies below the minimum is refused.

#include "studystore/entity/Patient.h"
#include "suitecommon/dialogs/PatientInfoForm.h"
#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CPatientInfoChecker {
public:
    // Bytes available to the caller on the file system of a folder; 1 when read.
    using FreeSpaceReader = std::function<int(const std::filesystem::path& folder, std::uint64_t& bytes)>;

    struct FieldKeys {
        PatientField field;
        const char* labelKey;
        const char* tipKey;
    };

    // Limits in characters of the text fields.
    static constexpr std::size_t kNameLength = 48;
    static constexpr std::size_t kNumberLength = 24; // id and social-insurance numbers, phone
    static constexpr std::size_t kSerialLength = 16; // serial and medical-record numbers
    static constexpr std::size_t kAddressLength = 64;
    static constexpr std::size_t kWatchKeeperLength = 48;
    static constexpr std::size_t kRemarkLength = 256;

    // Free space through CPathHelper::GetDiskFreeSpaceW.
    CPatientInfoChecker();
    explicit CPatientInfoChecker(FreeSpaceReader reader);

    // Minimum free space in MB; 0 (the default) means none.
    void SetMinDiskFreeSpace(std::uint64_t mb) { m_minFreeSpaceMB = mb; }
    std::uint64_t GetMinDiskFreeSpace() const { return m_minFreeSpaceMB; }

    // Runs the rules. On success `guid` is a new GUID whose folder does not
    // exist under `dataDir`, the accepted data folder; a data folder that does
    // not exist empties `dataDir`.
    FieldFailure Check(const PatientInfoForm& form, Entity::Patient& patient, std::string& guid,
                       std::string& dataDir) const;

    // The free-space box's text for a folder: the space in MB, empty when the
    // folder does not exist or its space cannot be read.
    std::string FreeSpaceText(const std::string& folder) const;

    // The 17 fields with hover help, in order.
    static const std::vector<FieldKeys>& GetTipFields();
    // The label and tip keys of a field (the free-space rule has its own).
    static FieldKeys GetKeys(PatientField field);
    static constexpr FieldKeys kFreeSpaceKeys{PatientField::DataDir, "common_patient_info_free_space",
                                              "common_patient_info_free_space_tip"};

private:
    int ReadFreeSpaceMB(const std::string& folder, std::uint64_t& mb) const;

    FreeSpaceReader m_reader;
    std::uint64_t m_minFreeSpaceMB = 0;
};

} // namespace QEL::VY7::Common
