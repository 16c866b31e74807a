#pragma once
// One stored snapshot of ventilator settings, as read back from
// "VtltSysSetupTable". Each number is the column's value cut to its low 8 bits.

#include "studystore/entity/StudyDateTime.h"

#include <cstdint>

namespace QEL::VY7::Entity {

struct VtltSysSetup {
    std::uint8_t Auto_Mode = 0;
    std::uint8_t Press_Init = 0;
    std::uint8_t Press_Treat = 0;
    std::uint8_t ManualStep_P = 0;
    std::uint8_t Press_Diff = 0;
    std::uint8_t Max_APAP = 0;
    std::uint8_t Sensitive = 0;
    std::uint8_t Flex = 0;
    std::uint8_t Aim_Vt = 0;
    // infoID of the ventilator in "VtltDeviceInfoTable" (low 8 bits only).
    std::uint8_t DeviceBasicInfoID = 0;
    // 0: changed in the program; 1: confirmed by the ventilator; 2: the
    // ventilator joined the recording.
    std::uint8_t ChangeFrom = 0;
    // 1: settings in force on the ventilator.
    std::uint8_t ChangeStatus = 0;
    StudyDateTime ChangeTime;
};

} // namespace QEL::VY7::Entity
