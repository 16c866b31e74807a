// The EdfConverter functions, read back by EDFlib: null objects, channel
// offer, unscaled values, whole-recording blocks and callbacks, one
// conversion after another, and the exported names.

#include "plugins/edfconverter/CConvertEdfHandle.h"
#include "plugins/edfconverter/EdfConverter.h"
#include "plugins/edf/tests/CEdfTestSupport.h"
#include "plugins/edf/core/CImportSession.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace QEL::VY7::EDF::Test {
namespace {

// The callback type carries no user pointer, so the reports have to land in a variable outside the
// fixture. SetUp empties it, which keeps one test's reports out of the next.
std::vector<std::pair<int, int>> g_progress;

void RecordProgress(int secondsDone, int totalSeconds) {
    g_progress.emplace_back(secondsDone, totalSeconds);
}

// Gives each stored sample a value computable from its channel code, its second (position) and its
// index within that second (i), so the tests can recompute what the converted file must hold.
std::uint16_t SampleOfChannel(std::uint32_t code, int position, int i) {
    switch (code) {
        case 30: // Battery
        case 21: // SpO2
            // Cycles through 90 to 99: second 12 gives 92. These channels carry no 32768 offset,
            // so the value is expected unchanged in the file.
            return static_cast<std::uint16_t>(90 + position % 10);
        case 12: // Pulse: a wave around 32768 that swings far above 32767 + 32768
            // Even samples of second 0 are 62768 and odd ones 2768. With 32768 taken away they
            // become 30000 and -30000, close to the limits of a signed 16-bit sample, so clipping
            // to a narrower range would show.
            return static_cast<std::uint16_t>(32768 + (i % 2 == 0 ? 30000 : -30000) + position);
        default:
            // Sample 1 of second 0 is 32469, which is -299 without the offset. From second 30 on
            // the values are no longer negative, so longer recordings cover both signs.
            return static_cast<std::uint16_t>(32768 + position * 10 + i - 300);
    }
}

class EdfConverter : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        g_progress.clear();
    }
    fs::path Folder() const { return m_dir / "rec"; }
    fs::path Out() const { return m_dir / "out.edf"; }
    // The temporary wide strings live until the call returns, which is as long as the raw pointers
    // are needed here.
    bool SetPath(CConvertEDF* obj, const fs::path& folder, const fs::path& out) {
        return Convert_EDF_SetPath(obj, folder.wstring().c_str(), out.wstring().c_str());
    }
};

TEST_F(EdfConverter, NullObjectDoesNothingAndAnswersFalseOrNull) {
    const int codes[] = {6, 12, 21};
    // Starts at a value other than 0, so the check below proves that the call itself cleared it.
    int count = 7;
    EXPECT_FALSE(Convert_EDF_SetPath(nullptr, L"/tmp", L"/tmp/x.edf"));
    EXPECT_EQ(Convert_EDF_GetAllChnInfo(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Convert_EDF_Go(nullptr, codes, 3));
    EXPECT_EQ(Convert_EDF_SetCallBack(nullptr, &RecordProgress), nullptr);
    Convert_EDF_DestroyObject(nullptr);
}

TEST_F(EdfConverter, ClosedObjectRefusesToConvert) {
    CConvertEdfHandle obj;
    ASSERT_TRUE(obj);
    EXPECT_EQ(Convert_EDF_SetCallBack(obj.Get(), &RecordProgress), obj.Get());
    // The folder was never created, so opening fails and the object stays closed for the remaining
    // calls.
    EXPECT_FALSE(SetPath(obj.Get(), m_dir / "missing", Out()));
    int count = 3;
    EXPECT_EQ(Convert_EDF_GetAllChnInfo(obj.Get(), &count), nullptr);
    EXPECT_EQ(count, 0);
    const int codes[] = {6};
    EXPECT_FALSE(Convert_EDF_Go(obj.Get(), codes, 1));
    EXPECT_FALSE(fs::exists(Out()));
    // Without a place for the count the caller could not know the array's length, so the function
    // returns null.
    EXPECT_EQ(Convert_EDF_GetAllChnInfo(obj.Get(), nullptr), nullptr);
}

// Impedance (32) sits between the two other channels, so the test also shows that dropping it
// leaves no hole: Battery moves up to index 1.
TEST_F(EdfConverter, OffersEveryChannelButImpedanceWithItsHeadTexts) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8,
                              {{6, 25, 1, 1, "Flow", "ml/s"}, {32, 1}, {30, 1, 1, 1, "Battery", "%"}},
                              SecondsFromTo(0, 10), SampleOfChannel));
    CConvertEdfHandle obj;
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out()));
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out())); // again: the channels are collected anew, not added
    int count = 0;
    const EDF_ConvertChnInfo* offered = Convert_EDF_GetAllChnInfo(obj.Get(), &count);
    ASSERT_NE(offered, nullptr);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(offered[0].code, 6);
    EXPECT_EQ(offered[0].rate, 25);
    EXPECT_STREQ(offered[0].label, "Flow");
    EXPECT_STREQ(offered[0].unit, "ml/s");
    EXPECT_EQ(offered[1].code, 30);
    EXPECT_STREQ(offered[1].unit, "%");
}

// Checks block reports, record count and sample values of a recording whose length is an exact
// multiple of the 60-second block.
TEST_F(EdfConverter, TenMinuteRecordingIsConvertedInTenBlocksFromItsStart) {
    // 600 stored seconds, the last one included.
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8, {{6, 2}}, SecondsFromTo(0, 599), SampleOfChannel));
    CConvertEdfHandle obj;
    Convert_EDF_SetCallBack(obj.Get(), &RecordProgress);
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out()));
    const int codes[] = {6};
    ASSERT_TRUE(Convert_EDF_Go(obj.Get(), codes, 1));
    std::vector<std::pair<int, int>> expected;
    // Ten reports, (0, 600) to (540, 600): each names the start of its block, and there is no
    // closing report at 600.
    for (int k = 0; k < 10; ++k)
        expected.emplace_back(60 * k, 600);
    EXPECT_EQ(g_progress, expected);

    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    // One data record holds one second, so 600 seconds give 600 records, and at 2 samples per
    // second 1200 samples.
    EXPECT_EQ(edf->header.datarecords_in_file, 600);
    EXPECT_EQ(edf->header.starttime_second, 0);
    EXPECT_STREQ(edf->header.equipment, "QEL Record Convert EDF");
    ASSERT_EQ(edf->digital[0].size(), 1200u);
    // Looks at the second sample of each second (i = 1). For j = 2 that is index 5, stored as
    // 32768 + 20 + 1 - 300 and expected as -279.
    for (int j = 0; j < 600; ++j)
        ASSERT_EQ(edf->digital[0][2 * static_cast<std::size_t>(j) + 1], j * 10 + 1 - 300) << "second " << j;
}

TEST_F(EdfConverter, WaveformsLoseTheirOffsetUnclippedAndReadBackInTheirUnit) {
    // Pulse, Flow, an ECG lead in 8-uV steps (zoom 8) and the battery's level.
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8Pro, {{12, 4}, {6, 4}, {4882, 4, 8.0, 1.0}, {30, 1}},
                              SecondsFromTo(0, 5), SampleOfChannel));
    CConvertEdfHandle obj;
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out()));
    // Listed in another order than the recording's, so that the signal order checked below can
    // only come from the recording.
    const int codes[] = {30, 6, 12, 4882};
    ASSERT_TRUE(Convert_EDF_Go(obj.Get(), codes, 4));
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    ASSERT_EQ(edf->header.edfsignals, 4); // in the recording's channel order
    EXPECT_EQ(Trimmed(edf->header.signalparam[0].label), "Pulse");
    EXPECT_EQ(Trimmed(edf->header.signalparam[1].label), "Flow");
    EXPECT_EQ(Trimmed(edf->header.signalparam[2].physdimension), "uV");
    EXPECT_EQ(Trimmed(edf->header.signalparam[3].label), "Battery");
    // The battery keeps its plain percentage: digital and physical maximum are both 100, so one
    // step is one percent.
    EXPECT_EQ(edf->header.signalparam[3].dig_max, 100);
    EXPECT_DOUBLE_EQ(edf->header.signalparam[3].phys_max, 100);
    EXPECT_EQ(Trimmed(edf->header.signalparam[3].physdimension), "%");
    for (int j = 0; j < 5; ++j) {
        for (int i = 0; i < 4; ++i) {
            // Samples lie second after second: with 4 per second, sample 2 of second 3 is at index
            // 14.
            const auto n = static_cast<std::size_t>(4 * j + i);
            ASSERT_EQ(edf->digital[0][n], SampleOfChannel(12, j, i) - 32768);
            ASSERT_EQ(edf->digital[1][n], SampleOfChannel(6, j, i) - 32768);
            // For j = 1 and i = 2 the stored value is 32480 and the digital one -288; at 8 uV a
            // step the physical value below is -2304 uV.
            ASSERT_EQ(edf->digital[2][n], SampleOfChannel(4882, j, i) - 32768);
            // A reader's physical value is the stored step times the factor: microvolts.
            EXPECT_NEAR(edf->Physical(2, edf->digital[2][n]), 8.0 * (SampleOfChannel(4882, j, i) - 32768),
                        1e-6);
        }
        // Battery has one sample per second, so the second is the index, and no offset is
        // subtracted.
        ASSERT_EQ(edf->digital[3][static_cast<std::size_t>(j)], SampleOfChannel(30, j, 0));
    }
}

// One parameter set of the import test: the name becomes the test's suffix, and the file is looked
// up in the edf folder of the test data.
struct ImportedCase {
    const char* name;
    const char* file;
    // The imported heads' bytes 226-241 zeroed before the conversion.
    bool zeroedHeads;
    // A sample the file holds outside its declared digital range, kept by a wider range.
    std::optional<int> beyond;
};

// Adds the parameter to the EdfConverter fixture, so scratch folder, paths and the SetPath helper
// stay the same.
class EdfConverterOfAnImport : public EdfConverter, public ::testing::WithParamInterface<ImportedCase> {};

// A file from elsewhere, imported and converted, reads as it did: the same
// digital values, units and physical values within half a step, whatever the
// heads hold where the import keeps the exact limits; samples outside the
// declared digital range are kept by a wider range at the same step.
TEST_P(EdfConverterOfAnImport, ReadsAsTheFileDid) {
    const ImportedCase& c = GetParam();
    const fs::path file = fs::path(SUITE_TESTDATA_DIR) / "edf" / c.file;
    CImportSession import(file);
    ASSERT_NE(import.GetEDFInfo(nullptr, nullptr), nullptr);
    ASSERT_EQ(import.ImportFile(Folder(), 0, nullptr, 0), 1);
    if (c.zeroedHeads) {
        // Requires that at least one head was changed; otherwise this case would silently repeat
        // the one with intact heads.
        ASSERT_GT(ZeroKeptLimits(Folder()), 0);
    }
    CConvertEdfHandle obj;
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out()));
    int count = 0;
    const EDF_ConvertChnInfo* offered = Convert_EDF_GetAllChnInfo(obj.Get(), &count);
    ASSERT_NE(offered, nullptr);
    // Requests exactly what the object offers, so every offered channel of the import takes part
    // in the comparison.
    std::vector<int> codes;
    for (int i = 0; i < count; ++i)
        codes.push_back(offered[i].code);
    ASSERT_TRUE(Convert_EDF_Go(obj.Get(), codes.data(), count));
    // The expected samples come from RawDigital instead of the EDFlib reading, which here supplies
    // the header limits and steps. The comparison therefore includes samples outside the declared
    // range.
    const std::vector<std::vector<int>> was = RawDigital(file);
    auto original = ReadEdf(file, EDFLIB_DO_NOT_READ_ANNOTATIONS);
    auto again = ReadEdf(Out());
    ASSERT_NE(original, nullptr);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(static_cast<std::size_t>(again->header.edfsignals), was.size());
    bool beyond = false;
    for (std::size_t s = 0; s < was.size(); ++s) {
        const int i = static_cast<int>(s);
        const edf_param_struct& before = original->header.signalparam[s];
        // The step may be negative when a file's physical limits are inverted, while EXPECT_NEAR
        // needs a tolerance that is not.
        const double step = std::abs(original->Step(i));
        ASSERT_EQ(again->digital[s], was[s]) << "signal " << s;
        EXPECT_EQ(Trimmed(again->header.signalparam[s].physdimension), Trimmed(before.physdimension));
        EXPECT_NEAR(again->Step(i), original->Step(i), step * 1e-6) << "signal " << s;
        // The file's limits read as they did, a wider range's included.
        EXPECT_NEAR(again->Physical(i, before.dig_min), before.phys_min, step / 2) << "signal " << s;
        EXPECT_NEAR(again->Physical(i, before.dig_max), before.phys_max, step / 2) << "signal " << s;
        // Notes whether the named out-of-range sample really occurs in the source file. Without
        // one in the case, this stays false.
        beyond = beyond || (c.beyond && std::find(was[s].begin(), was[s].end(), *c.beyond) != was[s].end());
    }
    // Keeps the case honest: if the test file no longer held the named value, the comparison above
    // would pass without having tried a sample beyond the range.
    EXPECT_EQ(beyond, c.beyond.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    EdfConverter, EdfConverterOfAnImport,
    // A1 of the first holds -206 where 0 is declared; the second is Sleep-EDF's, whole-number
    // limits on digital ranges not symmetric about zero.
    ::testing::Values(ImportedCase{"SamplesBeyondItsRange", "many-channels-139.edf", false, -206},
                      ImportedCase{"ZeroedHeads", "sleep-edf-SC4001-first5min.edf", true, std::nullopt}),
    [](const ::testing::TestParamInfo<ImportedCase>& info) { return std::string(info.param.name); });

// Marks from the first request must not survive into the second. The same object is used for both,
// and its second SetPath finds the recording already open and only changes the output path.
TEST_F(EdfConverter, EachConversionWritesOnlyItsOwnChannels) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8, {{12, 4}, {6, 4}}, SecondsFromTo(0, 5), SampleOfChannel));
    CConvertEdfHandle obj;
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), m_dir / "first.edf"));
    const int both[] = {12, 6};
    ASSERT_TRUE(Convert_EDF_Go(obj.Get(), both, 2));
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out()));
    const int flow[] = {6};
    ASSERT_TRUE(Convert_EDF_Go(obj.Get(), flow, 1));
    auto edf = ReadEdf(Out());
    ASSERT_NE(edf, nullptr);
    // A leftover mark for channel 12 would give two signals here, with Pulse first.
    ASSERT_EQ(edf->header.edfsignals, 1);
    EXPECT_EQ(Trimmed(edf->header.signalparam[0].label), "Flow");
}

// Covers the ways a request on an open recording can fail: an unknown code, a null list, a zero
// count and an output path in a folder that does not exist.
TEST_F(EdfConverter, RequestWithoutKnownChannelsWritesNothing) {
    ASSERT_TRUE(MakeRecording(Folder(), kDeviceJ8, {{6, 4}}, SecondsFromTo(0, 5), SampleOfChannel));
    CConvertEdfHandle obj;
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), Out()));
    const int unknown[] = {999};
    EXPECT_FALSE(Convert_EDF_Go(obj.Get(), unknown, 1));
    // A null list is refused before it is read, even though the count claims one entry.
    EXPECT_FALSE(Convert_EDF_Go(obj.Get(), nullptr, 1));
    EXPECT_FALSE(Convert_EDF_Go(obj.Get(), unknown, 0));
    EXPECT_FALSE(fs::exists(Out()));
    // The recording stays open; only the output path changes. The code is valid this time, so the
    // failure comes from writing the file.
    ASSERT_TRUE(SetPath(obj.Get(), Folder(), m_dir / "missing" / "out.edf"));
    const int flow[] = {6};
    EXPECT_FALSE(Convert_EDF_Go(obj.Get(), flow, 1));
}

// Compares whole sets, so a missing function fails the test just as an additional exported symbol
// does, such as one of the internal C++ classes.
TEST(EdfConverterAbi, LibraryExportsExactlyItsSixFunctions) {
    const std::set<std::string> expected{"Convert_EDF_CreateObject", "Convert_EDF_DestroyObject",
                                         "Convert_EDF_SetPath",      "Convert_EDF_GetAllChnInfo",
                                         "Convert_EDF_Go",           "Convert_EDF_SetCallBack"};
    EXPECT_EQ(DefinedDynamicSymbols(EDF_CONVERTER_LIBRARY_FILE), expected);
}

} // namespace
} // namespace QEL::VY7::EDF::Test
