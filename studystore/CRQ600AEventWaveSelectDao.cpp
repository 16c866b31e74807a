/*
 * Hands the RQ-600A's short event channel selection to the base class, which creates and fills the
 * table.
 */
#include "studystore/CRQ600AEventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// Both groups are shared with the RQ-600B and RQ-1000C, which put their chest and abdomen rows
// between them.
constexpr auto kDefaultRows = JoinRows(EventWaveRows::kSpO2SpO2ToRespirationFlow, EventWaveRows::kSnoreSnore);

} // namespace

CRQ600AEventWaveSelectDao::CRQ600AEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("RQ600AEventWaveSelectDao", path) {}

int CRQ600AEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
