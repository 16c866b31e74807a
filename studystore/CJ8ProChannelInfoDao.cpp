/*
 * Supplies the J8 Pro channel table. Its row list is fixed at compile time by joining shared
 * ChannelRows blocks with rows written out here. CreateTable passes the list and the table name to
 * the inherited CreateModelTable, and GetTableName reports that same name.
 */
#include "studystore/CJ8ProChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "J8ProChannelInfoTable";

// Each literal row carries 24 values, and its fourth value returns as the nineteenth: 2 for F3-M2,
// 27 for X1-M2. A row is split over two adjacent string literals that the compiler joins, so a
// comma between the halves would turn one row into two broken ones. The array sizes are written by
// hand: a size larger than the number of rows still compiles but leaves empty entries in the list.
constexpr auto kDefaultRows =
    JoinRows(ChannelRows::kEOG1M2ToEOG2M2,
             std::array<std::string_view, 2>{
                 "VALUES ('F3-M2', 1282, 'F3-M2', 2, 'EEG28Box', 250, 7895160, 3, 'uV', 1, 1, 1, 35, 35, "
                 "0.3, 0.3, 0, 1, 2, 150, 1, 32768, 0, 0)",
                 "VALUES ('F4-M1', 1537, 'F4-M1', 3, 'EEG28Box', 250, 7895160, 3, 'uV', 1, 1, 1, 35, 35, "
                 "0.3, 0.3, 0, 1, 3, 150, 1, 32768, 0, 0)",
             },
             ChannelRows::kC3M2ToC4M1,
             std::array<std::string_view, 2>{
                 "VALUES ('O1-M2', 1794, 'O1-M2', 6, 'EEG28Box', 250, 7895160, 3, 'uV', 1, 1, 1, 35, 35, "
                 "0.3, 0.3, 0, 1, 6, 150, 1, 32768, 0, 0)",
                 "VALUES ('O2-M1', 2049, 'O2-M1', 7, 'EEG28Box', 250, 7895160, 3, 'uV', 1, 1, 1, 35, 35, "
                 "0.3, 0.3, 0, 1, 7, 150, 1, 32768, 0, 0)",
             },
             ChannelRows::kEMG, ChannelRows::kLARA, ChannelRows::kLLRA, ChannelRows::kL1,
             std::array<std::string_view, 4>{
                 "VALUES ('L2+ - L2-', 3856, 'L2+ - L2-', 25, 'EEG28Box', 250, 7895160, 8, 'uV', 0, 1, 1, "
                 "100, 100, 10, 10, 0, 1, 25, 200, 1, 32768, 0, 0)",
                 "VALUES ('X1-M2', 6402, 'X1-M2', 27, 'EEG28Box', 250, 7895160, 0, 'uV', 0, 1, 1, 35, 35, "
                 "0.3, 0.3, 0, 2, 27, 150, 1, 32768, 0, 0)",
                 "VALUES ('X2-M1', 6913, 'X2-M1', 28, 'EEG28Box', 250, 7895160, 0, 'uV', 0, 1, 1, 35, 35, "
                 "0.3, 0.3, 0, 2, 28, 150, 1, 32768, 0, 0)",
                 "VALUES ('X3+ - X3-', 5912, 'X3+ - X3-', 29, 'EEG28Box', 250, 7895160, 0, 'uV', 0, 1, 1, "
                 "35, 35, 0.3, 0.3, 0, 2, 29, 200, 1, 32768, 0, 0)",
             },
             ChannelRows::kSnoreToVtltLeak);

} // namespace

CJ8ProChannelInfoDao::CJ8ProChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("J8ProChannelInfoDao", path) {}

int CJ8ProChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CJ8ProChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
