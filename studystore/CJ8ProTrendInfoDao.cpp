/*
 * Supplies the J8 Pro trend table, its name and compile-time row list, both passed by CreateTable
 * to the inherited CreateModelTable.
 */
#include "studystore/CJ8ProTrendInfoDao.h"

#include "studystore/internal/JoinRows.h"
#include "studystore/internal/TrendRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8ProTrendTable";

// Compared with the J8 Plus list, this one adds the left leg, right leg and arousal trends.
// RightLeg is written out directly after the shared left leg block, which keeps the pair together
// in the list.
constexpr auto kDefaultRows =
    JoinRows(TrendRows::kSleepStage, TrendRows::kPosition, TrendRows::kSpO2ToSnore, TrendRows::kOSAToMSA,
             TrendRows::kHYPToAPN, TrendRows::kLeftLeg,
             std::array<std::string_view, 1>{
                 "VALUES ('RightLeg', -1, 'RightLeg', 11, -1, 255, 8, 2, '-', 0, 0, 0, 1, 12, -1, 0, 0, 0)",
             },
             TrendRows::kTachycardiaToBradycardia, TrendRows::kArousal, TrendRows::kPTTToSTValue,
             TrendRows::kVtltPressToVtltLeak);

} // namespace

CJ8ProTrendInfoDao::CJ8ProTrendInfoDao(const std::filesystem::path& path)
    : CTrendInfoDao("J8ProTrendInfoDao", path) {}

int CJ8ProTrendInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8ProTrendInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
