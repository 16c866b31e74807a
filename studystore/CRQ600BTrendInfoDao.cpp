/*
 * Supplies the RQ-600B's default trend rows and table name to the base class, which creates and
 * fills the table.
 */
#include "studystore/CRQ600BTrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600BTrendTable";

// These are the RQ-1000C's groups in the same order, so the two default trend tables differ in
// name alone until someone edits one.
constexpr auto kDefaultRows = JoinRows(TrendRows::kSleepStage, TrendRows::kPosition, TrendRows::kSpO2ToSnore,
                                       TrendRows::kOSAToMSA, TrendRows::kHYPToAPN);

} // namespace

CRQ600BTrendInfoDao::CRQ600BTrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("RQ600BTrendInfoDao", path) {}

int CRQ600BTrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600BTrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
