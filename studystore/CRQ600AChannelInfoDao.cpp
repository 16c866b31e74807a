/*
 * Supplies the RQ-600A's default channel table from shared row groups alone, with no row of its
 * own; the base class creates and fills it.
 */
#include "studystore/CRQ600AChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600AChannelInfoTable";

// An edit to one of these groups also changes the RQ-600B's defaults, which join the same three.
constexpr auto kDefaultRows = JoinRows(ChannelRows::kSnoreToFlow, ChannelRows::kSpO2, ChannelRows::kPRToCPAP);

} // namespace

CRQ600AChannelInfoDao::CRQ600AChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("RQ600AChannelInfoDao", path) {}

int CRQ600AChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600AChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
