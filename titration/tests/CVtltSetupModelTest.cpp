/*
 * Checks the settings model against fixed device blocks, in both directions: packed setup bytes to
 * texts, and texts back to bytes. Load hands the model its blocks, then the generation and serial,
 * and decodes last, so a test that needs another device alters the blocks before loading. From
 * there SetValue and ChangeMode edit the setup bytes and the stored texts together and mark each
 * accepted change in a flag word, while names, bounds, visible lists and the unpacked record are
 * read from that same state. Many tests therefore depend on the order of their calls.
 */
#include "titration/CVtltSetupModel.h"

#include "VtltModelFixture.h"

#include <gmock/gmock.h>

#include <utility>
#include <vector>

namespace QEL::Titration::Test {
namespace {

using ::testing::ElementsAre;

// Supported modes are compared as a mask in which bit n stands for mode n, so modes 0 and 7
// together make 0x81.
constexpr int kModeBit(int mode) {
    return 1 << mode;
}

// The flag word is wider than 32 bits: bits 0 to 40 belong to the parameters of the same index,
// bit 41 to patient Reslex and bit 42 to a mode change. The shift has to happen on the full value,
// before it is narrowed to bool.
bool FlagSet(const CVtltSetupModel& m, unsigned bit) {
    return (m.GetSetupFlag() >> bit) & 1U;
}

class SetupModel : public ::testing::Test {
protected:
    void SetUp() override { Load(m_model, G2Blocks(), 2, L"Y1234567"); }
    CVtltSetupModel m_model;
};

// The list is ordered by parameter index. Byte 8 shows how packed fields combine: it holds 33,
// whose upper six bits give 8 half units, or 4.0, which added to EPAP 6.0 makes the IPAP 10.0 at
// index 9; its low two bits give Reslex 1 at index 6. Indexes 20 and 21 repeat the texts of 8 and
// 9.
TEST_F(SetupModel, DecodesEveryParameterOfTheSampleSetup) {
    const std::vector<std::wstring> expected = {
        L"6.0",  L"6.0", L"1.0", L"3",   L"30",  L"4.0",   L"1",  L"15.0", L"15.0", L"10.0", L"6.0",
        L"2.0",  L"0.5", L"2",   L"4",   L"3",   L"1.2",   L"12", L"ON",   L"150",  L"15.0", L"10.0",
        L"10",   L"3",   L"ON",  L"OFF", L"OFF", L"cmH2O", L"ON", L"LOW",  L"ON",   L"PM",   L"4.0",
        L"20.0", L"5",   L"85",  L"6",   L"40",  L"2",     L"ON", L"2"};
    // Stops the test on a size mismatch, because the loop below indexes the list up to
    // kParamCount.
    ASSERT_EQ(expected.size(), CVtltSetupModel::kParamCount);
    for (unsigned i = 0; i < CVtltSetupModel::kParamCount; ++i)
        EXPECT_EQ(m_model.GetParaValue(i), expected[i]) << "index " << i;
    EXPECT_EQ(m_model.GetCurrentMode(), 4);
    EXPECT_EQ(m_model.GetTypeText(), L"Luna G3");
    EXPECT_EQ(m_model.GetMaxPressureText(), L"30.0");
    // Decoding must not count as a change, or a freshly read device would appear edited.
    EXPECT_EQ(m_model.GetSetupFlag(), 0U);
}

TEST_F(SetupModel, DecodingTwiceGivesTheSameTextsAndLeavesTheSetupAlone) {
    const auto setup = m_model.Setup();
    std::vector<std::wstring> first;
    for (unsigned i = 0; i < CVtltSetupModel::kParamCount; ++i)
        first.push_back(m_model.GetParaValue(i));
    m_model.DecodeSetup();
    for (unsigned i = 0; i < CVtltSetupModel::kParamCount; ++i)
        EXPECT_EQ(m_model.GetParaValue(i), first[i]) << "index " << i;
    EXPECT_EQ(m_model.Setup(), setup);
}

// Writing back every decoded text must not move a single bit of the setup.
TEST_F(SetupModel, WritingBackEveryDecodedTextKeepsTheSetup) {
    const auto setup = m_model.Setup();
    // The return value is not checked here; a refused text would leave its flag bit clear and fail
    // the last expectation. The text is copied so that the argument cannot alias a string the
    // model rewrites.
    for (unsigned i = 0; i < CVtltSetupModel::kParamCount; ++i)
        m_model.SetValue(i, std::wstring(m_model.GetParaValue(i)));
    EXPECT_EQ(m_model.Setup(), setup);
    // Bits 0 to 40 are all set although no byte moved: a flag records that a value was accepted,
    // not that it differs from the old one.
    EXPECT_EQ(m_model.GetSetupFlag(), (std::uint64_t{1} << 41) - 1);
}

// One write and the field it must land in. The expected value is the byte after masking, not
// shifted down: E sens 8 is stored as 7 in bits 3 to 5, which reads 0x38. The stored text can
// differ from the text given, as when Enable becomes ON.
struct PackCase {
    const char* name;
    int mode;
    unsigned index;
    const wchar_t* text;
    int byte;
    std::uint8_t mask;
    std::uint8_t expected;
    const wchar_t* storedText;
};

class PackingOneParameter : public SetupModel, public ::testing::WithParamInterface<PackCase> {};

// The mode is set first because it can decide which byte a parameter uses. The flags are cleared
// after the preparation, so the mark checked at the end can only come from the write under test.
TEST_P(PackingOneParameter, ChangesOnlyItsFieldAndMarksIt) {
    const PackCase& c = GetParam();
    m_model.ChangeMode(c.mode);
    m_model.SetValue(9, L"12.0");
    m_model.ClearSetupFlags();
    // This has to be a copy, since it is compared with the setup after the write.
    auto before = m_model.Setup();
    m_model.SetValue(c.index, c.text);
    const auto& after = m_model.Setup();
    EXPECT_EQ(after[c.byte] & c.mask, c.expected);
    EXPECT_EQ(after[c.byte] & ~c.mask, before[c.byte] & ~c.mask) << "other bits of the byte";
    for (int i = 0; i < CVtltSetupModel::kSetupSize; ++i) {
        // EPAP is the one parameter here allowed to touch a second byte: byte 8 holds IPAP minus
        // EPAP and must be repacked to keep IPAP where it was.
        if (i != c.byte && !(c.index == 10 && i == 8)) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_TRUE(FlagSet(m_model, c.index));
    EXPECT_EQ(m_model.GetParaValue(c.index), c.storedText);
}

// Index 1 appears twice because its byte depends on the mode: byte 1 in mode 2, byte 0 in mode 1.
// The Ti case guards the conversion to tenths, as 0.7 has no exact binary form and cutting off a
// product just under 7 would store 6.
INSTANTIATE_TEST_SUITE_P(
    Table, PackingOneParameter,
    ::testing::Values(PackCase{"Epap", 4, 10, L"7.5", 1, 0xFF, 15, L"7.5"},
                      PackCase{"AltitudeThousands", 4, 38, L"2000", 3, 0xF0, 0x20, L"2000"},
                      PackCase{"AltitudeSmall", 4, 38, L"1", 3, 0xF0, 0x10, L"1"},
                      PackCase{"VtOff", 4, 19, L"OFF", 33, 0xFF, 0, L"OFF"},
                      PackCase{"Vt450", 4, 19, L"450", 33, 0xFF, 45, L"450"},
                      PackCase{"AutoOnEnable", 4, 24, L"Enable", 7, 0x01, 0x01, L"ON"},
                      PackCase{"AutoOnDisable", 4, 24, L"Disable", 7, 0x01, 0x00, L"OFF"},
                      PackCase{"TiTenthsNotOneBelow", 5, 16, L"0.7", 20, 0xFF, 7, L"0.7"},
                      PackCase{"ResRateKeepsTopBits", 5, 17, L"20", 14, 0x3F, 20, L"20"},
                      PackCase{"RiseTime", 4, 13, L"4", 15, 0xC0, 0xC0, L"4"},
                      PackCase{"ESens", 4, 15, L"8", 9, 0x38, 0x38, L"8"},
                      PackCase{"HeaterOff", 4, 23, L"OFF", 6, 0xFF, 0, L"OFF"},
                      PackCase{"UnitHpa", 4, 27, L"hPa", 7, 0x80, 0, L"hPa"},
                      PackCase{"BrightnessHigh", 4, 29, L"HIGH", 17, 0x0C, 0, L"HIGH"},
                      PackCase{"MaskFull", 4, 31, L"FM", 32, 0x07, 0, L"FM"},
                      PackCase{"MinApapInAuto", 2, 1, L"5.5", 1, 0xFF, 11, L"5.5"},
                      PackCase{"MinTpapInTitration", 1, 1, L"5.0", 0, 0xFF, 10, L"5.0"},
                      PackCase{"LowMv", 4, 34, L"50", 5, 0x7F, 50, L"50"}),
    [](const auto& info) { return std::string(info.param.name); });

// With IPAP at 12.0, raising EPAP to 7.5 leaves a difference of 4.5, which is 9 half units in the
// upper six bits. The Reslex level shares the byte and must survive.
TEST_F(SetupModel, EpapChangeRepacksTheDifference) {
    m_model.ChangeMode(4);
    m_model.SetValue(9, L"12.0");
    m_model.SetValue(10, L"7.5");
    EXPECT_EQ(m_model.Setup()[1], 15);
    EXPECT_EQ(m_model.Setup()[8] >> 2, 9);
    EXPECT_EQ(m_model.Setup()[8] & 3, 1) << "Reslex kept";
}

// Patient control is a separate bit in byte 17, so the level in byte 8 stays at 1 beneath it and
// the change is marked in bit 41 instead of bit 6. On decoding, the patient bit takes precedence
// over the level; OFF has to clear both.
TEST_F(SetupModel, PatientReslexSetsItsOwnFlagAndDecodesBack) {
    m_model.SetValue(6, L"patient");
    EXPECT_TRUE(m_model.Setup()[17] & 0x80);
    EXPECT_TRUE(FlagSet(m_model, 41));
    EXPECT_FALSE(FlagSet(m_model, 6));
    EXPECT_EQ(m_model.Setup()[8] & 3, 1) << "level kept";
    m_model.DecodeSetup();
    EXPECT_EQ(m_model.GetParaValue(6), L"patient");
    m_model.SetValue(6, L"OFF");
    EXPECT_FALSE(m_model.Setup()[17] & 0x80);
    EXPECT_EQ(m_model.Setup()[8] & 3, 0);
    m_model.DecodeSetup();
    EXPECT_EQ(m_model.GetParaValue(6), L"OFF");
}

TEST_F(SetupModel, VtTextsDecodeBackAsWritten) {
    m_model.SetValue(19, L"OFF");
    m_model.DecodeSetup();
    EXPECT_EQ(m_model.GetParaValue(19), L"OFF");
    m_model.SetValue(19, L"450");
    m_model.DecodeSetup();
    EXPECT_EQ(m_model.GetParaValue(19), L"450");
    // Altitude is kept as thousands in the upper nibble, so 1000 is stored as 1 and decodes as the
    // short form. The low nibble, 5 in the sample, belongs to the device and must not change.
    m_model.SetValue(38, L"1000");
    m_model.DecodeSetup();
    EXPECT_EQ(m_model.GetParaValue(38), L"1");
    EXPECT_EQ(m_model.Setup()[3] & 0x0F, 5);
}

// Indexes 20 and 21 are second views of 8 and 9, not fields of their own, so a write through
// either index has to show in both. 18.5 is stored as 37 half units; IPAP 11.0 over EPAP 6.0 packs
// a difference of 10.
TEST_F(SetupModel, VtVariantsShowAndChangeTheMaxIpapAndIpapTexts) {
    m_model.SetValue(8, L"16.0");
    EXPECT_EQ(m_model.GetParaValue(20), L"16.0");
    m_model.SetValue(20, L"18.5");
    EXPECT_EQ(m_model.GetParaValue(8), L"18.5");
    EXPECT_EQ(m_model.GetParaValue(20), L"18.5");
    EXPECT_EQ(m_model.Setup()[12], 37);
    m_model.SetValue(21, L"11.0");
    EXPECT_EQ(m_model.GetParaValue(9), L"11.0");
    EXPECT_EQ(m_model.Setup()[8] >> 2, 10);
}

TEST_F(SetupModel, UnknownMaskTypeChangesNothing) {
    const auto setup = m_model.Setup();
    m_model.SetValue(31, L"XL");
    EXPECT_EQ(m_model.GetParaValue(31), L"PM");
    EXPECT_EQ(m_model.Setup(), setup);
    EXPECT_EQ(m_model.GetSetupFlag(), 0U);
}

// Index 41 is the first one past the table, yet bit 41 of the flag word is in use for patient
// Reslex. A write to it must therefore be stopped before any flag is set.
TEST_F(SetupModel, IndexesOutsideTheTableAreEmpty) {
    EXPECT_EQ(m_model.GetParaValue(41), L"");
    EXPECT_EQ(m_model.GetParaName(41), L"");
    EXPECT_EQ(m_model.GetParaDefaultValue(99), L"");
    EXPECT_EQ(m_model.GetParaMax(41), 0.0F);
    const auto setup = m_model.Setup();
    m_model.SetValue(41, L"1");
    EXPECT_EQ(m_model.Setup(), setup);
    EXPECT_EQ(m_model.GetSetupFlag(), 0U);
}

TEST(SetupModelModes, ChangeModeWritesTheCodeByTheSerial) {
    struct Case {
        std::wstring serial;
        int mode;
        int code;
    };
    // The code in the upper nibble of byte 13 is not the mode number and depends on the serial:
    // mode 7 is written as 6 for Y and U but as 1 for E, where mode 3 also becomes 1.
    for (const Case& c : {Case{L"Y100", 7, 6}, Case{L"U100", 7, 6}, Case{L"E100", 7, 1}, Case{L"E100", 1, 5},
                          Case{L"E100", 6, 4}, Case{L"E100", 3, 1}}) {
        CVtltSetupModel model;
        Load(model, G2Blocks(), 2, c.serial);
        model.ChangeMode(c.mode);
        EXPECT_EQ(model.Setup()[13] >> 4, c.code) << "mode " << c.mode;
        EXPECT_EQ(model.Setup()[13] & 0x0F, 3);
        EXPECT_EQ(model.GetCurrentMode(), c.mode);
        EXPECT_TRUE(FlagSet(model, 42));
    }
    CVtltSetupModel model;
    Load(model, G2Blocks(), 2, L"E1");
    // A mode outside the table leaves the byte untouched, both code and sensitivity.
    model.ChangeMode(9);
    EXPECT_EQ(model.Setup()[13], 0x23);
    EXPECT_EQ(CVtltSetupModel::GetModeName(9), L"");
    EXPECT_EQ(CVtltSetupModel::GetModeName(5), L"S/T");
}

TEST(SetupModelIdentity, Generation2ModesFromCapabilityAndSerial) {
    struct Case {
        unsigned cf;
        std::wstring serial;
        int supported;
        int modeForCode1;
    };
    const int cpap = kModeBit(0), autoM = kModeBit(2), autoCpap = kModeBit(3), autoS = kModeBit(7);
    // The setup code is 1 in every case; only the capability bits and the serial decide what it
    // means. The current mode is not confined to the supported ones: capability 0x03 supports mode
    // 0 alone, yet the code still decodes to mode 2.
    for (const Case& c : {Case{0x87, L"E1", cpap | autoS, 7}, Case{0x86, L"E1", cpap | autoM | autoS, 2},
                          Case{0x03, L"E1", cpap, 2}, Case{0x06, L"Y1", cpap | autoCpap, 3},
                          Case{0x3A, L"T1", cpap | kModeBit(4) | kModeBit(5) | kModeBit(6), 2}}) {
        DeviceBlocks blocks = G2Blocks(c.cf);
        blocks.setup[13] = 0x13;
        CVtltSetupModel model;
        Load(model, blocks, 2, c.serial);
        EXPECT_EQ(model.GetSupportMode(), c.supported) << "cf " << c.cf;
        EXPECT_EQ(model.GetCurrentMode(), c.modeForCode1) << "cf " << c.cf;
    }
}

TEST(SetupModelIdentity, Generation1BpapWithOptionBits) {
    CVtltSetupModel model;
    Load(model, G1Blocks(4, 0x07), 1, L"A1");
    EXPECT_EQ(model.GetTypeText(), L"BPAP");
    EXPECT_EQ(model.GetSupportMode(), kModeBit(3) | kModeBit(4) | kModeBit(5) | kModeBit(6));
    EXPECT_EQ(model.GetMaxPressureText(), L"25.0");

    // Option bit 4 is the only difference from the device above; with it, code 1 means mode 7 and
    // the maximum rises from 25.0 to 30.0.
    DeviceBlocks blocks = G1Blocks(4, 0x17);
    blocks.setup[13] = 0x13;
    Load(model, blocks, 1, L"A1");
    EXPECT_EQ(model.GetCurrentMode(), 7);
    EXPECT_EQ(model.GetMaxPressureText(), L"30.0");

    Load(model, G1Blocks(2, 0x20), 1, L"A1");
    EXPECT_EQ(model.GetTypeText(), L"AUTO");
    EXPECT_EQ(model.GetSupportMode(), kModeBit(0) | kModeBit(2));
    EXPECT_EQ(model.GetMaxPressureText(), L"20.0");

    // Needs the same model object as the load before it, since the AUTO expected here is left over
    // from type 2.
    blocks = G1Blocks(7, 0);
    Load(model, blocks, 1, L"A1");
    EXPECT_EQ(model.GetTypeText(), L"AUTO") << "unknown type keeps the last";
}

TEST(SetupModelNames, FollowGenerationAndMode) {
    CVtltSetupModel model;
    // No device has been loaded yet, so names that depend on the generation give the placeholder.
    // The trailing spaces of the IPAP name are part of the expected text.
    EXPECT_EQ(model.GetParaName(5), L"Unknow");
    EXPECT_EQ(model.GetParaName(26), L"Unknow");
    EXPECT_EQ(model.GetParaName(9), L"IPAP             ");
    Load(model, G1Blocks(4, 7), 1, L"A1");
    EXPECT_EQ(model.GetParaName(5), L"Init EPAP");
    EXPECT_EQ(model.GetParaName(26), L"DelayOff");
    EXPECT_EQ(model.GetParaName(30), L"Alert");
    model.ChangeMode(1);
    EXPECT_EQ(model.GetParaName(7), L"Max APAP");
    EXPECT_EQ(model.GetParaName(1), L"Min TPAP");
    EXPECT_EQ(model.GetParaName(5), L"Init P");
    Load(model, G2Blocks(), 2, L"E1");
    model.ChangeMode(1);
    EXPECT_EQ(model.GetParaName(7), L"Max TPAP");
    EXPECT_EQ(model.GetParaName(5), L"Ramp P");
    EXPECT_EQ(model.GetParaName(30), L"Leak Alert");
    model.ChangeMode(4);
    EXPECT_EQ(model.GetParaName(7), L"Unknow");
}

TEST_F(SetupModel, BoundsFollowTheOtherTexts) {
    // IPAP 28.0 as a device reports it, once with a maximum pressure of 30, once of 20.
    for (const auto& [highest, epapMax] : {std::pair<std::uint8_t, float>{30, 25.0F}, {20, 20.0F}}) {
        DeviceBlocks blocks = G2Blocks(0x3E, highest);
        // 44 half units are 22.0, which over EPAP 6.0 gives IPAP 28.0.
        blocks.setup[8] = (44 << 2) | 1;
        CVtltSetupModel high;
        Load(high, blocks, 2, L"E1");
        ASSERT_EQ(high.GetParaValue(9), L"28.0");
        EXPECT_EQ(high.GetParaMax(10), epapMax) << "maximum pressure " << int{highest};
    }
    m_model.SetValue(12, L"0.2");
    // The lower bound of Ti Max follows Ti Min but does not drop under 0.3, so a Ti Min of 0.2
    // does not pull it down.
    EXPECT_FLOAT_EQ(m_model.GetParaMin(11), 0.3F);
    m_model.SetValue(12, L"0.6");
    EXPECT_FLOAT_EQ(m_model.GetParaMin(11), 0.6F);
    // VT active in mode S: IPAP limited by the VT Max IPAP and the maximum pressure.
    m_model.SetValue(8, L"15.0");
    EXPECT_EQ(m_model.GetParaMax(9), 15.0F);
    m_model.SetValue(19, L"OFF");
    EXPECT_EQ(m_model.GetParaMax(9), 30.0F);
    // VT is still OFF from the step above, but in mode 7 Max IPAP limits IPAP regardless. In turn,
    // the current IPAP 10.0 becomes the lower bound of Max IPAP.
    m_model.ChangeMode(7);
    EXPECT_EQ(m_model.GetParaMax(9), 15.0F);
    EXPECT_EQ(m_model.GetParaMin(8), 10.0F);
    EXPECT_EQ(m_model.GetParaStep(19), 10.0F);
    EXPECT_EQ(m_model.GetParaMax(33), 31.0F);
    EXPECT_EQ(m_model.GetParaMax(32), 29.0F);
    m_model.SetValue(17, L"20");
    m_model.SetValue(16, L"1.0");
    // Both limits fit a Ti of at most half a breath: at rate 20 a breath lasts 3.0 s, leaving 1.5,
    // and a Ti of 1.0 allows 60 / 2.0 = 30 breaths.
    EXPECT_FLOAT_EQ(m_model.GetParaMax(16), 1.5F);
    EXPECT_FLOAT_EQ(m_model.GetParaMax(17), 30.0F);
}

TEST_F(SetupModel, BasePressureFollowsTheMode) {
    m_model.ChangeMode(4);
    EXPECT_EQ(m_model.GetPress(), 6.0F);
    EXPECT_EQ(m_model.GetIPAP(), 10.0F);
    // Indexes 0, 1 and 10 all decode to 6.0 from the sample. Different values are needed to show
    // which of them each mode takes as its base pressure.
    m_model.SetValue(1, L"5.0");
    m_model.SetValue(0, L"7.0");
    m_model.ChangeMode(2);
    EXPECT_EQ(m_model.GetPress(), 5.0F);
    EXPECT_EQ(m_model.GetIPAP(), 0.0F);
    m_model.ChangeMode(0);
    EXPECT_EQ(m_model.GetPress(), 7.0F);
    EXPECT_EQ(m_model.IsVT(), 0);
    m_model.ChangeMode(5);
    EXPECT_EQ(m_model.IsVT(), 1);
}

TEST_F(SetupModel, VisibleListsPerGroup) {
    // The leftover 99 shows that the call replaces the contents of the list instead of appending
    // to it.
    std::vector<int> v{99};
    m_model.InitialVector(20, v);
    EXPECT_THAT(v, ElementsAre(22, 23, 24, 25, 26, 27, 28, 29, 30, 31));
    m_model.InitialVector(4, v);
    EXPECT_THAT(v, ElementsAre(9, 10, 4, 5, 6, 11, 12, 13, 14, 15, 18, 19, 20));
    m_model.InitialVector(7, v);
    EXPECT_THAT(v, ElementsAre(9, 10, 4, 5, 6, 8, 13, 14, 15));
    m_model.InitialVector(8, v);
    EXPECT_TRUE(v.empty());

    CVtltSetupModel g1;
    Load(g1, G1Blocks(4, 0x07), 1, L"A1"); // T supported, no Reslex capability
    g1.InitialVector(20, v);
    EXPECT_THAT(v, ElementsAre(22, 23, 38, 24, 25, 27, 26, 39, 28));
    g1.InitialVector(4, v);
    EXPECT_THAT(v, ElementsAre(9, 10, 5, 2, 13, 14, 15));
    Load(g1, G1Blocks(4, 0x03), 1, L"A1");
    g1.InitialVector(20, v);
    EXPECT_THAT(v, ElementsAre(22, 23, 38, 24, 25, 27, 26, 39, 28, 30));

    CVtltSetupModel none;
    none.InitialVector(0, v);
    EXPECT_TRUE(v.empty());
}

// The record spreads the packed setup over 44 bytes, one field in each. Values stay raw, so byte
// 15 is the pressure difference 8 in half units, but byte 21 holds the decoded mode 4 and not the
// device's code 2.
TEST_F(SetupModel, UnpackedRecordHasEveryField) {
    const unsigned char* u = m_model.GetOriginalStruct();
    const std::vector<int> expected = {8, 12, 10, 2,  2,  5,  1, 3, 1,  0, 1, 1,  0,    1, 1,
                                       8, 3,  2,  40, 1,  30, 4, 3, 12, 2, 1, 30, 1,    1, 1,
                                       0, 5,  20, 12, 40, 8,  7, 6, 85, 2, 1, 1,  0x99, 15};
    ASSERT_EQ(expected.size(), 44U);
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ(u[i], expected[i]) << "byte " << i;
    m_model.SetValue(6, L"patient");
    m_model.ChangeMode(6);
    // Fetched again after the changes, so the test does not rely on the earlier pointer following
    // them.
    u = m_model.GetOriginalStruct();
    EXPECT_EQ(u[30], 2);
    EXPECT_EQ(u[21], 6);
}

} // namespace
} // namespace QEL::Titration::Test
