/*
 * Hands the RQ-600B's event catalogue to the base class, which creates and fills the table; the
 * list is joined at compile time.
 */
#include "studystore/CRQ600BEventTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The same groups in the same order as the RQ-1000C, so both models start with identical
// catalogues, and an edit to a group reaches both.
constexpr auto kDefaultRows = JoinRows(
    EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kSpO2SPO2ToUserdefined5,
    EventSubtypeRows::kRespirationOSAToMixSA, EventSubtypeRows::kRespirationAPN,
    EventSubtypeRows::kRespirationHYPOPNEA, EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5);

} // namespace

CRQ600BEventTypeToSubTypeDao::CRQ600BEventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("RQ600BEventTypeToSubTypeDao", path) {}

int CRQ600BEventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
