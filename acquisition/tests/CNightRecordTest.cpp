// The rows of a night around its recording: the owner in the patient row,
// the live data source, the duration, and every channel brought to the time
// index at the end.

#include "acquisition/CNightRecord.h"
#include "acquisition/tests/AcqTestSupport.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "studystore/CPatientDao.h"

#include <gtest/gtest.h>

using namespace AcqTest;
using QEL::DAq::CNightRecord;

namespace {

std::vector<QEL::VY7::Entity::Patient> Stored(const fs::path& database) {
    std::vector<QEL::VY7::Entity::Patient> rows;
    QEL::VY7::DAL::CPatientDao(database).GetAllPatient(rows);
    return rows;
}

} // namespace

TEST(NightRecord, RowsTakeTheOwnerAtTheStartAndTheDurationAndAlignedChannelsAtTheEnd) {
    CFakeRecorder early("J8P-EARLY", kDeviceJ8Pro);
    CFakeRecorder owner("J8P-OWNER", kDeviceJ8Pro);
    owner.guid = "{0C6D1C9E-5E4B-4C52-9C1B-3A1F00000B0B}";
    CHubFixture f(true);
    f.Configure(early);
    f.Hub().GetWnd().CloseTcp();
    f.StartNight(owner);
    ASSERT_EQ(f.Owner().created.size(), 1u);

    QEL::VY7::Entity::Patient patient;
    patient.Name = "Night";
    patient.DeviceNumber = "J8P-EARLY"; // what the start-up saw first
    patient.FilePath = f.Root().string();
    CNightRecord night(f.Hub(), f.Paths());
    ASSERT_EQ(night.Open(patient, f.Owner().created[0]), 1);
    EXPECT_EQ(patient.DeviceNumber, "J8P-OWNER");
    EXPECT_EQ(patient.GUID, owner.guid) << "an empty GUID is the recorder's";
    EXPECT_EQ(patient.DataSource, CNightRecord::kDataSourceLive);
    EXPECT_EQ(patient.DeviceModel, GetDeviceName(kDeviceJ8Pro));
    for (const fs::path& database : {f.Paths().GetSysDBPath(), f.Paths().GetUsrDBPath()}) {
        const auto rows = Stored(database);
        ASSERT_EQ(rows.size(), 1u) << database;
        EXPECT_EQ(rows[0].DeviceNumber, "J8P-OWNER") << database;
        EXPECT_EQ(rows[0].DataSource, 1) << database;
    }

    for (int s = 1; s <= 40; ++s)
        f.Second(s);
    f.Hub().GetWnd().CloseTcp();
    ASSERT_EQ(night.Close(patient), 1);
    // Seconds 0 to 40 are indexed, but the samples after the status packet of
    // 40 never came (and the live filters hold a few back): the night ends
    // with the last second every channel holds whole.
    auto& recording = f.Listener().GetRecording();
    int indexed = 0;
    recording.GetDeviceTime(indexed);
    EXPECT_GE(indexed, 39);
    EXPECT_LE(indexed, 40);
    EXPECT_EQ(patient.Duration, static_cast<std::uint32_t>(indexed - 1));
    for (const fs::path& database : {f.Paths().GetSysDBPath(), f.Paths().GetUsrDBPath()})
        EXPECT_EQ(Stored(database).at(0).Duration, patient.Duration) << database;
    for (const auto& [code, seconds] : HeldSeconds(recording))
        EXPECT_DOUBLE_EQ(seconds, indexed) << "channel " << code;
}
