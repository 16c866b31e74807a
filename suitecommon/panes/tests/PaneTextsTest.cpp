// The texts the panes and the export share, the Events.txt writer, the HRV
// row texts and the channel property checks, without windows.

#include "suitecommon/panes/CChannelPropRules.h"
#include "suitecommon/panes/CEventsTxtWriter.h"
#include "suitecommon/panes/CHrvRows.h"
#include "suitecommon/panes/CListTexts.h"
#include "suitecommon/panes/tests/PaneTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace PaneTest;
using QEL::VY7::Common::CChannelPropRules;
using QEL::VY7::Common::CEventsTxtWriter;
using QEL::VY7::Common::CHrvRows;
using QEL::VY7::Common::CListTexts;
using Check = CChannelPropRules::Check;

namespace {

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened yields an
// empty string, so callers check the size or the content.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The offset stands first in the table but second in the call. An epoch boundary belongs to the
// later epoch: (37000 - 7000) / 30000 + 1 = 2, while 36999 still gives 1. The 45000 ms cases rule
// out rounding to the nearest epoch.
TEST(ListTexts, EpochsCountThirtySecondsFromTheReviewOffset) {
    const struct {
        int offset;
        int time;
        int epoch;
    } cases[] = {{0, 0, 1},        {0, 29999, 1},    {0, 30000, 2},    {0, 45000, 2},
                 {7000, 36999, 1}, {7000, 37000, 2}, {7000, 52000, 2}, {7000, 7000 + 12 * 30000, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(CListTexts::EpochOf(c.time, c.offset), c.epoch) << c.offset << " " << c.time;
}

// Fractions are cut, not rounded: 15999 ms after the start is still second 15, and 59999 ms reads
// 0:59.9 instead of 1:00.0. Two hours and one second after 22:10:00 the clock has wrapped past
// midnight. The hour part of a duration appears from 3600000 ms on.
TEST(ListTexts, ClockTimesAndDurations) {
    const double start = NightStart();
    EXPECT_EQ(CListTexts::ClockText(start, 0), "22:10:00");
    EXPECT_EQ(CListTexts::ClockText(start, 15999), "22:10:15");
    EXPECT_EQ(CListTexts::ClockText(start, 2 * 3600000 + 1000), "00:10:01");
    const struct {
        int ms;
        const char* text;
    } durations[] = {{15300, "0:15.3"}, {3725050, "1:02:05.0"}, {0, "0:00.0"},
                     {59999, "0:59.9"}, {60000, "1:00.0"},      {3600000, "1:00:00.0"}};
    for (const auto& d : durations)
        EXPECT_EQ(CListTexts::DurationText(d.ms), d.text) << d.ms;
}

// The desaturation is the first value minus the second, 96 - 88 = 8; the third part does not
// supply it. Dashes are carried through to all three places, and a detail with fewer than three
// parts gives an empty text.
TEST(ListTexts, DetailsGiveTheDesaturationSummaryOrNothing) {
    English english;
    ASSERT_TRUE(english.IsReady());
    const struct {
        const char* detail;
        const char* text;
    } cases[] = {{"96|88|0", "Initial SpO2: 96, Lowest SpO2: 88, Desaturation: 8"},
                 {"  93|90|1 ", "Initial SpO2: 93, Lowest SpO2: 90, Desaturation: 3"},
                 {"-|-|-", "Initial SpO2: -, Lowest SpO2: -, Desaturation: -"},
                 {"abc", ""},
                 {"96|88", ""},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(CListTexts::DetailText(c.detail), c.text) << c.detail;
}

TEST(EventsTxtWriter, LinesArePaddedFieldsEachEndingInATab) {
    const std::u16string line = CEventsTxtWriter::FormatLine(
        {"12", "N2", "Obstructive Apnea", "22:16:00", "0:15.3", "a detail that is longer than fourteen"});
    // A field longer than its column is written in full, so the long detail is neither cut nor
    // padded.
    EXPECT_EQ(line,
              u" 12        \tN2              \tObstructive Apnea       \t22:16:00      \t0:15.3        \t"
              u"a detail that is longer than fourteen\t\r\n");
    // Widths count UTF-16 units, not bytes.
    EXPECT_EQ(CEventsTxtWriter::FormatLine({"1", "\xC3\x9C", "", "", "", ""}).substr(0, 30),
              std::u16string(u" 1         \t\u00DC               \t     ").substr(0, 30));
}

TEST(EventsTxtWriter, ALongExportHoldsTheMarkTheHeaderAndEveryLine) {
    const fs::path dir = fs::path(testing::TempDir()) / ("events-txt-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "Events.txt";
    std::vector<CEventsTxtWriter::Fields> rows;
    // Three rows share an epoch number, so the last row, i = 2499, carries 2499 / 3 + 1 = 834.
    for (int i = 0; i < 2500; ++i)
        rows.push_back({std::to_string(i / 3 + 1), "N2", "Hypopnea", "23:00:00", "0:12.0", ""});
    std::string error;
    ASSERT_TRUE(CEventsTxtWriter::Write(file, {"Epoch", "Stage", "Event", "Start", "Duration", "Detail"},
                                        rows, error))
        << error;
    const std::string bytes = ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16, which is why the units below are put
    // together low byte first.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    ASSERT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // Starts behind the mark. The casts to unsigned char stop bytes from 0x80 up from being
    // sign-extended, which would set the high bits of the combined unit.
    for (std::size_t i = 2; i < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
    int lines = 0;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find(u"\r\n", from)) != std::u16string::npos; from = end + 2) {
        // Rejects an empty line and keeps end - 1 inside the current line; with end at 0 the index
        // would wrap around.
        ASSERT_GT(end, from);
        EXPECT_EQ(text[end - 1], u'\t') << "line " << lines;
        ++lines;
    }
    // After the loop from stands just behind the last line break, so equality proves that no
    // unfinished line follows it.
    EXPECT_EQ(from, text.size());
    // One header line plus 2500 rows.
    EXPECT_EQ(lines, 2501);
    EXPECT_EQ(text.substr(0, 12), u" Epoch     \t");
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

TEST(EventsTxtWriter, AFailedExportLeavesNoFileAndTheOldOneUntouched) {
    const fs::path dir = fs::path(testing::TempDir()) / ("events-fail-" + std::to_string(::getpid()));
    // Clears leftovers, because the first case relies on the folder being absent and checks that
    // Write() does not create it.
    fs::remove_all(dir);
    std::string error;
    // No such folder.
    EXPECT_FALSE(CEventsTxtWriter::Write(dir / "Events.txt", {}, {}, error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(fs::exists(dir));
    // The target is a folder: nothing replaces it, no temporary file stays.
    fs::create_directories(dir / "Events.txt");
    // Without this the message of the first failure would satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(CEventsTxtWriter::Write(dir / "Events.txt", {}, {{"1", "W", "", "", "", ""}}, error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(fs::is_directory(dir / "Events.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // An abandoned export keeps the previous file as it was.
    fs::remove_all(dir / "Events.txt");
    { std::ofstream(dir / "Events.txt") << "old"; }
    {
        // The writer is destroyed after one line without any finishing call. Its lines must
        // therefore not reach the target before the export is complete, and whatever it wrote them
        // to has to be gone once the scope ends.
        CEventsTxtWriter writer;
        ASSERT_TRUE(writer.Begin(dir / "Events.txt", {"a", "b", "c", "d", "e", "f"}, error));
        EXPECT_TRUE(writer.AddLine({"1", "W", "", "", "", ""}));
    }
    EXPECT_EQ(ReadBytes(dir / "Events.txt"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

// Measures are rounded to two decimals, 45.678 to 45.68 and 1.7046 to 1.70, and a zero is shown as
// 0.00 instead of a blank. Of the time only the clock part appears, so the 1900 date is a mere
// filler.
TEST(HrvRows, MeasuresShowTwoDecimalsAndIntervalsWholeNumbers) {
    Entity::EcgHRVInfo info;
    info.Index = 7;
    info.Time = Entity::StudyDateTime::FromParts(1900, 1, 1, 2, 15, 30);
    info.MaxRR = 1210;
    info.AvgRR = 950;
    info.MinRR = 700;
    info.SDNN = 45.678;
    info.CV = 4.8;
    info.rMSSd = 31.004;
    info.VLF = 0;
    info.LF = 512.25;
    info.HF = 300.5;
    info.LH = 1.7046;
    const CHrvRows::Texts expected{"7",    "02:15:30", "1210", "950",    "700",    "45.68",
                                   "4.80", "31.00",    "0.00", "512.25", "300.50", "1.70"};
    EXPECT_EQ(CHrvRows::RowTexts(info), expected);
}

// The label comes back trimmed through the second argument, so a text of blanks alone counts as
// empty and is refused.
TEST(ChannelPropRules, LabelsHaveOneToTwentyFourCharacters) {
    std::string label;
    EXPECT_TRUE(CChannelPropRules::CheckLabel("  Flow  ", label));
    EXPECT_EQ(label, "Flow");
    EXPECT_TRUE(CChannelPropRules::CheckLabel(std::string(24, 'x'), label));
    EXPECT_FALSE(CChannelPropRules::CheckLabel(std::string(25, 'x'), label));
    EXPECT_FALSE(CChannelPropRules::CheckLabel("", label));
    EXPECT_FALSE(CChannelPropRules::CheckLabel("   ", label));
    // Characters, not bytes: 24 umlauts are 48 bytes.
    std::string umlauts;
    // Each round adds one two-byte letter, so a check that counted bytes would see 48 and refuse.
    for (int i = 0; i < 24; ++i)
        umlauts += "\xC3\xBC";
    EXPECT_TRUE(CChannelPropRules::CheckLabel(umlauts, label));
}

TEST(ChannelPropRules, ZoomAndCornerChecks) {
    const struct {
        const char* text;
        Check check;
    } zooms[] = {{"2", Check::Accept},
                 {"0.5", Check::Accept},
                 {".25", Check::Accept},
                 {"1.", Check::Accept},
                 {"0", Check::RefuseWithTip},
                 {"abc", Check::RefuseWithTip},
                 {"-1", Check::RefuseWithTip},
                 {"0.00001", Check::RefuseSilently},
                 {"0.00005", Check::RefuseSilently},
                 {"0.00006", Check::Accept}};
    // Text that is no number, zero and negative values are refused with a tip. A positive value up
    // to and including 0.00005 is refused without one, and 0.00006 is the first accepted here.
    for (const auto& z : zooms) {
        double zoom = 0;
        EXPECT_EQ(CChannelPropRules::CheckZoom(z.text, zoom), z.check) << z.text;
    }
    // A 250 Hz channel with a high-pass of 0.3 Hz, then without one.
    const struct {
        const char* text;
        double highPass;
        Check check;
    } lows[] = {{"0.2", 0.3, Check::RefuseWithSecondTip},
                {"0.3", 0.3, Check::RefuseWithSecondTip},
                {"125", 0.3, Check::Accept},
                {"125.5", 0.3, Check::RefuseWithSecondTip},
                {"0.2", -1, Check::Accept},
                {"x", 0.3, Check::RefuseWithTip}};
    // The low-pass must lie strictly above the high-pass, so 0.3 against 0.3 is refused, and may
    // reach half the sampling rate: 250 / 2 = 125 passes, 125.5 does not. A high-pass of -1 means
    // there is none, which lets 0.2 through.
    for (const auto& l : lows) {
        double corner = -1;
        EXPECT_EQ(CChannelPropRules::CheckLowPass(l.text, l.highPass, 250, corner), l.check) << l.text;
    }
    const struct {
        const char* text;
        double lowPass;
        Check check;
    } highs[] = {{"0.3", 35, Check::Accept},
                 {"35", 35, Check::RefuseWithSecondTip},
                 {"125", -1, Check::Accept},
                 {"126", -1, Check::RefuseWithSecondTip},
                 {"0", -1, Check::RefuseWithTip}};
    // The mirror image of the low-pass check: strictly below the low-pass, or up to 125 when that
    // is -1. Zero is no usable corner and gets the first tip.
    for (const auto& h : highs) {
        double corner = -1;
        EXPECT_EQ(CChannelPropRules::CheckHighPass(h.text, h.lowPass, 250, corner), h.check) << h.text;
    }
}

TEST(ChannelPropRules, LimitsAndNumbersAsTheListShowsThem) {
    // A shown value is divided by the ratio: 100 / 0.1 = 1000.
    EXPECT_EQ(CChannelPropRules::RawLimit(100, 0.1), 1000);
    // -0.26 / 0.5 is -0.52, which becomes 0 and not the nearest whole number, -1.
    EXPECT_EQ(CChannelPropRules::RawLimit(-0.26, 0.5), 0);
    // Both ends of the range from -8388608 to 8388607 are allowed, but a limit equal to the
    // opposite one is refused.
    EXPECT_TRUE(CChannelPropRules::CheckLowerLimit(-8388608, 0));
    EXPECT_FALSE(CChannelPropRules::CheckLowerLimit(-8388609, 0));
    EXPECT_FALSE(CChannelPropRules::CheckLowerLimit(100, 100));
    EXPECT_TRUE(CChannelPropRules::CheckUpperLimit(8388607, 0));
    EXPECT_FALSE(CChannelPropRules::CheckUpperLimit(8388608, 0));
    EXPECT_FALSE(CChannelPropRules::CheckUpperLimit(50, 50));
    EXPECT_EQ(CChannelPropRules::LimitText(99.5, 0), "100");
    EXPECT_EQ(CChannelPropRules::LimitText(99.456, 2), "99.46");
    // Three decimals are the default for corners; the second argument overrides it.
    EXPECT_EQ(CChannelPropRules::CornerText(0.3), "0.300");
    EXPECT_EQ(CChannelPropRules::CornerText(0.3, 2), "0.30");
    EXPECT_EQ(CChannelPropRules::ZoomText(2), "2.0000");
}

} // namespace
