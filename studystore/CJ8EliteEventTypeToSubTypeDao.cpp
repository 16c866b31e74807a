/*
 * Puts together the J8 Elite event subtype rows from shared blocks and one row of its own, then
 * lets the inherited CreateWithDefaultRows write them.
 */
#include "studystore/CJ8EliteEventTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Contains each block of the J8 list and adds the arousal, RERA to CSBS, ECG and leg and eye
// movement blocks. The LeftOrRight row is written out here, so changing it leaves the J8 and J8
// Plus lists alone, while changing a shared block reaches every list that names it.
constexpr auto kDefaultRows =
    JoinRows(EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kArousalArousalToUserdefined5,
             EventSubtypeRows::kSpO2SPO2ToUserdefined5, EventSubtypeRows::kRespirationOSAToMixSA,
             EventSubtypeRows::kRespirationHYPOPNEA, EventSubtypeRows::kRespirationAIRSTOPToAIRLIMITED,
             EventSubtypeRows::kRespirationAPN, EventSubtypeRows::kRespirationRERAToCSBS,
             EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5,
             EventSubtypeRows::kECGBradycardiaToUserdefined5,
             std::array<std::string_view, 1>{
                 "VALUES ('LegMoveEvent', 8, 'LeftOrRight', 1, 'LEG_MOVEMENT_EVENT_SUBTYPE_LeftOrRight', '', "
                 "1825, 0, 12590336)",
             },
             EventSubtypeRows::kLegMovePLMSToEyeMoveUserdefined5);

} // namespace

CJ8EliteEventTypeToSubTypeDao::CJ8EliteEventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("J8EliteEventTypeToSubTypeDao", path) {}

int CJ8EliteEventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
