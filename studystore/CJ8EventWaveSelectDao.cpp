/*
 * Joins the J8 event channel rows and lets the inherited CreateWithDefaultRows create and fill the
 * table in one transaction.
 */
#include "studystore/CJ8EventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Five blocks give the 7 rows; the J8 Plus list uses all five as well.
constexpr auto kDefaultRows = JoinRows(
    EventWaveRows::kSpO2SpO2ToRespirationFlow, EventWaveRows::kRespirationFlowT,
    EventWaveRows::kRespirationChestToAbdomen, EventWaveRows::kSnoreSnore, EventWaveRows::kSnoreSound);

} // namespace

CJ8EventWaveSelectDao::CJ8EventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8EventWaveSelectDao", path) {}

int CJ8EventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
