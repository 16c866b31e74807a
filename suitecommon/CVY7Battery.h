#pragma once
// Remaining recorder battery time from the battery value of the recorder's
// 1 Hz status, by discharge tables per J8-family model and battery kind.
//
// The tables are text files in the "Battery" folder beside the programs
// (J8Alkaline.bty ... J8ProNiMH.bty), one "hours,AD" line per point in
// ascending AD order; they are read once at construction. A missing or
// unreadable table gives a maximum of 10.0 hours and 0.0 remaining.

#include "suitecommon/suitecommon_export.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

enum BatteryType { kBatteryAlkaline = 0, kBatteryNiMH = 1 };

class SUITECOMMON_EXPORT CVY7Battery {
public:
    struct TimeAndAD {
        std::uint16_t hundredthsOfHour = 0;
        std::uint16_t ad = 0;
    };

    // Tables from the "Battery" folder under the program folder of the
    // registered CAppPath (the running program's folder when none is set).
    CVY7Battery();
    // Tables from the given folder.
    explicit CVY7Battery(const std::filesystem::path& batteryFolder);

    // Time of the table's last row; 10.0 without a table.
    double GetMaxTime(unsigned deviceType, int kind) const;
    // Remaining hours for a battery value; 0.0 without a table.
    double GetRemainingTime(unsigned deviceType, int kind, int ad) const;

    // Reads one table file (rows appended to `rows`); lines that do not hold
    // "hours,AD" are skipped and logged. 0 when the file cannot be opened.
    static int ReadTable(const std::filesystem::path& file, std::vector<TimeAndAD>& rows);

    static constexpr const char* kFileNames[8] = {
        "J8Alkaline.bty",      "J8NiMH.bty",      "J8PlusAlkaline.bty", "J8PlusNiMH.bty",
        "J8EliteAlkaline.bty", "J8EliteNiMH.bty", "J8ProAlkaline.bty",  "J8ProNiMH.bty"};

private:
    void Load(const std::filesystem::path& batteryFolder);
    const std::vector<TimeAndAD>* GetTable(unsigned deviceType, int kind) const;

    std::vector<TimeAndAD> m_tables[8];
};

} // namespace QEL::VY7::Common
