#pragma once
// Converts between the patient of the study databases and the fixed-size
// patient blocks the recorders store: the 512-byte block of the J8 family and
// the 644-byte block of the RQ1000. Texts travel in the ANSI code page of
// CEncoding, cut to their field; numbers as decimal texts or little-endian
// integers. Bytes a conversion does not write keep what the block held.
// Stateless.

#include "comm/devproto/VY7DeviceBlocks.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/PatientInfo.h"
#include "suitecommon/suitecommon_export.h"

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CTransPatientInfo {
public:
    // The patient's post code travels in Patient::Diagnosis, the second of the
    // two texts the patient table does not store.

    // Fills the J8 block; always 1.
    int TransPatientInfo(const Entity::Patient& patient, QEL::VY7::Device::_PatientInfoB& block) const;
    // Fills the patient from a J8 block; 0 with the patient untouched for an
    // empty block (byte 0 or 1 is 0xFF).
    int TransPatientInfo(const QEL::VY7::Device::_PatientInfoB& block, Entity::Patient& patient) const;
    // Fills the RQ1000 block; always 1. The birth date is the patient's when
    // valid, else derived from the age and `today` (the local date when not
    // given).
    int TransPatientInfo(const Entity::Patient& patient, QEL::RQ1000::Device::PatientInfo& block) const;
    int TransPatientInfo(const Entity::Patient& patient, QEL::RQ1000::Device::PatientInfo& block,
                         const Entity::StudyDateTime& today) const;
    // Fills the patient from an RQ1000 block; 0 for an empty block.
    int TransPatientInfo(const QEL::RQ1000::Device::PatientInfo& block, Entity::Patient& patient) const;
};

} // namespace QEL::VY7::Common
