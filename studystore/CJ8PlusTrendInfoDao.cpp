/*
 * Supplies the J8 Plus trend table: its name, and a default row list put together at compile time
 * from shared TrendRows blocks. CreateTable hands both to the inherited CreateModelTable.
 */
#include "studystore/CJ8PlusTrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// CreateTable and GetTableName share this constant, so the table created and the name reported
// cannot drift apart.
constexpr const char* kTableName = "J8PlusTrendTable";

constexpr auto kDefaultRows =
    JoinRows(TrendRows::kSleepStage, TrendRows::kPosition, TrendRows::kSpO2ToSnore, TrendRows::kOSAToMSA,
             TrendRows::kHYPToAPN, TrendRows::kTachycardiaToBradycardia, TrendRows::kPTTToSTValue,
             TrendRows::kVtltPressToVtltLeak);

} // namespace

CJ8PlusTrendInfoDao::CJ8PlusTrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("J8PlusTrendInfoDao", path) {}

int CJ8PlusTrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8PlusTrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
