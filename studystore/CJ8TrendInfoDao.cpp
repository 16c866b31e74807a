/*
 * Supplies the J8 trend table, its name and compile-time row list, for the inherited
 * CreateModelTable.
 */
#include "studystore/CJ8TrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8TrendTable";

// This is the J8 Plus list without the tachycardia to bradycardia and PTT to ST value blocks, so a
// change to a block used here reaches the Plus and Pro tables too.
constexpr auto kDefaultRows =
    JoinRows(TrendRows::kSleepStage, TrendRows::kPosition, TrendRows::kSpO2ToSnore, TrendRows::kOSAToMSA,
             TrendRows::kHYPToAPN, TrendRows::kVtltPressToVtltLeak);

} // namespace

CJ8TrendInfoDao::CJ8TrendInfoDao(const std::filesystem::path& path) : CTrendInfoDao("J8TrendInfoDao", path) {}

int CJ8TrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8TrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
