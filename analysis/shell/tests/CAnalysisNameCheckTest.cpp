// The name of a new analysis becomes a folder of the record: the check
// refuses what cannot be one, or what exists already.

#include "foundation/devicemodels/DeviceModels.h"
#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CStudyMessages.h"

#include "CaseRoot.h"

#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
namespace fs = std::filesystem;

// Checks which typed names CAnalysisNameCheck::Check accepts for a new analysis and which message
// key it gives for the others. The fixture builds one case on disk for the whole suite, and the
// rows of the table are run against that one record folder. An empty message key in a row means
// the name is accepted, which decides the half of the test body that applies. Two plain tests
// outside the fixture cover the composed message texts and a record path that does not exist.
struct NameCase {
    const char* name;
    std::string typed;
    // The message key, or empty when the name is accepted.
    const char* refusal;
    // Compared only when refusal is empty. It can differ from typed: "  Night 2\t" must come back
    // as "Night 2". For a refused name the test expects an empty result instead.
    const char* accepted;
};

class AnalysisNameCheck : public ::testing::TestWithParam<NameCase> {
protected:
    static void SetUpTestSuite() {
        s_root = new CaseRoot;
        CaseSpec spec;
        spec.only = {21};
        const auto p = s_root->AddCase(spec);
        s_root->AddDefaultAnalysis(p, kDeviceJ8);
        // Kept as a static because p ends with this function, while the rows need the path later.
        s_record = CaseRoot::RecordFolder(p);
        // Made on disk only, with no analysis added under this name, so the "Leftover" row is
        // refused only if the folder itself counts as taken.
        fs::create_directories(s_record / "Leftover");
    }
    static void TearDownTestSuite() {
        delete s_root;
        s_root = nullptr;
    }
    static CaseRoot* s_root;
    static fs::path s_record;
};

CaseRoot* AnalysisNameCheck::s_root = nullptr;
fs::path AnalysisNameCheck::s_record;

TEST_P(AnalysisNameCheck, RefusesWhatCannotBeANewFolderOfTheRecord) {
    const NameCase& c = GetParam();
    const CAnalysisNameCheck::Result result = CAnalysisNameCheck::Check(c.typed, s_record);
    if (*c.refusal == '\0') {
        // The streamed key is evaluated only when the expectation fails, which is when refusal
        // holds a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(result.refusal.has_value()) << result.refusal->textKey;
        EXPECT_EQ(result.name, c.accepted);
        return;
    }
    // ASSERT rather than EXPECT: it leaves the test when there is no refusal, before the lines
    // below dereference it.
    ASSERT_TRUE(result.refusal.has_value());
    EXPECT_EQ(result.refusal->textKey, c.refusal);
    EXPECT_EQ(result.refusal->captionKey, "RA_Dlg_MessageBox_Title_Tips");
    EXPECT_TRUE(result.name.empty());
}

// A single blank and an empty text expect different keys. The first field becomes part of the
// test's name, so it must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, AnalysisNameCheck,
    ::testing::Values(NameCase{"Blank", " ", "ANALYSIS_ANALYSIS_NAME_CAN_NOT_BE_SPACE", ""},
                      NameCase{"NothingTyped", "", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"Slash", "a/b", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"Backslash", "a\\b", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"Colon", "a:b", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"Star", "a*", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"Dot", ".", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"DotDot", "..", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"DotDotWithBlanks", "  ..  ", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER",
                               ""},
                      NameCase{"ControlCharacter",
                               "a\x01"
                               "b",
                               "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"NewlineInside", "a\nb", "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER", ""},
                      NameCase{"RecordingFolder", "PC_RawData", "ANALYSIS_ALREADY_EXIST", ""},
                      NameCase{"ExistingAnalysis", "Default", "ANALYSIS_ALREADY_EXIST", ""},
                      NameCase{"ExistingFolderWithoutRow", "Leftover", "ANALYSIS_ALREADY_EXIST", ""},
                      NameCase{"Accepted", "Night 2", "", "Night 2"},
                      NameCase{"BlanksAtBothEndsAreDropped", "  Night 2\t", "", "Night 2"},
                      NameCase{"OtherLetterCaseIsAnotherName", "default", "", "default"},
                      NameCase{"NonAsciiLetters", "Nacht Ü", "", "Nacht Ü"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisNameCheckTest, TheIllegalCharacterMessageListsTheNineCharacters) {
    // Nothing is loaded into this pack, and the expected texts hold the keys themselves, so the
    // test pins layout and order, not a translation.
    const QEL::LANGPACK::CQelLangPack keys;
    const std::string text = CStudyMessages::Text(CStudyMessages::NameHasIllegalCharacter(), keys);
    EXPECT_EQ(text, "ANALYSIS_ANALYSIS_NAME_HAS_ILLEGAL_CHARACTER:\n\r\\ / : * ? \" < > | \n\r"
                    "ANALYSIS_ANALYSIS_NAME_REENTER");
    EXPECT_EQ(CStudyMessages::Text(CStudyMessages::NameExists("Night"), keys),
              "ANALYSIS_ANALYSIS_NAME Night ANALYSIS_ALREADY_EXIST");
}

TEST(AnalysisNameCheckTest, ACaseWithoutPersonalDatabaseRefusesEveryName) {
    // The table above accepts this same name, so the refusal here comes from the record path.
    const CAnalysisNameCheck::Result result = CAnalysisNameCheck::Check("Night 2", "/nonexistent/record");
    ASSERT_TRUE(result.refusal.has_value());
    EXPECT_EQ(result.refusal->textKey, "ANALYSIS_ANALYSIS_LIST_READ_FAILED");
}
