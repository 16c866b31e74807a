/*
 * Supplies the table name and default rows from which the inherited CreateModelTable builds the J8
 * channel table.
 */
#include "studystore/CJ8ChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8ChannelInfoTable";

// One shared block provides all 14 rows. The Elite and Plus tables include it too, so an edit
// there reaches three models.
constexpr auto kDefaultRows = JoinRows(ChannelRows::kSnoreToVtltLeak);

} // namespace

CJ8ChannelInfoDao::CJ8ChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("J8ChannelInfoDao", path) {}

int CJ8ChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8ChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
