/*
 * Copies the model's raw setup bytes into one database row, stamped with the local time and linked
 * to the device's info row. Without a database path or setup bytes it returns false before a
 * database object is created.
 */
#include "acquisition/bars/TitrationSnapshot.h"

#include "platform/log/CQelLog.h"
#include "studystore/CVtltDeviceInfoDao.h"
#include "studystore/CVtltSysSetupDao.h"
#include "titration/CQelVtlt.h"

#include <ctime>
#include <span>
#include <string>

namespace QEL::DAq::Bars {

namespace {

QEL::VY7::Entity::StudyDateTime Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and 1.
    localtime_r(&now, &local);
    return QEL::VY7::Entity::StudyDateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                      local.tm_hour, local.tm_min, local.tm_sec);
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    // Characters outside ASCII become '?', and a null text gives an empty string.
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

} // namespace

bool StoreTitrationSnapshot(const std::filesystem::path& vtltDb, Titration::CQelVtlt& vtlt, int changeFrom,
                            int changeStatus) {
    if (vtltDb.empty()) {
        QEL_LOG_ERROR("Vtlt setup not stored: no titration database");
        return false;
    }
    const unsigned char* bytes = vtlt.GetOriginalStruct();
    if (bytes == nullptr)
        return false;
    int infoId = 0;
    QEL::VY7::DAL::CVtltDeviceInfoDao devices(vtltDb);
    // The lookup runs only when the device table exists; otherwise infoId stays 0 and the row is
    // still stored.
    if (devices.IsTableExist(devices.GetTableName()) != 0)
        devices.GetInfoIDByDeviceSN(Narrow(vtlt.GetMacSerial()), infoId);
    // The fixed-size span checks nothing at run time: GetOriginalStruct must supply at least
    // kByteCount bytes.
    const auto setup = QEL::VY7::Entity::VtltSetup::FromBytes(
        std::span<const std::uint8_t, QEL::VY7::Entity::VtltSetup::kByteCount>(
            bytes, QEL::VY7::Entity::VtltSetup::kByteCount));
    QEL::VY7::DAL::CVtltSysSetupDao setups(vtltDb);
    if (setups.AddOneSysSetup(setup, static_cast<std::int64_t>(vtlt.GetSetupFlag()), changeFrom, changeStatus,
                              Now(), infoId) == 0) {
        QEL_LOG_ERROR("Vtlt setup not stored (from %d)", changeFrom);
        return false;
    }
    return true;
}

} // namespace QEL::DAq::Bars
