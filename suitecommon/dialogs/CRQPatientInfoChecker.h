#pragma once
// The input rules of the RQ patient dialog, whose texts go into the short
// ANSI fields of the RQ recorders' patient block: byte lengths in the ANSI
// code page that CEncoding is set to (a character outside ASCII may take two
// bytes), range rules of the measures, and the recording's start time and
// duration from its date and two times of day.
//
// Order: number, name, age, sex, height, weight, diastolic then systolic
// pressure, post code, phone, address, watch keeper, remark, times. The
// first failing rule ends the check. A character the code page cannot
// represent is refused at its field (it would reach the recorder as "?").
// The remark is not trimmed; the other texts are.

#include "studystore/entity/Patient.h"
#include "suitecommon/dialogs/PatientInfoForm.h"
#include "suitecommon/suitecommon_export.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CRQPatientInfoChecker {
public:
    struct FieldKeys {
        PatientField field;
        const char* labelKey;
        const char* tipKey;
    };

    // Limits in bytes of the recorder block's fields (and in characters of the boxes).
    static constexpr std::size_t kNumberBytes = 8;
    static constexpr std::size_t kNameBytes = 20;
    static constexpr std::size_t kPostCodeBytes = 6;
    static constexpr std::size_t kAddressBytes = 63;
    static constexpr std::size_t kPhoneBytes = 23;
    static constexpr std::size_t kWatchKeeperBytes = 20;
    static constexpr std::size_t kRemarkBytes = 63;
    static constexpr std::uint32_t kSecondsPerDay = 86400;

    // Fills `patient` up to the failing field; on success also StartTime and
    // Duration. The post code goes into the record's second unstored text
    // (`Diagnosis`), where the recorder block conversion reads it.
    FieldFailure Check(const RQPatientForm& form, Entity::Patient& patient) const;

    // The text's length in the ANSI code page; 0 when a character has no form
    // there.
    static int AnsiByteLength(const std::string& text, std::size_t& bytes);
    // Whole seconds from the start to the end time of day; the end lies on
    // the next day when it is not after the start (hours, minutes, seconds).
    static std::uint32_t RecordingDuration(const Entity::StudyDateTime& start,
                                           const Entity::StudyDateTime& end);

    static FieldKeys GetKeys(PatientField field);
};

} // namespace QEL::VY7::Common
