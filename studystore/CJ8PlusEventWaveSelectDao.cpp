/*
 * Puts together the J8 Plus event channel rows and lets the inherited CreateWithDefaultRows create
 * and fill the table in one transaction.
 */
#include "studystore/CJ8PlusEventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Adds three ECG entries to the five J8 blocks. V-RA uses code 5650, as in CJ8PlusChannelInfoDao,
// and its last three flags are 0.
constexpr auto kDefaultRows =
    JoinRows(EventWaveRows::kSpO2SpO2ToRespirationFlow, EventWaveRows::kRespirationFlowT,
             EventWaveRows::kRespirationChestToAbdomen, EventWaveRows::kECGLLRA, EventWaveRows::kECGLARA,
             std::array<std::string_view, 1>{
                 "VALUES ('ECGEvent', 7, 'V-RA', 5650, 1, 0, 0, 0, 0)",
             },
             EventWaveRows::kSnoreSnore, EventWaveRows::kSnoreSound);

} // namespace

CJ8PlusEventWaveSelectDao::CJ8PlusEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8PlusEventWaveSelectDao", path) {}

int CJ8PlusEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
