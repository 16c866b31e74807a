/*
 * Copies ventilator settings between a 44-byte block and named fields. One table of member
 * pointers drives both directions, so a byte's position is defined once and reading and writing
 * cannot disagree. The table must keep one entry per byte in block order: a missing entry would
 * still compile and leave a null member pointer at the end.
 */
#include "studystore/entity/VtltSetup.h"

namespace QEL::VY7::Entity {

namespace {

// Byte n of the settings block is field kFields[n].
constexpr std::array<std::uint8_t VtltSetup::*, VtltSetup::kByteCount> kFields = {
    &VtltSetup::Press_Init,
    &VtltSetup::Press_Treat,
    &VtltSetup::Ramp_Time,
    &VtltSetup::Altitude,
    &VtltSetup::ManualStep_P,
    &VtltSetup::LowMVT_Alarm,
    &VtltSetup::BackResRate_Enable,
    &VtltSetup::Heat,
    &VtltSetup::AutoOn_Enable,
    &VtltSetup::AutoOff_Enable,
    &VtltSetup::BackLight_Enable,
    &VtltSetup::Leak_Alarm,
    &VtltSetup::AutoOff_Delay,
    &VtltSetup::Press_Unit,
    &VtltSetup::Flex,
    &VtltSetup::Press_Diff,
    &VtltSetup::I_Sens,
    &VtltSetup::E_Sens,
    &VtltSetup::ResRate_High_Alarm,
    &VtltSetup::iCode_Mode,
    &VtltSetup::Max_APAP,
    &VtltSetup::Auto_Mode,
    &VtltSetup::Sensitive,
    &VtltSetup::ResRate_Set,
    &VtltSetup::IE_Rate,
    &VtltSetup::Rise_Time,
    &VtltSetup::Ramp_Max,
    &VtltSetup::Date_Format,
    &VtltSetup::BackLight_Brightness,
    &VtltSetup::Filter_Remind,
    &VtltSetup::Reslex_On,
    &VtltSetup::Ti_Min,
    &VtltSetup::Ti_Max,
    &VtltSetup::Ti,
    &VtltSetup::Press_High_Alarm,
    &VtltSetup::Press_Low_Alarm,
    &VtltSetup::iCode_Periode,
    &VtltSetup::ResRate_Low_Alarm,
    &VtltSetup::SpO2_Low_Alarm,
    &VtltSetup::Mask_Type,
    &VtltSetup::Filter_Change_Authority,
    &VtltSetup::Press_Min,
    &VtltSetup::Unstored42,
    &VtltSetup::Aim_Vt,
};

} // namespace

// The span's fixed extent makes the block length part of the type, so no length check is needed at
// run time. Byte 14, for example, lands in Flex.
VtltSetup VtltSetup::FromBytes(std::span<const std::uint8_t, kByteCount> bytes) {
    VtltSetup setup;
    for (std::size_t i = 0; i < kByteCount; ++i)
        setup.*kFields[i] = bytes[i];
    return setup;
}

// Byte 42 is written back too, so a block passed through FromBytes and ToBytes comes out
// unchanged.
std::array<std::uint8_t, VtltSetup::kByteCount> VtltSetup::ToBytes() const {
    std::array<std::uint8_t, kByteCount> bytes{};
    for (std::size_t i = 0; i < kByteCount; ++i)
        bytes[i] = this->*kFields[i];
    return bytes;
}

} // namespace QEL::VY7::Entity
