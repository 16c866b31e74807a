/*
 * Supplies the RQ-600B's default channel rows and table name to the base class: the RQ-600A's
 * shared groups plus a combined chest and abdomen channel and a position channel.
 */
#include "studystore/CRQ600BChannelInfoDao.h"

#include "studystore/internal/ChannelRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

constexpr const char* kTableName = "RQ600BChannelInfoTable";

// The combined channel is numbered 17 in its second column; the model's event channel selection
// and workspace rows use the same name and number.
constexpr auto kDefaultRows =
    JoinRows(ChannelRows::kSnoreToFlow,
             std::array<std::string_view, 1>{
                 "VALUES ('Chest/Abdomen', 17, 'Chest/Abdomen', 19, 'Chest/AbdomenBandage', 25, 0, 0, '-', "
                 "0, 1, 1, '-', '-', '-', '-', 0, 1, 19, 200, 1, -1, 0, 0)",
             },
             ChannelRows::kSpO2, ChannelRows::kPosition, ChannelRows::kPRToCPAP);

} // namespace

CRQ600BChannelInfoDao::CRQ600BChannelInfoDao(const std::filesystem::path& path)
    : CChannelInfoDao("RQ600BChannelInfoDao", path) {}

int CRQ600BChannelInfoDao::CreateTable() {
    return CreateModelTable(kTableName, kDefaultRows);
}

const char* CRQ600BChannelInfoDao::GetTableName() const {
    return kTableName;
}

} // namespace QEL::VY7::DAL
