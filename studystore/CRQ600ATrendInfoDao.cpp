/*
 * Supplies the RQ-600A's default trend rows and table name to the base class, which creates and
 * fills the table.
 */
#include "studystore/CRQ600ATrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600ATrendTable";

// Leaves out kPosition and kOSAToMSA, which the RQ-600B and RQ-1000C include; the model has no
// position channel either.
constexpr auto kDefaultRows = JoinRows(TrendRows::kSleepStage, TrendRows::kSpO2ToSnore, TrendRows::kHYPToAPN);

} // namespace

CRQ600ATrendInfoDao::CRQ600ATrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("RQ600ATrendInfoDao", path) {}

int CRQ600ATrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600ATrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
