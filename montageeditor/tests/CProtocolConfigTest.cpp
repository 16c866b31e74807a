/*
 * Checks how CProtocolConfig turns a montage file and the system database into channel codes and
 * montage names. The tests build small XML texts, open a config on them and compare the output
 * with exact values in exact order, since results are appended in file order. One parameterised
 * suite varies a single montage and another uses files that cannot be read. The single tests cover
 * logging, repeated devices, unknown names and a missing database.
 */
#include "montageeditor/CProtocolConfig.h"

#include "ProtocolFixture.h"
#include "foundation/devicemodels/DeviceModels.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace QEL::VY7::Montage::Test {

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// One montage "M" of one model with the given groups and CPAP attribute.
std::string OneMontage(const std::string& model, const std::string& cpap, const std::string& main,
                       const std::string& pro = {}) {
    // The values go in unescaped, so they must not contain characters special to XML. ECG and
    // Elite_EEG stay empty.
    return "<Devices><Device name=\"" + model + "\"><Protocol name=\"M\" default=\"0\" CPAP=\"" + cpap +
           "\" Num=\"0\"><Main>" + main + "</Main><ECG/><Elite_EEG/><Pro_EEG>" + pro +
           "</Pro_EEG></Protocol></Device></Devices>";
}

// The name becomes part of the test's name, so it may hold only letters and digits. The codes are
// the complete expected result, not a part of it.
struct ChannelCase {
    const char* name;
    unsigned int model;
    std::string xml;
    std::vector<std::uint32_t> codes;
};

class ChannelsOfAMontage : public ProtocolFixture, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelsOfAMontage, GivesTheCodesInFileOrder) {
    const ChannelCase& c = GetParam();
    CProtocolConfig config(WriteProtocol(c.xml), SysDB());
    std::vector<std::uint32_t> codes;
    ASSERT_EQ(config.GetChannels(c.model, "M", codes), 1);
    EXPECT_THAT(codes, ElementsAreArray(c.codes));
}

// Each result starts with 19, the body position. "Flow;" adds 6 and 18, "SPO2;" adds 21, 31 and
// 12, and a CPAP attribute of exactly "1" adds 16 at the end. With "Flow;", "C4-M1;" and CPAP "1"
// the result is 19, then 6 and 18 from Main, 1025 from Pro_EEG and last 16. In "Flow;;Sound;" the
// rest ";Sound;" is one unknown label, so 27 is missing. A model outside the family still gets 19
// and 16, which need no label.
INSTANTIATE_TEST_SUITE_P(
    Reader, ChannelsOfAMontage,
    ::testing::Values(
        ChannelCase{
            "EmptyGroupsWithoutCpapGiveOnlyBodyPosition", kDeviceJ8Pro, OneMontage("J8 Pro", "0", ""), {19}},
        ChannelCase{
            "SpO2AddsPulseRateAndPulseWave", kDeviceJ8, OneMontage("J8", "0", "SPO2;"), {19, 21, 31, 12}},
        ChannelCase{"FlowAddsSnore", kDeviceJ8, OneMontage("J8", "0", "Flow;"), {19, 6, 18}},
        ChannelCase{"CpapOneAddsPressureAtTheVeryEnd",
                    kDeviceJ8Pro,
                    OneMontage("J8 Pro", "1", "Flow;", "C4-M1;"),
                    {19, 6, 18, 1025, 16}},
        ChannelCase{"CpapWordAddsNothing", kDeviceJ8, OneMontage("J8", "yes", "Flow;"), {19, 6, 18}},
        ChannelCase{"CpapWithABlankAddsNothing", kDeviceJ8, OneMontage("J8", " 1", "Flow;"), {19, 6, 18}},
        ChannelCase{"LastLabelWithoutSemicolonCounts",
                    kDeviceJ8,
                    OneMontage("J8", "0", "Flow;Sound"),
                    {19, 6, 18, 27}},
        ChannelCase{"AliasesOfTheModelResolve",
                    kDeviceJ8Pro,
                    OneMontage("J8 Pro", "0", "Chest-Effort;", "E1-M2;L2+-L2-;X3+-X3-;"),
                    {19, 7, 2306, 3856, 5912}},
        ChannelCase{"UnknownLabelIsSkipped",
                    kDeviceJ8,
                    OneMontage("J8", "0", "Flow;Bogus;SPO2;"),
                    {19, 6, 18, 21, 31, 12}},
        ChannelCase{"ElectrodeOfAnotherModelIsSkipped", kDeviceJ8, OneMontage("J8", "0", "", "C4-M1;"), {19}},
        ChannelCase{"EmptyLabelInTheMiddleSwallowsTheRest",
                    kDeviceJ8,
                    OneMontage("J8", "0", "Flow;;Sound;"),
                    {19, 6, 18}},
        ChannelCase{"ModelOutsideTheFamilyResolvesNoLabel",
                    kDeviceRQ600A,
                    OneMontage(GetDeviceName(kDeviceRQ600A), "1", "Flow;SPO2;"),
                    {19, 16}}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) { return info.param.name; });

TEST_F(ProtocolFixture, AnUnknownLabelIsLoggedWithItsMontageAndNeverGetsACode) {
    CProtocolConfig config(WriteProtocol(OneMontage("J8", "0", "Flow;Bogus;")), SysDB());
    std::vector<std::uint32_t> codes;
    ASSERT_EQ(config.GetChannels(kDeviceJ8, "M", codes), 1);
    EXPECT_THAT(codes, ElementsAre(19, 6, 18));
    // ASSERT, because the lines below index the first entry. A count of one also shows that the
    // known label "Flow" logs nothing.
    ASSERT_EQ(LoggedWarnings().size(), 1u);
    EXPECT_THAT(LoggedWarnings()[0], HasSubstr("\"Bogus\""));
    EXPECT_THAT(LoggedWarnings()[0], HasSubstr("\"M\""));
}

// A plain pointer rather than a string, so that null can stand for "no file" and differ from an
// empty file.
struct BrokenFileCase {
    const char* name;
    const char* xml; // null: no file at all
};

class ABrokenMontageFile : public ProtocolFixture, public ::testing::WithParamInterface<BrokenFileCase> {};

TEST_P(ABrokenMontageFile, ReturnsZeroAndLeavesTheOutputsUntouched) {
    const fs::path file = GetParam().xml ? WriteProtocol(GetParam().xml) : ProtocolPath();
    CProtocolConfig config(file, SysDB());
    // Filled beforehand, because an empty vector could not show the difference between untouched
    // and cleared.
    std::vector<std::uint32_t> codes = {77};
    std::vector<std::string> names = {"kept"};
    EXPECT_EQ(config.GetChannels(kDeviceJ8, "M", codes), 0);
    EXPECT_EQ(config.GetProtocols(kDeviceJ8, names), 0);
    EXPECT_THAT(codes, ElementsAre(77));
    EXPECT_THAT(names, ElementsAre("kept"));
}

// The second text breaks off inside a tag and the third has no root element; pugixml reports both
// as parse errors.
INSTANTIATE_TEST_SUITE_P(Reader, ABrokenMontageFile,
                         ::testing::Values(BrokenFileCase{"Missing", nullptr},
                                           BrokenFileCase{"Truncated", "<Devices><Device name=\"J8\"><Prot"},
                                           BrokenFileCase{"Empty", ""}),
                         [](const ::testing::TestParamInfo<BrokenFileCase>& info) {
                             return info.param.name;
                         });

TEST_F(ProtocolFixture, MontageNamesOfEveryMatchingDeviceAreAppendedInFileOrder) {
    // The tags D and P are arbitrary: devices and montages are found by position and "name"
    // attribute. "J8 Pro" between the two "J8" devices shows that the name must match as a whole.
    const std::string xml = "<D><Device name=\"J8\"><P name=\"a\"/><P name=\"b\"/></Device>"
                            "<Device name=\"J8 Pro\"><P name=\"x\"/></Device>"
                            "<Device name=\"J8\"><P name=\"c\"/></Device></D>";
    CProtocolConfig config(WriteProtocol(xml), SysDB());
    std::vector<std::string> names = {"kept"};
    ASSERT_EQ(config.GetProtocols(kDeviceJ8, names), 1);
    EXPECT_THAT(names, ElementsAre("kept", "a", "b", "c"));
    std::vector<std::string> none;
    // A model without a device element is no error: 1 says that the file could be read, not that
    // something was found.
    EXPECT_EQ(config.GetProtocols(kDeviceJ8Elite, none), 1);
    EXPECT_TRUE(none.empty());
}

TEST_F(ProtocolFixture, TwoDevicesOfOneModelBothContributeCodesAfterOneBodyPosition) {
    // The first device gives 19, 6, 18 and its CPAP code 16, the second adds only 27. So the
    // pressure code closes the part of its own device, not the whole list, and 19 is not repeated.
    const std::string xml = "<D><Device name=\"J8\"><P name=\"M\" CPAP=\"1\"><Main>Flow;</Main></P></Device>"
                            "<Device name=\"J8\"><P name=\"M\"><Main>Sound;</Main></P></Device></D>";
    CProtocolConfig config(WriteProtocol(xml), SysDB());
    std::vector<std::uint32_t> codes;
    ASSERT_EQ(config.GetChannels(kDeviceJ8, "M", codes), 1);
    EXPECT_THAT(codes, ElementsAre(19, 6, 18, 16, 27));
}

TEST_F(ProtocolFixture, AnUnknownMontageGivesOnlyBodyPositionAndTheVectorIsAppendedTo) {
    CProtocolConfig config(WriteProtocol(FamilyProtocolXml()), SysDB());
    // The 5 must stay in front, as GetChannels appends and does not clear.
    std::vector<std::uint32_t> codes = {5};
    ASSERT_EQ(config.GetChannels(kDeviceJ8, "No such montage", codes), 1);
    EXPECT_THAT(codes, ElementsAre(5, 19));
}

TEST_F(ProtocolFixture, AMissingSystemDatabaseResolvesNoLabelAndCreatesNoFile) {
    // Nothing creates this path, so the last check proves that the lookup did not create a
    // database there either. The body position does not depend on the database and is still given.
    const fs::path missing = Dir() / "NoSysDB";
    CProtocolConfig config(WriteProtocol(OneMontage("J8", "0", "Flow;")), missing);
    std::vector<std::uint32_t> codes;
    ASSERT_EQ(config.GetChannels(kDeviceJ8, "M", codes), 1);
    EXPECT_THAT(codes, ElementsAre(19));
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace

} // namespace QEL::VY7::Montage::Test
