#pragma once
// Default rows that several recorder models write alike, each run kept once
// so that the models cannot drift apart by a typo. Every model lists the
// runs it has, in its own table order, with JoinRows.

#include <array>
#include <string_view>

namespace QEL::VY7::DAL::TrendRows {

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kSleepStage = {
    "VALUES ('SleepStage', -1, 'SleepStage', 0, -1, -1, '-', '-', '-', 0, 0, 0, 1, 1, -1, 0, 0, 0)"};

// J8, J8Plus, J8Elite, J8Pro, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kPosition = {
    "VALUES ('Position', -1, 'Position', 1, 1, 0, '-', '-', '-', 0, 0, 0, 1, 2, -1, 0, 0, 0)"};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 3> kSpO2ToSnore = {
    "VALUES ('SpO2', -1, 'SpO2', 2, 1, 128, '-', '-', '%', 0, 0, 25670, 1, 3, -1, 0, 0, 0)",
    "VALUES ('SpO2Event', -1, 'SpO2Event', 3, -1, 128, 4, 1, '-', 0, 0, 0, 1, 4, -1, 0, 0, 0)",
    "VALUES ('Snore', -1, 'Snore', 4, -1, 255, 6, 1, '-', 0, 0, 0, 1, 5, -1, 0, 0, 0)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 3> kOSAToMSA = {
    "VALUES ('OSA', -1, 'OSA', 5, -1, 255, 5, 1, '-', 0, 0, 0, 1, 6, -1, 0, 0, 0)",
    "VALUES ('CSA', -1, 'CSA', 6, -1, 255, 5, 2, '-', 0, 0, 0, 1, 7, -1, 0, 0, 0)",
    "VALUES ('MSA', -1, 'MSA', 7, -1, 255, 5, 3, '-', 0, 0, 0, 1, 8, -1, 0, 0, 0)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 2> kHYPToAPN = {
    "VALUES ('HYP', -1, 'HYP', 8, -1, 255, 5, 4, '-', 0, 0, 0, 1, 9, -1, 0, 0, 0)",
    "VALUES ('APN', -1, 'APN', 18, -1, 255, 5, 8, '-', 0, 0, 0, 1, 19, -1, 0, 0, 0)",
};

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kVtltPressToVtltLeak = {
    "VALUES ('Vtlt Press', 67, 'Vtlt Press', 19, 25, 0, '-', '-', 'cmH2O', 0, 0, 7684, 1, 20, -1, 1, 168, 0)",
    "VALUES ('Vtlt Leak', 66, 'Vtlt Leak', 21, 1, 0, '-', '-', 'LPM', 0, 0, 0, 1, 22, 500, 1, 52, 0)",
};

// J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kTachycardiaToBradycardia = {
    "VALUES ('Tachycardia', -1, 'Tachycardia', 12, -1, 255, 7, 2, '-', 0, 0, 0, 1, 13, -1, 0, 0, 0)",
    "VALUES ('Bradycardia', -1, 'Bradycardia', 13, -1, 255, 7, 1, '-', 0, 0, 0, 1, 14, -1, 0, 0, 0)",
};

// J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 4> kPTTToSTValue = {
    "VALUES ('PTT', -1, 'PTT', 14, -1, 255, '-', '-', '-', 0, 0, 0, 1, 15, -1, 0, 0, 0)",
    "VALUES ('BloodPressure', -1, 'BloodPressure', 15, -1, 255, '-', '-', '-', 0, 0, 0, 1, 16, -1, 0, 0, 0)",
    "VALUES ('STRatio', -1, 'STRatio', 16, -1, 255, '-', '-', '-', 0, 0, 0, 1, 17, -1, 0, 0, 0)",
    "VALUES ('STValue', -1, 'STValue', 17, -1, 255, '-', '-', '-', 0, 0, 0, 1, 18, -1, 0, 0, 0)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kLeftLeg = {
    "VALUES ('LeftLeg', -1, 'LeftLeg', 10, -1, 255, 8, 1, '-', 0, 0, 0, 1, 11, -1, 0, 0, 0)"};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 1> kArousal = {
    "VALUES ('Arousal', -1, 'Arousal', 9, -1, 255, 3, 1, '-', 0, 0, 0, 1, 10, -1, 0, 0, 0)"};

} // namespace QEL::VY7::DAL::TrendRows
