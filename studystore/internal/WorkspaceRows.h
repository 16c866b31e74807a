#pragma once
// Default rows that several recorder models write alike, each run kept once
// so that the models cannot drift apart by a typo. Every model lists the
// runs it has, in its own table order, with JoinRows.

#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL::WorkspaceRows {

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kSnoreToSound = {
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, 25, 25, 10, 10, 0, 1, 12, 200, 0)",
    "VALUES ('Sound', 27, 'Sound', 13, 20000, 0, 1, 1, 25, 25, 10, 10, 0, 1, 13, 200, 0)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kCPAP = {
    "VALUES ('CPAP', 16, 'CPAP', 14, 700, 0, 1, 8960, '-', '-', '-', '-', 0, 1, 14, -1, 0)"};

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 4> kFlowToAbdomen = {
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 15, 1280, 0)",
    "VALUES ('Flow-T', 26, 'Flow-T', 16, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 16, 80, 0)",
    "VALUES ('Chest', 7, 'Chest', 17, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 17, 2560, 0)",
    "VALUES ('Abdomen', 8, 'Abdomen', 18, 0, 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 18, 2560, 0)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kSpO2 = {
    "VALUES ('SpO2', 21, 'SpO2', 20, 128, 0, 1, 25670, '-', '-', '-', '-', 0, 1, 20, -1, 0)"};

// J8, J8Plus, J8Elite, J8Pro, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kPosition = {
    "VALUES ('Position', 19, 'Position', 21, 0, 0, 1, '-', '-', '-', '-', '-', 0, 1, 21, -1, 0)"};

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kPulse = {
    "VALUES ('Pulse', 12, 'Pulse', 22, 128, 0, 1, 1, '-', '-', '-', '-', 0, 1, 22, 200, 0)"};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kPR = {
    "VALUES ('PR', 31, 'PR', 23, 128, 0, 1, 38400, '-', '-', '-', '-', 0, 1, 23, -1, 0)"};

// J8Plus, J8Pro
inline constexpr std::array<std::string_view, 1> kLARA = {
    "VALUES ('LA-RA', 4370, 'LA-RA', 10, 192, 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 10, 1600, 0)"};

// J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kLLRA = {
    "VALUES ('LL-RA', 4882, 'LL-RA', 9, 192, 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 9, 1600, 0)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kEOG1M2ToEOG2M2 = {
    "VALUES ('EOG1-M2', 2306, 'EOG1-M2', 0, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 0, 200, 0)",
    "VALUES ('EOG2-M2', 2562, 'EOG2-M2', 1, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 1, 200, 0)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kC3M2ToC4M1 = {
    "VALUES ('C3-M2', 770, 'C3-M2', 4, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 4, 150, 0)",
    "VALUES ('C4-M1', 1025, 'C4-M1', 5, 7895160, 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, 5, 150, 0)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kEMG = {
    "VALUES ('EMG+ - EMG-', 3083, 'EMG+ - EMG-', 8, 7895160, 0, 1, 1, 100, 100, 10, 10, 0, 1, 8, 200, 0)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kL1 = {
    "VALUES ('L1+ - L1-', 3342, 'L1+ - L1-', 24, 7895160, 0, 1, 1, 100, 100, 10, 10, 0, 1, 24, 200, 0)"};

// RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kSnore = {
    "VALUES ('Snore', 18, 'Snore', 12, 2326528, 0, 1, 1, '-', '-', '-', '-', 0, 1, 12, 20, 0)"};

// RQ600A, RQ600B
inline constexpr std::array<std::string_view, 1> kFlow = {
    "VALUES ('Flow', 6, 'Flow', 15, 0, 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, 200, 0)"};

// The sensor channels every J8 model ends its table with.
inline constexpr auto kJ8Sensors =
    JoinRows(kSnoreToSound, kCPAP, kFlowToAbdomen, kSpO2, kPosition, kPulse, kPR);

} // namespace QEL::VY7::DAL::WorkspaceRows
