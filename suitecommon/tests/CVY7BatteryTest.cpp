/*
 * Checks the estimate of battery hours from a measured value, which is looked up in one table file
 * per device model and battery kind. The fixture writes small tables into a temporary folder, each
 * row giving hours and then the reading, and the tests compare the interpolated hours with values
 * worked out by hand. The last test reads the tables that ship with the program and checks the
 * order that the lookup depends on.
 */
#include "suitecommon/CVY7Battery.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <fstream>

using QEL::VY7::Common::CVY7Battery;
namespace fs = std::filesystem;

namespace {

class CVY7BatteryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::path(::testing::TempDir()) / ("battery-" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // Two usable rows around one that cannot be parsed: 2.00 hours at 3000 and 4.00 hours at
        // 3200.
        Write("J8ProAlkaline.bty", "2.00,3000\nnot a row\n4.00,3200\n");
    }
    void TearDown() override { fs::remove_all(m_folder); }
    void Write(const char* name, const char* text) { std::ofstream(m_folder / name) << text; }

    fs::path m_folder;
};

} // namespace

TEST_F(CVY7BatteryTest, InterpolatesBetweenRowsAndClampsAtTheEnds) {
    const CVY7Battery battery(m_folder);
    struct Case {
        int ad;
        double hours;
    };
    // 3100 lies halfway between 3000 and 3200, so 2.0 + 2.0 * 100 / 200 = 3.0. Readings of 2900
    // and 3300 lie outside the table and take the end row's hours instead of being extended.
    for (const Case c : {Case{3100, 3.0}, Case{3200, 4.0}, Case{2900, 2.0}, Case{3300, 4.0}, Case{3000, 2.0},
                         Case{3050, 2.5}})
        EXPECT_DOUBLE_EQ(battery.GetRemainingTime(kDeviceJ8Pro, 0, c.ad), c.hours) << c.ad;
    // The line in between is skipped, the two others remain.
    EXPECT_DOUBLE_EQ(battery.GetMaxTime(kDeviceJ8Pro, 0), 4.0);
}

// Without a table the remaining time is 0 and the maximum is 10, so a caller that divides one by
// the other still has a usable divisor.
TEST_F(CVY7BatteryTest, UnknownModelKindOrMissingTableGivesDefaults) {
    const CVY7Battery battery(m_folder);
    EXPECT_DOUBLE_EQ(battery.GetRemainingTime(kDeviceRQ1000C, 0, 3100), 0.0);
    EXPECT_DOUBLE_EQ(battery.GetMaxTime(kDeviceRQ1000C, 0), 10.0);
    EXPECT_DOUBLE_EQ(battery.GetRemainingTime(kDeviceJ8Pro, 2, 3100), 0.0);
    EXPECT_DOUBLE_EQ(battery.GetMaxTime(kDeviceJ8Pro, 2), 10.0);
    EXPECT_DOUBLE_EQ(battery.GetMaxTime(kDeviceJ8, 1), 10.0); // file absent
}

TEST_F(CVY7BatteryTest, EqualNeighbourValuesTakeTheFoundRow) {
    // Two rows share the reading 2400, where interpolating between them would divide by zero. The
    // first row found answers 2400 with 1.0, and 2500 lies halfway between 3.00 and 5.00. The line
    // ends are CR LF, which must not spoil the numbers.
    Write("J8NiMH.bty", "1.00,2400\r\n3.00,2400\r\n5.00,2600\r\n");
    const CVY7Battery battery(m_folder);
    EXPECT_DOUBLE_EQ(battery.GetRemainingTime(kDeviceJ8, 1, 2400), 1.0);
    EXPECT_DOUBLE_EQ(battery.GetRemainingTime(kDeviceJ8, 1, 2500), 4.0);
}

TEST(CVY7BatteryShippedTables, EveryTableIsAscendingAndBeside) {
    const fs::path folder = fs::path(SUITE_SOURCE_DIR) / "resources" / "Battery";
    const CVY7Battery battery(folder);
    for (const char* name : CVY7Battery::kFileNames) {
        std::vector<CVY7Battery::TimeAndAD> rows;
        ASSERT_EQ(CVY7Battery::ReadTable(folder / name, rows), 1) << name;
        // A nearly empty table would pass the order checks below without comparing much.
        ASSERT_GT(rows.size(), 10u) << name;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Readings must rise strictly, so two neighbours always differ and can be
            // interpolated; the hours may stay equal from row to row.
            EXPECT_LT(rows[i - 1].ad, rows[i].ad) << name;
            EXPECT_LE(rows[i - 1].hundredthsOfHour, rows[i].hundredthsOfHour) << name;
        }
    }
    EXPECT_GT(battery.GetMaxTime(kDeviceJ8, 0), battery.GetMaxTime(kDeviceJ8Pro, 0));
}
