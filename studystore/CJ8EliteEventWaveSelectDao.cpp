/*
 * Puts together the J8 Elite event channel rows and lets the inherited CreateWithDefaultRows
 * create and fill the table in one transaction.
 */
#include "studystore/CJ8EliteEventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Chest and Abdomen are written out here, whereas the J8 and J8 Plus lists take
// kRespirationChestToAbdomen; an edit to that block does not reach this model.
constexpr auto kDefaultRows =
    JoinRows(EventWaveRows::kArousalC4M1ToC3M2, EventWaveRows::kSpO2SpO2ToRespirationFlow,
             EventWaveRows::kRespirationFlowT,
             std::array<std::string_view, 2>{
                 "VALUES ('RespirationEvent', 5, 'Chest', 7, 0, 0, 1, 0, 1)",
                 "VALUES ('RespirationEvent', 5, 'Abdomen', 8, 0, 0, 1, 0, 1)",
             },
             EventWaveRows::kECGLLRA, EventWaveRows::kSnoreSnore, EventWaveRows::kSnoreSound,
             EventWaveRows::kLegMoveL1, EventWaveRows::kEyeMoveEOG1M2ToEOG2M2);

} // namespace

CJ8EliteEventWaveSelectDao::CJ8EliteEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8EliteEventWaveSelectDao", path) {}

int CJ8EliteEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
