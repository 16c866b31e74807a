/*
 * Hands the RQ-1000C's event catalogue, joined from shared row groups at compile time, to the base
 * class, which creates and fills the table.
 */
#include "studystore/CRQ1000CTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// kRespirationOSAToMixSA is the one group the RQ-600A does not have, so it accounts for 3 rows: 23
// here against 20 there.
constexpr auto kDefaultRows = JoinRows(
    EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kSpO2SPO2ToUserdefined5,
    EventSubtypeRows::kRespirationOSAToMixSA, EventSubtypeRows::kRespirationAPN,
    EventSubtypeRows::kRespirationHYPOPNEA, EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5);

} // namespace

CRQ1000CTypeToSubTypeDao::CRQ1000CTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("RQ1000CEventTypeToSubTypeDao", path) {}

int CRQ1000CTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
