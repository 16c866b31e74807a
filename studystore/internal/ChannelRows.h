#pragma once
// Default rows that several recorder models write alike, each run kept once
// so that the models cannot drift apart by a typo. Every model lists the
// runs it has, in its own table order, with JoinRows.

#include <array>
#include <string_view>

namespace QEL::VY7::DAL::ChannelRows {

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 14> kSnoreToVtltLeak = {
    "VALUES ('Snore', 18, 'Snore', 12, 'AirflowTube', 50, 2326528, 6, '-', 0, 1, 1, 25, 25, 10, 10, 0, 1, "
    "12, 200, 1, 32768, 0, 0)",
    "VALUES ('Sound', 27, 'Sound', 13, 'Micphone', 50, 20000, 6, '-', 0, 1, 1, 25, 25, 10, 10, 0, 1, 13, "
    "200, 1, 32768, 0, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 'AirflowTube', 1, 700, 0, 'hPa', 0, 1, 8960, '-', '-', '-', '-', 0, 1, "
    "14, -1, 1, 32768, 0, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 'AirflowTube', 50, 0, 5, '-', 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 15, 1280, "
    "1, 32768, 0, 0)",
    "VALUES ('Flow-T', 26, 'Flow-T', 16, 'ThermistorTube', 50, 0, 5, '-', 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, "
    "16, 80, 1, 32768, 0, 0)",
    "VALUES ('Chest', 7, 'Chest', 17, 'ChestBandage', 50, 0, 5, '-', 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, 17, "
    "2560, 1, 32768, 0, 0)",
    "VALUES ('Abdomen', 8, 'Abdomen', 18, 'AbdomenBandage', 50, 0, 5, '-', 0, 1, 1, 15, 15, 0.1, 0.1, 0, 1, "
    "18, 2560, 1, 32768, 0, 0)",
    "VALUES ('SpO2', 21, 'SpO2', 20, 'OxygenFinger', 1, 128, 4, '%', 0, 1, 25670, '-', '-', '-', '-', 0, 1, "
    "20, -1, 1, 32768, 0, 0)",
    "VALUES ('Position', 19, 'Position', 21, 'Host', 1, 0, 0, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 21, "
    "-1, 1, 32768, 0, 0)",
    "VALUES ('Pulse', 12, 'Pulse', 22, 'OxygenFinger', 50, 128, 0, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, "
    "22, 200, 1, 32768, 0, 0)",
    "VALUES ('PR', 31, 'PR', 23, 'OxygenFinger', 1, 128, 0, 'Bpm', 0, 1, 38400, '-', '-', '-', '-', 0, 1, "
    "23, -1, 1, 32768, 0, 0)",
    "VALUES ('Vtlt Press', 67, 'Vtlt Press', 30, 'Vtlt Press', 25, 0, 0, 'cmH2O', 0, 1, 7684, '-', '-', '-', "
    "'-', 0, 1, 30, -1, 1, 168, 0, 0)",
    "VALUES ('Vtlt Flow', 65, 'Vtlt Flow', 31, 'Vtlt Flow', 25, 0, 0, 'LPM', 0, 1, 1, '-', '-', '-', '-', 0, "
    "1, 31, 1200, 1, 0, 0, 0)",
    "VALUES ('Vtlt Leak', 66, 'Vtlt Leak', 32, 'Vtlt Leak', 1, 0, 0, 'LPM', 0, 1, 1, '-', '-', '-', '-', 0, "
    "1, 32, 500, 1, 52, 0, 0)",
};

// J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kLLRA = {
    "VALUES ('LL-RA', 4882, 'LL-RA', 9, 'EEG28Box', 250, 192, 7, 'mV', 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 9, "
    "1600, 1, 32768, 0, 0)"};

// J8Plus, J8Pro
inline constexpr std::array<std::string_view, 1> kLARA = {
    "VALUES ('LA-RA', 4370, 'LA-RA', 10, 'EEG28Box', 250, 192, 7, 'mV', 0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 10, "
    "1600, 1, 32768, 0, 0)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kEOG1M2ToEOG2M2 = {
    "VALUES ('EOG1-M2', 2306, 'EOG1-M2', 0, 'EEG28Box', 250, 7895160, 11, 'uV', 1, 1, 1, 35, 35, 0.3, 0.3, "
    "0, 1, 0, 200, 1, 32768, 0, 0)",
    "VALUES ('EOG2-M2', 2562, 'EOG2-M2', 1, 'EEG28Box', 250, 7895160, 11, 'uV', 1, 1, 1, 35, 35, 0.3, 0.3, "
    "0, 1, 1, 200, 1, 32768, 0, 0)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kC3M2ToC4M1 = {
    "VALUES ('C3-M2', 770, 'C3-M2', 4, 'EEG28Box', 250, 7895160, 3, 'uV', 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, "
    "4, 150, 1, 32768, 0, 0)",
    "VALUES ('C4-M1', 1025, 'C4-M1', 5, 'EEG28Box', 250, 7895160, 3, 'uV', 1, 1, 1, 35, 35, 0.3, 0.3, 0, 1, "
    "5, 150, 1, 32768, 0, 0)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kEMG = {
    "VALUES ('EMG+ - EMG-', 3083, 'EMG+ - EMG-', 8, 'EEG28Box', 250, 7895160, 0, 'uV', 0, 1, 1, 100, 100, "
    "10, 10, 0, 1, 8, 200, 1, 32768, 0, 0)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kL1 = {
    "VALUES ('L1+ - L1-', 3342, 'L1+ - L1-', 24, 'EEG28Box', 250, 7895160, 8, 'uV', 0, 1, 1, 100, 100, 10, "
    "10, 0, 1, 24, 200, 1, 32768, 0, 0)"};

// RQ600A, RQ600B
inline constexpr std::array<std::string_view, 2> kSnoreToFlow = {
    "VALUES ('Snore', 18, 'Snore', 12, 'AirflowTube', 25, 2326528, 6, '-', 0, 1, 1, '-', '-', '-', '-', 0, "
    "1, 12, 20, 1, -1, 0, 0)",
    "VALUES ('Flow', 6, 'Flow', 15, 'AirflowTube', 25, 0, 5, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 15, "
    "200, 1, -1, 0, 0)",
};

// RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kSpO2 = {
    "VALUES ('SpO2', 21, 'SpO2', 20, 'OxygenFinger', 1, 128, 4, '%', 0, 1, 25670, '-', '-', '-', '-', 0, 1, "
    "20, -1, 1, -1, 0, 0)"};

// RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 2> kPRToCPAP = {
    "VALUES ('PR', 31, 'PR', 23, 'OxygenFinger', 1, 128, 0, 'Bpm', 0, 1, 38400, '-', '-', '-', '-', 0, 1, "
    "23, -1, 1, -1, 0, 0)",
    "VALUES ('CPAP', 16, 'CPAP', 14, 'AirflowTube', 1, 700, 0, 'hPa', 0, 1, 8960, '-', '-', '-', '-', 0, 1, "
    "14, -1, 1, -1, 0, 0)",
};

// RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kPosition = {
    "VALUES ('Position', 19, 'Position', 21, 'Host', 1, 0, 0, '-', 0, 1, 1, '-', '-', '-', '-', 0, 1, 21, "
    "-1, 1, -1, 0, 0)"};

} // namespace QEL::VY7::DAL::ChannelRows
