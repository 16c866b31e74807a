// The channel heads the importers build: the fields each importer fills,
// checked on the encoded 512 bytes at their offsets.

#include "foundation/devicemodels/DeviceModels.h"
#include "plugins/common/CChannelHeadBuilder.h"

#include "buffer/CKXBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace QEL::VY7::Plugins {
namespace {

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

// Copies the bytes instead of casting the pointer, because fields may lie unaligned, such as the
// double at offset 226.
template <typename T>
T At(const std::vector<unsigned char>& raw, int offset) {
    T value{};
    std::memcpy(&value, raw.data() + offset, sizeof(T)); // the test host is little-endian, as the format
    return value;
}

// Reads a fixed-size text field up to its first NUL. A field filled to the end has none, and find
// then returns npos, which makes substr keep the whole field.
std::string TextAt(const std::vector<unsigned char>& raw, int offset, int size) {
    std::string text(reinterpret_cast<const char*>(raw.data() + offset), static_cast<std::size_t>(size));
    return text.substr(0, text.find('\0'));
}

std::vector<unsigned char> Encode(const FileDataHead& h) {
    std::vector<unsigned char> raw(FileDataHead::kSize);
    h.Encode(raw.data());
    return raw;
}

ChannelHeadValues SampleValues() {
    ChannelHeadValues v;
    v.dataID = 770;
    v.rate = 256;
    v.deviceType = kDeviceJ8Pro;
    // Copies the 10 characters without a terminator; the rest of the array is already zero and
    // ends the text.
    std::memcpy(v.deviceText.data(), "J8PRO-0042", 10);
    v.convertCoef = 0.5;
    v.zoom = 2.0;
    v.label = "EEG Fpz-Cz";
    v.unit = "uV";
    v.digitalMax = 32767;
    v.digitalMin = -32768;
    v.physicalMax = 3276.9;
    v.physicalMin = -3276.9;
    v.deviceStart = {2024, 5, 6, 22, 30, 15, 1};
    return v;
}

// One importer kind with the values expected in its encoded head. The input is the same for all
// rows, so differences between rows come from the kind alone.
struct HeadCase {
    const char* name;
    ImporterKind kind;
    int timeKind;
    std::int32_t deviceType;
    const char* deviceText;
    double convertCoef;
    double zoom;
    const char* label;
    const char* unit;
    std::int32_t digitalMax, digitalMin, physicalMax, physicalMin;
    double edfPhysicalMax, edfPhysicalMin; // the EDF limits the whole numbers cut
};

class ImporterHead : public ::testing::TestWithParam<HeadCase> {};

// Runs once for each row of the table below. It checks the encoded bytes and not the members of
// the head, so a field written at a wrong offset fails as well as a wrong value.
TEST_P(ImporterHead, FillsExactlyTheFieldsOfItsImporter) {
    const HeadCase& c = GetParam();
    const double created = 45000.5; // 2023-03-15 12:00:00
    const auto raw = Encode(CChannelHeadBuilder(c.kind, created).Build(SampleValues()));

    EXPECT_EQ(At<std::uint32_t>(raw, 0), 0x35107438u);
    EXPECT_EQ(At<std::int32_t>(raw, 4), 1);
    EXPECT_EQ(At<std::int32_t>(raw, 8), 512);
    EXPECT_EQ(At<std::uint16_t>(raw, 12), 2023);
    EXPECT_EQ(raw[14], 3);
    EXPECT_EQ(raw[15], 15);
    EXPECT_EQ(raw[16], 12);
    EXPECT_EQ(At<std::int32_t>(raw, 20), c.deviceType);
    EXPECT_EQ(TextAt(raw, 28, 32), c.deviceText);
    EXPECT_EQ(At<std::int32_t>(raw, 92), c.timeKind);
    EXPECT_EQ(At<std::uint32_t>(raw, 96), 770u);
    EXPECT_EQ(At<std::uint16_t>(raw, 100), 256);
    EXPECT_EQ(raw[102], 2);
    EXPECT_DOUBLE_EQ(At<double>(raw, 104), c.convertCoef);
    EXPECT_DOUBLE_EQ(At<double>(raw, 112), c.zoom);
    EXPECT_EQ(TextAt(raw, 120, 32), c.label);
    EXPECT_EQ(TextAt(raw, 152, 16), c.unit);
    EXPECT_EQ(At<std::int32_t>(raw, 168), c.digitalMax);
    EXPECT_EQ(At<std::int32_t>(raw, 172), c.digitalMin);
    EXPECT_EQ(At<std::int32_t>(raw, 176), c.physicalMax);
    EXPECT_EQ(At<std::int32_t>(raw, 180), c.physicalMin);
    // The device start comes from the sample values for every kind, unlike the creation time at
    // offset 12, which comes from the constructor.
    EXPECT_EQ(At<std::uint16_t>(raw, 208), 2024);
    EXPECT_EQ(raw[210], 5);
    EXPECT_EQ(raw[213], 30);
    // These hold the limits with their fraction, while offsets 176 and 180 hold them cut: 3276.9
    // here against 3276 there. Kinds other than the EDF import leave both pairs at 0.
    EXPECT_DOUBLE_EQ(At<double>(raw, 226), c.edfPhysicalMax);
    EXPECT_DOUBLE_EQ(At<double>(raw, 234), c.edfPhysicalMin);
    // Nothing else is set: filters, local start and the reserved tail stay zero.
    for (int i = 184; i < 208; ++i)
        EXPECT_EQ(raw[i], 0) << "byte " << i;
    for (int i = 216; i < 226; ++i)
        EXPECT_EQ(raw[i], 0) << "byte " << i;
    for (int i = 242; i < 512; ++i)
        EXPECT_EQ(raw[i], 0) << "byte " << i;
}

// The label C3-M2 is the catalogue's for code 770, so the sample label must appear only in the EDF
// row. The old-format row expects a factor of 1.0 because 770 is none of the codes
// LegacyConvertCoef knows, not because the value was left alone. The lambda names each test after
// its row.
INSTANTIATE_TEST_SUITE_P(
    PluginCommon, ImporterHead,
    ::testing::Values(HeadCase{"SdCard", ImporterKind::SdCard, 2, kDeviceJ8Pro, "J8PRO-0042", 0.5, 2.0,
                               "C3-M2", "", 0, 0, 0, 0, 0, 0},
                      HeadCase{"TfCard", ImporterKind::TfCard, 2, kDeviceJ8Pro, "J8PRO-0042", 1.0, 1.0,
                               "C3-M2", "", 0, 0, 0, 0, 0, 0},
                      HeadCase{"EdfImport", ImporterKind::EdfImport, 5, 0, "", 0.5, 1.0, "EEG Fpz-Cz", "uV",
                               32767, -32768, 3276, -3276, 3276.9, -3276.9},
                      HeadCase{"LegacyImport", ImporterKind::LegacyImport, 4, kDeviceJ8Pro, "", 1.0, 1.0,
                               "C3-M2", "", 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<HeadCase>& info) { return std::string(info.param.name); });

// Covers each branch of the switch; code 6 stands for the codes without a case of their own.
TEST(ChannelHead, OldFormatCoefficientFollowsTheSensor) {
    EXPECT_DOUBLE_EQ(CChannelHeadBuilder::LegacyConvertCoef(1), 0.07659);
    for (std::uint32_t code : {2u, 13u, 20u})
        EXPECT_DOUBLE_EQ(CChannelHeadBuilder::LegacyConvertCoef(code), 0.1225);
    EXPECT_DOUBLE_EQ(CChannelHeadBuilder::LegacyConvertCoef(11), 0.245);
    EXPECT_DOUBLE_EQ(CChannelHeadBuilder::LegacyConvertCoef(6), 1.0);
}

// Needs the EDF kind, since the others ignore the label and unit passed in. The 26 letters end at
// P, the 16th, and the unit loses its last two characters. The encoded fields are read as 32 and
// 16 bytes above, so the shorter limits come from Build and not from the room in the head.
TEST(ChannelHead, EdfLabelAndUnitAreCutToTheirEdfWidths) {
    ChannelHeadValues v = SampleValues();
    v.label = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    v.unit = "microvolts";
    const FileDataHead h = CChannelHeadBuilder(ImporterKind::EdfImport, 45000.5).Build(v);
    EXPECT_EQ(h.GetLabel(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h.GetUnit(), "microvol");
}

// The negative case tells truncation from rounding down, which would turn -99.9 into -100. The
// values of 1e12 lie far outside the 32-bit range and must stop at its ends.
TEST(ChannelHead, PhysicalLimitsAreCutTowardZeroAndKeptInRange) {
    EXPECT_EQ(CChannelHeadBuilder::CutToInt(99.9), 99);
    EXPECT_EQ(CChannelHeadBuilder::CutToInt(-99.9), -99);
    EXPECT_EQ(CChannelHeadBuilder::CutToInt(1e12), INT32_MAX);
    EXPECT_EQ(CChannelHeadBuilder::CutToInt(-1e12), INT32_MIN);
}

// The clock moves on, so no exact time can be compared, only a lowest plausible year. That also
// catches the 0.0 LocalNow returns on failure, as OLE dates count from the end of 1899. The second
// check is needed because 0xFFFF, being 65535, would pass the first.
TEST(ChannelHead, CreatedTimeIsTheLocalClock) {
    const double now = CChannelHeadBuilder::LocalNow();
    const auto created = CKXBuffer::GetVY7DateTime(now);
    EXPECT_GE(created.year, 2024);
    EXPECT_NE(created.year, 0xFFFF);
}

} // namespace
} // namespace QEL::VY7::Plugins
