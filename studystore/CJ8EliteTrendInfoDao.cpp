/*
 * Supplies the table name and default rows from which the inherited CreateModelTable builds the J8
 * Elite trend table.
 */
#include "studystore/CJ8EliteTrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8EliteTrendTable";

// Ten shared blocks give the 20 rows, so a block can hold several trends; count rows, not blocks,
// when checking the table.
constexpr auto kDefaultRows =
    JoinRows(TrendRows::kSleepStage, TrendRows::kPosition, TrendRows::kSpO2ToSnore, TrendRows::kOSAToMSA,
             TrendRows::kHYPToAPN, TrendRows::kLeftLeg, TrendRows::kTachycardiaToBradycardia,
             TrendRows::kArousal, TrendRows::kPTTToSTValue, TrendRows::kVtltPressToVtltLeak);

} // namespace

CJ8EliteTrendInfoDao::CJ8EliteTrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("J8EliteTrendInfoDao", path) {}

int CJ8EliteTrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8EliteTrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
