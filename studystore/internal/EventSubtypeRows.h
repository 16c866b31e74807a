#pragma once
// Default rows that several recorder models write alike, each run kept once
// so that the models cannot drift apart by a typo. Every model lists the
// runs it has, in its own table order, with JoinRows.

#include <array>
#include <string_view>

namespace QEL::VY7::DAL::EventSubtypeRows {

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kBadDataBadData = {
    "VALUES ('BadDataEvent', 1, 'BadData', 1, 'BADDATA_EVENT_SUBTYPE_BadData', '', 1225, 0, 500)"};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 6> kSpO2SPO2ToUserdefined5 = {
    "VALUES ('SpO2Event', 4, 'SPO2', 1, 'SPO2_EVENT_SUBTYPE_SPO2', '', 1425, 0, 2502)",
    "VALUES ('SpO2Event', 4, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1475, 1, 1502)",
    "VALUES ('SpO2Event', 4, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1476, 1, 1503)",
    "VALUES ('SpO2Event', 4, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1477, 1, 1504)",
    "VALUES ('SpO2Event', 4, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1478, 1, 1505)",
    "VALUES ('SpO2Event', 4, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1479, 1, 1506)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 3> kRespirationOSAToMixSA = {
    "VALUES ('RespirationEvent', 5, 'OSA', 1, 'RESPIRATION_EVENT_SUBTYPE_OSA', '', 1525, 0, 12624127)",
    "VALUES ('RespirationEvent', 5, 'CSA', 2, 'RESPIRATION_EVENT_SUBTYPE_CSA', '', 1526, 0, 9861300)",
    "VALUES ('RespirationEvent', 5, 'MixSA', 3, 'RESPIRATION_EVENT_SUBTYPE_MixSA', '', 1527, 0, 16734162)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kRespirationHYPOPNEA = {
    "VALUES ('RespirationEvent', 5, 'HYPOPNEA', 4, 'RESPIRATION_EVENT_SUBTYPE_HYPOPNEA', '', 1528, 0, "
    "32896)"};

// J8, J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 3> kRespirationAIRSTOPToAIRLIMITED = {
    "VALUES ('RespirationEvent', 5, 'AIRSTOP', 5, 'RESPIRATION_EVENT_SUBTYPE_AIRSTOP', '', 1529, 0, 6506)",
    "VALUES ('RespirationEvent', 5, 'AIRDROP', 6, 'RESPIRATION_EVENT_SUBTYPE_AIRDROP', '', 1530, 0, 6506)",
    "VALUES ('RespirationEvent', 5, 'AIRLIMITED', 7, 'RESPIRATION_EVENT_SUBTYPE_AIRLIMITED', '', 1531, 0, "
    "6506)",
};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 1> kRespirationAPN = {
    "VALUES ('RespirationEvent', 5, 'APN', 8, 'RESPIRATION_EVENT_SUBTYPE_APN', '', 1532, 0, 32896)"};

// J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C
inline constexpr std::array<std::string_view, 11> kRespirationUserdefined1ToSnoreUserdefined5 = {
    "VALUES ('RespirationEvent', 5, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1575, 1, 6506)",
    "VALUES ('RespirationEvent', 5, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1576, 1, 6506)",
    "VALUES ('RespirationEvent', 5, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1577, 1, 6506)",
    "VALUES ('RespirationEvent', 5, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1578, 1, 6506)",
    "VALUES ('RespirationEvent', 5, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1579, 1, 6506)",
    "VALUES ('SnoreEvent', 6, 'Snore', 1, 'SNORE_EVENT_SUBTYPE_Snore', '', 1625, 0, 10551295)",
    "VALUES ('SnoreEvent', 6, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1675, 1, 1502)",
    "VALUES ('SnoreEvent', 6, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1676, 1, 1503)",
    "VALUES ('SnoreEvent', 6, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1677, 1, 1504)",
    "VALUES ('SnoreEvent', 6, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1678, 1, 1505)",
    "VALUES ('SnoreEvent', 6, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1679, 1, 1506)",
};

// J8Plus, J8Elite, J8Pro
inline constexpr std::array<std::string_view, 10> kECGBradycardiaToUserdefined5 = {
    "VALUES ('ECGEvent', 7, 'Bradycardia', 1, 'ECG_EVENT_SUBTYPE_Bradycardia', '', 1725, 0, 5767005)",
    "VALUES ('ECGEvent', 7, 'Tachycardia', 2, 'ECG_EVENT_SUBTYPE_Tachycardia', '', 1726, 0, 17151)",
    "VALUES ('ECGEvent', 7, 'WideComplexTachycardia', 5, 'ECG_EVENT_SUBTYPE_WideComplexTachycardia', '', "
    "1728, 0, 33023)",
    "VALUES ('ECGEvent', 7, 'NarrowComplexTachycardia', 6, 'ECG_EVENT_SUBTYPE_NarrowComplexTachycardia', '', "
    "1727, 0, 12648352)",
    "VALUES ('ECGEvent', 7, 'HeartPause', 7, 'ECG_EVENT_SUBTYPE_HeartPause', '', 1729, 0, 12648352)",
    "VALUES ('ECGEvent', 7, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1775, 1, 2506)",
    "VALUES ('ECGEvent', 7, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1776, 1, 2507)",
    "VALUES ('ECGEvent', 7, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1777, 1, 2508)",
    "VALUES ('ECGEvent', 7, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1778, 1, 2509)",
    "VALUES ('ECGEvent', 7, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1779, 1, 2510)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 6> kArousalArousalToUserdefined5 = {
    "VALUES ('ArousalEvent', 3, 'Arousal', 1, 'AROUSAL_EVENT_SUBTYPE_Arousal', '', 1325, 0, 8388736)",
    "VALUES ('ArousalEvent', 3, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1375, 1, 1502)",
    "VALUES ('ArousalEvent', 3, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1376, 1, 1503)",
    "VALUES ('ArousalEvent', 3, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1377, 1, 1504)",
    "VALUES ('ArousalEvent', 3, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1378, 1, 1505)",
    "VALUES ('ArousalEvent', 3, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1379, 1, 1506)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 2> kRespirationRERAToCSBS = {
    "VALUES ('RespirationEvent', 5, 'RERA', 9, 'RESPIRATION_EVENT_SUBTYPE_RERA', '', 1533, 0, 32896)",
    "VALUES ('RespirationEvent', 5, 'CSBS', 10, 'RESPIRATION_EVENT_SUBTYPE_CSBS', '', 1534, 0, 32896)",
};

// J8Elite, J8Pro
inline constexpr std::array<std::string_view, 16> kLegMovePLMSToEyeMoveUserdefined5 = {
    "VALUES ('LegMoveEvent', 8, 'PLMS', 3, 'LEG_MOVEMENT_EVENT_SUBTYPE_PLMS', '', 1828, 0, 12623104)",
    "VALUES ('LegMoveEvent', 8, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1875, 1, 1502)",
    "VALUES ('LegMoveEvent', 8, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1876, 1, 1503)",
    "VALUES ('LegMoveEvent', 8, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1877, 1, 1504)",
    "VALUES ('LegMoveEvent', 8, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1878, 1, 1505)",
    "VALUES ('LegMoveEvent', 8, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1879, 1, 1506)",
    "VALUES ('CharacteristicWave', 10, 'JudgeK', 1, 'CHARICTERISTIC_SUBTYPE_JudgeK', '', 1925, 0, 12590336)",
    "VALUES ('CharacteristicWave', 10, 'JudgeSpindle', 2, 'CHARICTERISTIC_SUBTYPE_JudgeSpindle', '', 1926, "
    "0, 13612014)",
    "VALUES ('EyeMoveEvent', 11, 'Rapid', 1, 'EYE_MOVEMENT_EVENT_SUBTYPE_Rapid', '', 2025, 0, 12590336)",
    "VALUES ('EyeMoveEvent', 11, 'Slow', 2, 'EYE_MOVEMENT_EVENT_SUBTYPE_Slow', '', 2026, 0, 16744448)",
    "VALUES ('EyeMoveEvent', 11, 'Other', 3, 'EYE_MOVEMENT_EVENT_SUBTYPE_Other', '', 2027, 0, 12623104)",
    "VALUES ('EyeMoveEvent', 11, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 2075, 1, 1502)",
    "VALUES ('EyeMoveEvent', 11, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 2076, 1, 1503)",
    "VALUES ('EyeMoveEvent', 11, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 2077, 1, 1504)",
    "VALUES ('EyeMoveEvent', 11, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 2078, 1, 1505)",
    "VALUES ('EyeMoveEvent', 11, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 2079, 1, 1506)",
};

} // namespace QEL::VY7::DAL::EventSubtypeRows
