#include "studystore/CJ8EventTypeToSubTypeDao.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr std::array<std::string_view, 26> kDefaultRows = {
    "VALUES ('BadDataEvent', 1, 'BadData', 1, 'BADDATA_EVENT_SUBTYPE_BadData', '', 1225, 0, 500)",
    "VALUES ('SpO2Event', 4, 'SPO2', 1, 'SPO2_EVENT_SUBTYPE_SPO2', '', 1425, 0, 2502)",
    "VALUES ('SpO2Event', 4, 'Userdefined1', 51, 'PublicText_Userdefined1', '', 1475, 1, 1502)",
    "VALUES ('SpO2Event', 4, 'Userdefined2', 52, 'PublicText_Userdefined2', '', 1476, 1, 1503)",
    "VALUES ('SpO2Event', 4, 'Userdefined3', 53, 'PublicText_Userdefined3', '', 1477, 1, 1504)",
    "VALUES ('SpO2Event', 4, 'Userdefined4', 54, 'PublicText_Userdefined4', '', 1478, 1, 1505)",
    "VALUES ('SpO2Event', 4, 'Userdefined5', 55, 'PublicText_Userdefined5', '', 1479, 1, 1506)",
    "VALUES ('RespirationEvent', 5, 'OSA', 1, 'RESPIRATION_EVENT_SUBTYPE_OSA', '', 1525, 0, 12624127)",
    "VALUES ('RespirationEvent', 5, 'CSA', 2, 'RESPIRATION_EVENT_SUBTYPE_CSA', '', 1526, 0, 9861300)",
    "VALUES ('RespirationEvent', 5, 'MixSA', 3, 'RESPIRATION_EVENT_SUBTYPE_MixSA', '', 1527, 0, 16734162)",
    "VALUES ('RespirationEvent', 5, 'HYPOPNEA', 4, 'RESPIRATION_EVENT_SUBTYPE_HYPOPNEA', '', 1528, 0, 32896)",
    "VALUES ('RespirationEvent', 5, 'AIRSTOP', 5, 'RESPIRATION_EVENT_SUBTYPE_AIRSTOP', '', 1529, 0, 6506)",
    "VALUES ('RespirationEvent', 5, 'AIRDROP', 6, 'RESPIRATION_EVENT_SUBTYPE_AIRDROP', '', 1530, 0, 6506)",
    "VALUES ('RespirationEvent', 5, 'AIRLIMITED', 7, 'RESPIRATION_EVENT_SUBTYPE_AIRLIMITED', '', 1531, 0, "
    "6506)",
    "VALUES ('RespirationEvent', 5, 'APN', 8, 'RESPIRATION_EVENT_SUBTYPE_APN', '', 1532, 0, 32896)",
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

} // namespace

CJ8EventTypeToSubTypeDao::CJ8EventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("J8EventTypeToSubTypeDao", path) {}

int CJ8EventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
