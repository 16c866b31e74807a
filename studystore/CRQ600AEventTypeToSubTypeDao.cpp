/*
 * Hands the RQ-600A's event catalogue, joined from shared row groups at compile time, to the base
 * class, which creates and fills the table.
 */
#include "studystore/CRQ600AEventTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr auto kDefaultRows =
    JoinRows(EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kSpO2SPO2ToUserdefined5,
             EventSubtypeRows::kRespirationAPN, EventSubtypeRows::kRespirationHYPOPNEA,
             EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5);

} // namespace

CRQ600AEventTypeToSubTypeDao::CRQ600AEventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("RQ600AEventTypeToSubTypeDao", path) {}

// The RQ-600B and RQ-1000C catalogues go by the same table name, so one database can take just one
// model's rows.
int CRQ600AEventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
