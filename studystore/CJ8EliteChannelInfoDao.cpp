/*
 * Supplies the table name and default rows from which the inherited CreateModelTable builds the J8
 * Elite channel table.
 */
#include "studystore/CJ8EliteChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8EliteChannelInfoTable";

// The last block is the whole 14-row J8 set; the five before it add the other 7 of the 21 rows.
constexpr auto kDefaultRows =
    JoinRows(ChannelRows::kEOG1M2ToEOG2M2, ChannelRows::kC3M2ToC4M1, ChannelRows::kEMG, ChannelRows::kLLRA,
             ChannelRows::kL1, ChannelRows::kSnoreToVtltLeak);

} // namespace

CJ8EliteChannelInfoDao::CJ8EliteChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("J8EliteChannelInfoDao", path) {}

int CJ8EliteChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8EliteChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
