/*
 * Supplies the table name and default rows from which the inherited CreateModelTable builds the J8
 * Plus channel table.
 */
#include "studystore/CJ8PlusChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8PlusChannelInfoTable";

// The 17 rows are the 14 of the J8 block, two from kLLRA and kLARA, and V-RA, written out here.
// CJ8PlusEventWaveSelectDao repeats the V-RA code 5650, so change both together.
constexpr auto kDefaultRows = JoinRows(ChannelRows::kLLRA, ChannelRows::kLARA,
                                       std::array<std::string_view, 1>{
                                           "VALUES ('V-RA', 5650, 'V-RA', 11, 'EEG28Box', 250, 192, 7, 'mV', "
                                           "0, 1, 1, 70, 70, 0.3, 0.3, 0, 1, 11, 1600, 1, 32768, 0, 0)",
                                       },
                                       ChannelRows::kSnoreToVtltLeak);

} // namespace

CJ8PlusChannelInfoDao::CJ8PlusChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("J8PlusChannelInfoDao", path) {}

int CJ8PlusChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8PlusChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
