#pragma once
// The ventilator's settings as its protocol reports them, one unsigned byte
// per setting, in the order of the protocol's unpacked settings block
// (bytes 0 to 43). FromBytes/ToBytes map that block field by field.

#include "studystore/studystore_export.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace QEL::VY7::Entity {

struct STUDYSTORE_EXPORT VtltSetup {
    static constexpr std::size_t kByteCount = 44;

    std::uint8_t Press_Init = 0;
    std::uint8_t Press_Treat = 0;
    std::uint8_t Ramp_Time = 0;
    std::uint8_t Altitude = 0;
    std::uint8_t ManualStep_P = 0;
    std::uint8_t LowMVT_Alarm = 0;
    std::uint8_t BackResRate_Enable = 0;
    std::uint8_t Heat = 0;
    std::uint8_t AutoOn_Enable = 0;
    std::uint8_t AutoOff_Enable = 0;
    std::uint8_t BackLight_Enable = 0;
    std::uint8_t Leak_Alarm = 0;
    std::uint8_t AutoOff_Delay = 0;
    std::uint8_t Press_Unit = 0;
    std::uint8_t Flex = 0;
    std::uint8_t Press_Diff = 0;
    std::uint8_t I_Sens = 0;
    std::uint8_t E_Sens = 0;
    std::uint8_t ResRate_High_Alarm = 0;
    std::uint8_t iCode_Mode = 0;
    std::uint8_t Max_APAP = 0;
    std::uint8_t Auto_Mode = 0;
    std::uint8_t Sensitive = 0;
    std::uint8_t ResRate_Set = 0;
    std::uint8_t IE_Rate = 0;
    std::uint8_t Rise_Time = 0;
    std::uint8_t Ramp_Max = 0;
    std::uint8_t Date_Format = 0;
    std::uint8_t BackLight_Brightness = 0;
    std::uint8_t Filter_Remind = 0;
    std::uint8_t Reslex_On = 0;
    std::uint8_t Ti_Min = 0;
    std::uint8_t Ti_Max = 0;
    std::uint8_t Ti = 0;
    std::uint8_t Press_High_Alarm = 0;
    std::uint8_t Press_Low_Alarm = 0;
    std::uint8_t iCode_Periode = 0;
    std::uint8_t ResRate_Low_Alarm = 0;
    std::uint8_t SpO2_Low_Alarm = 0;
    std::uint8_t Mask_Type = 0;
    std::uint8_t Filter_Change_Authority = 0;
    std::uint8_t Press_Min = 0;
    // Byte 42: a setting the titration tables do not keep.
    std::uint8_t Unstored42 = 0;
    std::uint8_t Aim_Vt = 0;

    static VtltSetup FromBytes(std::span<const std::uint8_t, kByteCount> bytes);
    std::array<std::uint8_t, kByteCount> ToBytes() const;
};

} // namespace QEL::VY7::Entity
