/*
 * Turns a recorder's battery value into hours by looking it up in eight discharge tables, one for
 * each pairing of four models with two battery kinds. Both constructors load the tables through
 * Load and ReadTable; the time queries then only read them, choosing one with GetTable. Rows keep
 * the order of their file, and the lookup is a binary search, so it depends on ascending AD
 * values.
 */
#include "suitecommon/CVY7Battery.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;

// With an empty programFolder the path is the relative "Battery", looked up from the current
// directory.
CVY7Battery::CVY7Battery() {
    fs::path programFolder;
    if (const CAppPath* appPath = GetCommonAppPath())
        programFolder = appPath->GetAppDir();
    else if (QEL::Util::CPathHelper::GetAppPath(programFolder))
        programFolder = programFolder.parent_path();
    Load(programFolder / "Battery");
}

CVY7Battery::CVY7Battery(const fs::path& batteryFolder) {
    Load(batteryFolder);
}

// A table has the same index here as its name in kFileNames, and GetTable computes that index, so
// the names cannot be reordered alone. A file that does not open leaves its table empty.
void CVY7Battery::Load(const fs::path& batteryFolder) {
    for (int i = 0; i < 8; ++i)
        ReadTable(batteryFolder / kFileNames[i], m_tables[i]);
}

int CVY7Battery::ReadTable(const fs::path& file, std::vector<TimeAndAD>& rows) {
    std::ifstream in(file);
    if (!in) {
        QEL_LOG_ERROR("Fail to open battery table:%s", file.c_str());
        return 0;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        float hours = 0.0f;
        int ad = 0;
        // Both numbers must convert: "2.5,310" gives 250 hundredths and AD 310, while "2.5" or a
        // blank line is skipped.
        if (std::sscanf(line.c_str(), "%f,%d", &hours, &ad) != 2) {
            QEL_LOG_ERROR("Jump an row when open battery table, row content:%s", line.c_str());
            continue;
        }
        TimeAndAD row;
        // Hours beyond what 16 bits of hundredths hold are clamped rather than wrapped.
        const double hundredths = std::clamp(static_cast<double>(hours) * 100.0, 0.0, 65535.0);
        row.hundredthsOfHour = static_cast<std::uint16_t>(hundredths);
        row.ad = static_cast<std::uint16_t>(ad);
        rows.push_back(row);
    }
    return 1;
}

const std::vector<CVY7Battery::TimeAndAD>* CVY7Battery::GetTable(unsigned deviceType, int kind) const {
    if (kind != kBatteryAlkaline && kind != kBatteryNiMH)
        return nullptr;
    int model = -1;
    switch (deviceType) {
        case kDeviceJ8:
            model = 0;
            break;
        case kDeviceJ8Plus:
            model = 1;
            break;
        case kDeviceJ8Elite:
            model = 2;
            break;
        case kDeviceJ8Pro:
            model = 3;
            break;
        default:
            return nullptr;
    }
    // Each model has its alkaline table first, then NiMH: J8 Pro with NiMH gives 3 * 2 + 1 = 7.
    return &m_tables[model * 2 + kind];
}

double CVY7Battery::GetMaxTime(unsigned deviceType, int kind) const {
    const auto* table = GetTable(deviceType, kind);
    if (table == nullptr || table->empty())
        return 10.0;
    return table->back().hundredthsOfHour / 100.0;
}

double CVY7Battery::GetRemainingTime(unsigned deviceType, int kind, int ad) const {
    const auto* table = GetTable(deviceType, kind);
    if (table == nullptr || table->empty())
        return 0.0;
    const std::uint16_t wanted = static_cast<std::uint16_t>(ad);
    // Finds the first row whose AD is not below the wanted value.
    const auto found =
        std::lower_bound(table->begin(), table->end(), wanted,
                         [](const TimeAndAD& row, std::uint16_t value) { return row.ad < value; });
    int hundredths = 0;
    // A value above the last row gets that row's time; nothing is extrapolated. One below the
    // first row likewise gets the first row's time.
    if (found == table->end()) {
        hundredths = table->back().hundredthsOfHour;
    } else if (found->ad == wanted || found == table->begin() || std::prev(found)->ad == found->ad) {
        hundredths = found->hundredthsOfHour;
    } else {
        // Linear interpolation in whole hundredths, with previous.ad < wanted < found->ad, so the
        // divisor is positive. Between AD 100 at 200 hundredths and AD 200 at 500, a value of 150
        // gives 200 + 300 * 50 / 100 = 350, returned as 3.5 hours.
        const auto& previous = *std::prev(found);
        hundredths = previous.hundredthsOfHour + (found->hundredthsOfHour - previous.hundredthsOfHour) *
                                                     (wanted - previous.ad) / (found->ad - previous.ad);
    }
    return hundredths / 100.0;
}

} // namespace QEL::VY7::Common
