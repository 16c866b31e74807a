// The patient dialogs' rules without a window: field rules, the check order
// of both dialogs, BMI and durations, the search grid's cell texts.

#include "foundation/uitoolkit/CEncoding.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/dialogs/CPatientFindTable.h"
#include "suitecommon/dialogs/CPatientInfoChecker.h"
#include "suitecommon/dialogs/CPatientInfoRules.h"
#include "suitecommon/dialogs/CRQPatientInfoChecker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace QEL::VY7::Common;
using QEL::VY7::Entity::Patient;
using QEL::VY7::Entity::StudyDateTime;
namespace fs = std::filesystem;

namespace {

using Rules = CPatientInfoRules;

// One input text and whether the rule under test should accept it.
struct RuleCase {
    const char* text;
    bool passes;
};

// Runs one rule over a list of texts. The expectations do not stop at the first failure, so a
// single run lists every wrong case with the rule's name and the text. The check must return bool,
// which is why callers wrap the rules and compare their result with 1.
template <typename Check>
void ExpectRule(const char* rule, std::initializer_list<RuleCase> cases, Check check) {
    for (const RuleCase& c : cases)
        EXPECT_EQ(check(c.text), c.passes) << rule << " \"" << c.text << "\"";
}

TEST(CPatientInfoRulesTest, HeightWeightAndBodyMeasuresFollowTheirPatternsAndRanges) {
    float value = 0;
    // Both limits belong to the range: 30 and 300 pass, 29.9 and 300.1 fail. "030" equals 30 as a
    // number, so only the pattern can refuse it; a leading zero before another digit is not
    // allowed, nor is a point without digits on both sides.
    ExpectRule("height",
               {{"30", true},
                {"300", true},
                {"170.5", true},
                {"29.9", false},
                {"300.1", false},
                {"030", false},
                {"1.", false},
                {".5", false},
                {"0", false},
                {"abc", false}},
               [&](const char* text) { return Rules::CheckHeight(text, value) == 1; });
    ExpectRule("weight", {{"1", true}, {"500", true}, {"0.5", false}, {"500.1", false}},
               [&](const char* text) { return Rules::CheckWeight(text, value) == 1; });
    // Unlike height and weight, these measures may be 0. "01" would be in range as a number and
    // fails on its leading zero alone.
    ExpectRule("waist and pressures",
               {{"0", true},
                {"0.5", true},
                {"999.9", true},
                {"1000", false},
                {"00", false},
                {"01", false},
                {"0.", false}},
               [&](const char* text) { return Rules::CheckBodyMeasure(text, value) == 1; });
    // The recorder pattern is looser about the point, so "170." passes here although "0." fails
    // above. The lower limit of 0.0 is itself excluded: "0" and "0.0" fail while "0.5" passes. The
    // upper limit 999.9 is included.
    ExpectRule("recorder block measures",
               {{"0", false}, {"0.0", false}, {"0.5", true}, {"120", true}, {"170.", true}, {"999.9", true}},
               [&](const char* text) {
                   return Rules::CheckMeasure(text, Rules::Pattern::RecorderBlock, 0.0, 999.9, value) == 1;
               });
    // Empty input is a success, not a failure. Callers must look at the value, where -1 means no
    // measure, and not only at the return code.
    EXPECT_EQ(Rules::CheckHeight("", value), 1);
    EXPECT_EQ(value, -1.0f) << "an empty measure is not given";
}

TEST(CPatientInfoRulesTest, AgeIsEmptyOrOneTo120) {
    int age = 0;
    // Age is judged by its number, so the leading zero in "0120" is accepted, in contrast to the
    // height rule. Eight zeros still amount to 0 and fail the lower limit of 1.
    ExpectRule("age",
               {{"1", true},
                {"120", true},
                {"0", false},
                {"121", false},
                {"0120", true},
                {"-1", false},
                {"1a", false},
                {"00000000", false}},
               [&](const char* text) { return Rules::CheckAge(text, age) == 1; });
    ASSERT_EQ(Rules::CheckAge("", age), 1);
    EXPECT_EQ(age, -1);
}

TEST(CPatientInfoRulesTest, BmiAndShownMeasures) {
    // 70 * 10000 / (170 * 170) is 24.2214..., shown with three decimals. Blanks around the numbers
    // are ignored. A missing weight or a height of 0 gives an empty text, so no division by zero
    // reaches the display.
    EXPECT_EQ(Rules::FormatBMI("170", "70"), "24.221");
    EXPECT_EQ(Rules::FormatBMI(" 170 ", "70"), "24.221");
    EXPECT_EQ(Rules::FormatBMI("170", ""), "");
    EXPECT_EQ(Rules::FormatBMI("0", "70"), "");
    EXPECT_FLOAT_EQ(Rules::ComputeBMI(170.0f, 70.0f), 70.0f * 10000.0f / (170.0f * 170.0f));
    // A weight of -1 goes through the formula and gives about -0.35, not exactly -1. Code that
    // asks whether a BMI was given must therefore test for a negative value; only a missing height
    // yields -1 itself.
    EXPECT_LT(Rules::ComputeBMI(170.0f, -1.0f), 0.0f) << "a height without weight stores as not given";
    EXPECT_EQ(Rules::ComputeBMI(-1.0f, 70.0f), -1.0f);
    // Whole numbers lose their decimals, and both 0 and -1 become an empty text.
    EXPECT_EQ(Rules::FormatMeasure(170.0f), "170");
    EXPECT_EQ(Rules::FormatMeasure(88.5f), "88.5");
    EXPECT_EQ(Rules::FormatMeasure(0.0f), "");
    EXPECT_EQ(Rules::FormatMeasure(-1.0f), "");
    EXPECT_EQ(Rules::FormatAge(60), "60");
    EXPECT_EQ(Rules::FormatAge(-1), "") << "the stored 'not given' must not block the age rule";
    // Characters are counted, not bytes: in UTF-8 this text takes 1 + 1 + 2 + 1 + 3 = 8 bytes.
    EXPECT_EQ(Rules::CharCount("Zoë 张"), 5u);
}

// Holds a form that passes every rule, based on a real temporary folder, together with the outputs
// of the check. Tests spoil or add single fields and call Run(), so a failure can be traced to
// that change.
class CPatientInfoCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side from deleting each other's
        // folder in TearDown().
        m_dir = fs::path(::testing::TempDir()) / ("checker-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The form is rebuilt from scratch because some tests call SetUp() again in mid-test. The
        // patient, GUID and data folder outputs are not reset here and keep what the last run
        // wrote.
        m_form = PatientInfoForm();
        m_form.name = "  Ada Lovelace ";
        m_form.age = "60";
        m_form.dataDir = m_dir.string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A reader that reports `mb` megabytes, or nothing.
    static CPatientInfoChecker::FreeSpaceReader Space(long long mb) {
        return [mb](const fs::path&, std::uint64_t& bytes) {
            // Negative megabytes stand for a disk that cannot be read: the reader returns 0 and
            // leaves the byte count untouched.
            if (mb < 0)
                return 0;
            bytes = static_cast<std::uint64_t>(mb) << 20;
            return 1;
        };
    }

    // The outputs land in members, so a test can inspect both the failure returned and what the
    // check had written by then.
    FieldFailure Run(const CPatientInfoChecker& checker) {
        return checker.Check(m_form, m_patient, m_guid, m_dataDir);
    }

    fs::path m_dir;
    PatientInfoForm m_form;
    Patient m_patient;
    std::string m_guid;
    std::string m_dataDir;
};

TEST_F(CPatientInfoCheckerTest, ValidFormFillsTheRecordAndANewGuidUnderTheFolder) {
    m_form.height = "170";
    m_form.weight = "70";
    m_form.protocol = " PSG ";
    m_form.watchKeeper = "R. Ito";
    m_form.remark = "  keeps its blanks ";
    // A leftover index is planted to show that the check resets it and does not merely leave a
    // fresh record alone.
    m_patient.Index = 9;
    ASSERT_FALSE(Run(CPatientInfoChecker(Space(5000))).Failed());
    EXPECT_EQ(m_patient.Index, 0);
    EXPECT_EQ(m_patient.Name, "Ada Lovelace");
    EXPECT_EQ(m_patient.Age, 60);
    EXPECT_NEAR(m_patient.BMI, 24.2214, 1e-4);
    // The remark keeps its outer blanks, while the name and the protocol are trimmed.
    EXPECT_EQ(m_patient.Remark, "  keeps its blanks ");
    EXPECT_EQ(m_patient.ProtocolName, "PSG");
    EXPECT_EQ(m_patient.WatchKeeper, "R. Ito");
    EXPECT_EQ(m_dataDir, m_dir.string());
    EXPECT_EQ(m_guid.size(), 38u);
    // The check hands out a new GUID but does not create a folder of that name.
    EXPECT_FALSE(fs::exists(m_dir / m_guid));
}

TEST_F(CPatientInfoCheckerTest, FirstFailingFieldIsReportedWithItsKeys) {
    // Each row names a way to spoil the valid form and the field and tip key that must be
    // reported. The lambdas capture nothing, so they convert to the plain function pointer.
    const struct {
        const char* name;
        void (*breakIt)(PatientInfoForm&);
        PatientField field;
        const char* tipKey;
    } cases[] = {
        {"empty name", [](PatientInfoForm& f) { f.name = "   "; }, PatientField::Name,
         "common_patient_info_name_tip"},
        {"49-character name", [](PatientInfoForm& f) { f.name = std::string(49, 'x'); }, PatientField::Name,
         "common_patient_info_name_tip"},
        {"age 0", [](PatientInfoForm& f) { f.age = "0"; }, PatientField::Age, "common_patient_info_age_tip"},
        {"long phone", [](PatientInfoForm& f) { f.phone = std::string(25, '1'); }, PatientField::Phone,
         "common_patient_info_phone_tip"},
        {"height before weight",
         [](PatientInfoForm& f) {
             // Both values are out of range. Getting the height back proves that it is checked
             // before the weight.
             f.height = "29.9";
             f.weight = "0.5";
         },
         PatientField::Height, "common_patient_info_height_tip"},
        {"waking systolic", [](PatientInfoForm& f) { f.wakeupSBP = "1000"; }, PatientField::WakeupSBP,
         "common_patient_info_wakeup_sbp_tip"},
        {"missing folder", [](PatientInfoForm& f) { f.dataDir = "/no/such/folder"; }, PatientField::DataDir,
         "common_patient_info_path_tip"},
        {"257-character remark", [](PatientInfoForm& f) { f.remark = std::string(257, 'r'); },
         PatientField::Remark, "common_patient_info_remark_tip"},
    };
    for (const auto& c : cases) {
        // Restores the valid form. Without this the damage of an earlier row would remain, and
        // that field could be reported in place of the one being tested. The folder already exists
        // by now, which create_directories() accepts.
        SetUp();
        c.breakIt(m_form);
        const FieldFailure failure = Run(CPatientInfoChecker(Space(5000)));
        EXPECT_EQ(failure.field, c.field) << c.name;
        EXPECT_EQ(failure.tipKey, c.tipKey) << c.name;
    }
    SetUp();
    m_form.dataDir = "/no/such/folder";
    // A value from an earlier run is imitated, so the empty result shows that the check clears the
    // output and does not just skip it.
    m_dataDir = "stale";
    Run(CPatientInfoChecker(Space(5000)));
    EXPECT_EQ(m_dataDir, "") << "a folder that does not exist is not handed back";
    EXPECT_EQ(m_patient.Name, "Ada Lovelace") << "fields before the failure stay written";
}

TEST_F(CPatientInfoCheckerTest, RemarkIsNotTrimmed) {
    // 3 blanks and 253 letters make exactly 256 characters and pass; a fourth blank makes 257 and
    // fails. If the remark were trimmed first, both would count as 253 and pass.
    m_form.remark = "   " + std::string(253, 'r');
    EXPECT_FALSE(Run(CPatientInfoChecker(Space(5000))).Failed());
    m_form.remark = "    " + std::string(253, 'r');
    EXPECT_EQ(Run(CPatientInfoChecker(Space(5000))).field, PatientField::Remark);
}

TEST_F(CPatientInfoCheckerTest, FreeSpaceIsMeasuredAgainAndAnUnreadableSpaceFailsAMinimum) {
    // The minimum is in megabytes and is itself enough: 1024 of 1024 passes, 1023 does not. An
    // unreadable disk fails as soon as a minimum is set, but a minimum of 0 switches the
    // requirement off, so even an unreadable disk passes.
    const struct {
        std::uint64_t minimum;
        long long space; // -1: cannot be read
        bool passes;
    } cases[] = {{1024, 1024, true}, {1024, 1023, false}, {1024, -1, false}, {0, -1, true}, {0, 0, true}};
    for (const auto& c : cases) {
        CPatientInfoChecker checker(Space(c.space));
        checker.SetMinDiskFreeSpace(c.minimum);
        const FieldFailure failure = Run(checker);
        EXPECT_EQ(!failure.Failed(), c.passes) << c.minimum << " MB wanted, " << c.space << " MB free";
        if (failure.Failed()) {
            EXPECT_EQ(failure.field, PatientField::DataDir);
            // Too little space is reported at the same field as a missing folder. The label key
            // tells the two apart.
            EXPECT_EQ(failure.labelKey, "common_patient_info_free_space");
        }
    }
    EXPECT_EQ(CPatientInfoChecker(Space(3000)).FreeSpaceText(m_dir.string()), "3000");
    // An unknown amount is shown as an empty text and not as 0, which would read as a full disk.
    EXPECT_EQ(CPatientInfoChecker(Space(-1)).FreeSpaceText(m_dir.string()), "");
    EXPECT_EQ(CPatientInfoChecker(Space(3000)).FreeSpaceText("/no/such/folder"), "");
}

TEST(CRQPatientInfoCheckerTest, RecordingDurationIsWholeSecondsAndCrossesMidnightOnlyWhenNeeded) {
    // A day is added only when the end is not later than the start. 22:00 to 6:00 gives 21600 +
    // 86400 - 79200 = 28800 seconds, while 22:10 to 22:50 stays within the day at 2400. Equal
    // times count as a full day of 86400 seconds, not as 0.
    const struct {
        int startHour, startMinute, endHour, endMinute;
        std::uint32_t seconds;
    } cases[] = {
        {22, 0, 6, 0, 28800},   {23, 15, 6, 45, 27000}, {8, 0, 17, 30, 34200},
        {22, 10, 22, 50, 2400}, {21, 0, 7, 0, 36000},   {22, 0, 22, 0, 86400},
    };
    for (const auto& c : cases) {
        StudyDateTime start;
        StudyDateTime end;
        start.Hour = c.startHour;
        start.Minute = c.startMinute;
        end.Hour = c.endHour;
        end.Minute = c.endMinute;
        EXPECT_EQ(CRQPatientInfoChecker::RecordingDuration(start, end), c.seconds)
            << c.startHour << ":" << c.startMinute << "-" << c.endHour << ":" << c.endMinute;
    }
}

// The ANSI code page is set through static calls and outlives a test, so it is saved in SetUp()
// and put back in TearDown(). The form is a valid recording from 22:00 to 6:00 that the tests then
// vary.
class CRQPatientInfoCheckerTest2 : public ::testing::Test {
protected:
    void SetUp() override {
        m_codePage = QEL::Util::CEncoding::GetAnsiCodePage();
        m_form.number = "A12";
        m_form.name = "Bo";
        m_form.recordDate = StudyDateTime::FromParts(2024, 3, 9, 0, 0, 0);
        m_form.startTime.Hour = 22;
        m_form.endTime.Hour = 6;
    }
    void TearDown() override { QEL::Util::CEncoding::SetAnsiCodePage(m_codePage); }

    std::string m_codePage;
    RQPatientForm m_form;
    Patient m_patient;
};

TEST_F(CRQPatientInfoCheckerTest2, ByteLimitsCountTwoBytesForCharactersOutsideAscii) {
    ASSERT_EQ(QEL::Util::CEncoding::SetAnsiCodePage("GBK"), 1);
    // In GBK this character takes two bytes. Ten of them make 20 bytes and pass, eleven make 22
    // and fail, although eleven characters are far below the 48 that the other dialog's name rule
    // allows.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "张";
    m_form.name = ten;
    EXPECT_FALSE(CRQPatientInfoChecker().Check(m_form, m_patient).Failed());
    m_form.name = ten + "张";
    const FieldFailure failure = CRQPatientInfoChecker().Check(m_form, m_patient);
    EXPECT_EQ(failure.field, PatientField::Name);
    EXPECT_EQ(failure.tipKey, "common_patient_info_name_tip2");
}

TEST_F(CRQPatientInfoCheckerTest2, CharacterTheCodePageLacksIsRefusedAtItsField) {
    ASSERT_EQ(QEL::Util::CEncoding::SetAnsiCodePage("WINDOWS-1252"), 1);
    m_form.watchKeeper = "Zoë";
    EXPECT_FALSE(CRQPatientInfoChecker().Check(m_form, m_patient).Failed()) << "ë is in the code page";
    m_form.watchKeeper = "张";
    EXPECT_EQ(CRQPatientInfoChecker().Check(m_form, m_patient).field, PatientField::WatchKeeper);
    // Conversions to a code page commonly put '?' in place of a character they cannot express. The
    // check must not mistake a question mark the user typed for such a replacement.
    m_form.watchKeeper = "who?";
    EXPECT_FALSE(CRQPatientInfoChecker().Check(m_form, m_patient).Failed()) << "a typed '?' is fine";
}

TEST_F(CRQPatientInfoCheckerTest2, ValidFormGivesStartTimeDurationAndTheRecordFields) {
    // An empty age is allowed and is stored as -1.
    m_form.age = "";
    m_form.male = false;
    m_form.height = "170.";
    m_form.dbp = "80";
    m_form.sbp = "0.5";
    m_form.postCode = "12345";
    m_form.remark = "  kept ";
    ASSERT_FALSE(CRQPatientInfoChecker().Check(m_form, m_patient).Failed());
    EXPECT_EQ(m_patient.SD, "A12");
    EXPECT_EQ(m_patient.Age, -1);
    EXPECT_EQ(m_patient.Gender, 2);
    EXPECT_FLOAT_EQ(m_patient.Height, 170.0f);
    EXPECT_FLOAT_EQ(m_patient.WakeupDBP, 80.0f);
    EXPECT_FLOAT_EQ(m_patient.WakeupSBP, 0.5f);
    EXPECT_EQ(m_patient.Diagnosis, "12345") << "the post code's place in the record";
    EXPECT_EQ(m_patient.Remark, "  kept ");
    // The record date supplies the day and the start time the hour, so the two separate form
    // values become one moment.
    EXPECT_EQ(m_patient.StartTime, StudyDateTime::FromParts(2024, 3, 9, 22, 0, 0));
    EXPECT_EQ(m_patient.Duration, 28800u);

    // Both pressures are invalid, 0 because the lower limit is excluded and 1000 because it is
    // above 999.9, so the reported field shows the order of the checks.
    m_form.dbp = "0";
    m_form.sbp = "1000";
    EXPECT_EQ(CRQPatientInfoChecker().Check(m_form, m_patient).field, PatientField::WakeupDBP)
        << "diastolic before systolic";
}

TEST(CPatientFindTableTest, CellsShowDashesForMissingMeasuresAndTheBmiWithThreeDecimals) {
    Patient p;
    p.Name = "Ada";
    p.Gender = 2;
    p.AdultMarker = 0;
    p.Birth = StudyDateTime::FromParts(1961, 4, 2, 0, 0, 0);
    // An age of 0 and an age of -1 both have to appear as a dash; the second is tried further down
    // with the same record.
    p.Age = 0;
    p.Height = 170.0f;
    p.Weight = -1.0f;
    p.BMI = 24.2214f;
    p.GUID = "{G}";
    const auto text = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    const std::vector<std::string> cells = CPatientFindTable::GetCells(p, text);
    // An assertion rather than an expectation, because the fixed indexes below, up to 22, would
    // run past a shorter list.
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(CPatientFindTable::kColumnCount));
    EXPECT_EQ(cells[1], "<common_patient_info_female>");
    EXPECT_EQ(cells[2], "<common_patient_info_children>");
    EXPECT_EQ(cells[3], "1961-04-02");
    EXPECT_EQ(cells[4], "-");
    // The grid keeps one decimal for measures, so 170 reads "170.0" here but "170" from
    // FormatMeasure().
    EXPECT_EQ(cells[11], "170.0");
    EXPECT_EQ(cells[12], "-");
    EXPECT_EQ(cells[13], "24.221");
    EXPECT_EQ(cells[22], "{G}");
    p.Age = -1; // how the patient table reads an age not given back
    EXPECT_EQ(CPatientFindTable::GetCells(p, text)[4], "-");
    p.Age = 7;
    EXPECT_EQ(CPatientFindTable::GetCells(p, text)[4], "7");
}

// Every key the rule tables hand to a window has an English text.
TEST(CPatientInfoKeysTest, EveryFieldKeyHasAnEnglishText) {
    QEL::LANGPACK::CQelLangPack english;
    // Reads the real language file from the source tree, so a key added to a rule table without an
    // English text makes this test fail.
    ASSERT_EQ(english.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"), 1);
    std::vector<std::string> keys;
    for (const CPatientFindTable::Column& column : CPatientFindTable::GetColumns())
        keys.push_back(column.headerKey);
    // Walks the fields by number, which relies on PatientField having no gaps between Name and
    // PostCode. A new field outside that span would not be covered.
    for (int field = static_cast<int>(PatientField::Name); field <= static_cast<int>(PatientField::PostCode);
         ++field) {
        const auto entry = CPatientInfoChecker::GetKeys(static_cast<PatientField>(field));
        // An empty label key marks a field without an entry in that checker's table. The two
        // checkers are asked separately because their tables differ.
        if (*entry.labelKey) {
            keys.push_back(entry.labelKey);
            keys.push_back(entry.tipKey);
        }
        const auto rq = CRQPatientInfoChecker::GetKeys(static_cast<PatientField>(field));
        if (*rq.labelKey) {
            keys.push_back(rq.labelKey);
            keys.push_back(rq.tipKey);
        }
    }
    // These keys belong to no field of their own, so the loop above does not collect them.
    keys.push_back(CPatientInfoChecker::kFreeSpaceKeys.labelKey);
    keys.push_back(CPatientInfoChecker::kFreeSpaceKeys.tipKey);
    for (const std::string& key : keys)
        EXPECT_TRUE(english.HasText(key)) << key;
}

} // namespace
