/*
 * Supplies the J8 Pro event catalogue as a compile-time list, which CreateTable passes to the
 * inherited CreateWithDefaultRows.
 */
#include "studystore/CJ8ProEventTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Only the left and right leg movement rows are spelled out; they sit just ahead of the shared
// block that continues the leg movement events. Both carry event number 8, the number that the L2
// row for LegMoveEvent also has in the J8 Pro event wave list, so the two lists have to change
// together.
constexpr auto kDefaultRows = JoinRows(
    EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kArousalArousalToUserdefined5,
    EventSubtypeRows::kSpO2SPO2ToUserdefined5, EventSubtypeRows::kRespirationOSAToMixSA,
    EventSubtypeRows::kRespirationHYPOPNEA, EventSubtypeRows::kRespirationAIRSTOPToAIRLIMITED,
    EventSubtypeRows::kRespirationAPN, EventSubtypeRows::kRespirationRERAToCSBS,
    EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5,
    EventSubtypeRows::kECGBradycardiaToUserdefined5,
    std::array<std::string_view, 2>{
        "VALUES ('LegMoveEvent', 8, 'left', 1, 'LEG_MOVEMENT_EVENT_SUBTYPE_left', '', 1825, 0, 12590336)",
        "VALUES ('LegMoveEvent', 8, 'right', 2, 'LEG_MOVEMENT_EVENT_SUBTYPE_right', '', 1826, 0, 16744448)",
    },
    EventSubtypeRows::kLegMovePLMSToEyeMoveUserdefined5);

} // namespace

CJ8ProEventTypeToSubTypeDao::CJ8ProEventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("J8ProEventTypeToSubTypeDao", path) {}

int CJ8ProEventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
