/*
 * Hands the RQ-600B's event channel selection to the base class, which creates and fills the
 * table.
 */
#include "studystore/CRQ600BEventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// One row for 'Chest/Abdomen' stands where the RQ-1000C has two, giving 4 rows. Its 17 is the
// number that channel has in the model's channel table.
constexpr auto kDefaultRows =
    JoinRows(EventWaveRows::kSpO2SpO2ToRespirationFlow,
             std::array<std::string_view, 1>{
                 "VALUES ('RespirationEvent', 5, 'Chest/Abdomen', 17, 1, 0, 1, 0, 1)",
             },
             EventWaveRows::kSnoreSnore);

} // namespace

CRQ600BEventWaveSelectDao::CRQ600BEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("RQ600BEventWaveSelectDao", path) {}

int CRQ600BEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
