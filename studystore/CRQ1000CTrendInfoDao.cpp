/*
 * Supplies the RQ-1000C's default trend rows, put together entirely from shared groups, and the
 * model's own table name to the base class, which does the database work.
 */
#include "studystore/CRQ1000CTrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ1000CTrendTable";

// Same groups and order as the RQ-600B. kPosition and kOSAToMSA make up the difference from the
// RQ-600A: 10 rows against 6.
constexpr auto kDefaultRows = JoinRows(TrendRows::kSleepStage, TrendRows::kPosition, TrendRows::kSpO2ToSnore,
                                       TrendRows::kOSAToMSA, TrendRows::kHYPToAPN);

} // namespace

CRQ1000CTrendInfoDao::CRQ1000CTrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("RQ1000CTrendInfoDao", path) {}

int CRQ1000CTrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ1000CTrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
