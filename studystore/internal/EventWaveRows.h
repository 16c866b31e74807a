#pragma once
// Default rows that several recorder models write alike, each run kept once
// so that the models cannot drift apart by a typo. Every model lists the
// runs it has, in its own table order, with JoinRows.

#include <array>
#include <string_view>

namespace QEL::VY7::DAL::EventWaveRows {

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 2> kSpO2SpO2ToRespirationFlow = {
    "VALUES ('SpO2Event', 4, 'SpO2', 21, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Flow', 6, 1, 0, 1, 0, 1)",
};

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kRespirationFlowT = {
    "VALUES ('RespirationEvent', 5, 'Flow-T', 26, 1, 0, 1, 0, 1)"};

// J8, J8Plus, J8Pro, RQ1000C
inline constexpr std::array<std::string_view, 2> kRespirationChestToAbdomen = {
    "VALUES ('RespirationEvent', 5, 'Chest', 7, 1, 0, 1, 0, 1)",
    "VALUES ('RespirationEvent', 5, 'Abdomen', 8, 1, 0, 1, 0, 1)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kSnoreSnore = {
    "VALUES ('SnoreEvent', 6, 'Snore', 18, 1, 0, 1, 0, 1)"};

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kSnoreSound = {
    "VALUES ('SnoreEvent', 6, 'Sound', 27, 1, 0, 0, 0, 0)"};

// J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kECGLLRA = {
    "VALUES ('ECGEvent', 7, 'LL-RA', 4882, 1, 0, 1, 0, 1)"};

// J8Plus, J8Pro
inline constexpr std::array<std::string_view, 1> kECGLARA = {
    "VALUES ('ECGEvent', 7, 'LA-RA', 4370, 1, 0, 0, 0, 0)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kArousalC4M1ToC3M2 = {
    "VALUES ('ArousalEvent', 3, 'C4-M1', 1025, 1, 0, 1, 0, 1)",
    "VALUES ('ArousalEvent', 3, 'C3-M2', 770, 1, 0, 0, 0, 0)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kLegMoveL1 = {
    "VALUES ('LegMoveEvent', 8, 'L1+ - L1-', 3342, 1, 0, 1, 0, 1)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kEyeMoveEOG1M2ToEOG2M2 = {
    "VALUES ('EyeMoveEvent', 11, 'EOG1-M2', 2306, 1, 0, 1, 0, 1)",
    "VALUES ('EyeMoveEvent', 11, 'EOG2-M2', 2562, 1, 0, 1, 0, 1)",
};

} // namespace QEL::VY7::DAL::EventWaveRows
