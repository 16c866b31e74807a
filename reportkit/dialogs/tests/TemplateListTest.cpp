// Which templates the report dialog lists for a study: the model's folder,
// the titration folders where the study has their data, the exact
// extension, and the output choice the document writer allows.

#include "reportkit/dialogs/ReportTemplates.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;
namespace fs = std::filesystem;

// The content does not matter here, as these tests look only at names and places.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Builds a template tree of language, then model or titration folder, then files. Studies are made
// by the tests themselves, beside this tree under the same root.
class TemplateListTest : public StudyDir {
protected:
    void SetUp() override {
        StudyDir::SetUp();
        m_root = Root() / "ReportTemplet";
        const fs::path english = m_root / "English";
        // Only Full and Brief have the exact extension "docx". They are created in reverse order,
        // while the tests expect Brief first, so the listing has to sort.
        for (const char* name : {"Full.docx", "Brief.docx", "Old.doc", "Caps.DOCX", "notes.txt"})
            Touch(english / "J8 Pro" / name);
        // A folder must be skipped even when its name ends in the right extension.
        fs::create_directories(english / "J8 Pro" / "folder.docx");
        Touch(english / "RQ-600A" / "RQ.docx");
        Touch(english / "Titration" / "Vent.docx");
        Touch(english / "Titration" / "CPAP.xlsx");
        Touch(english / "WM5Titration" / "Press.docx");
    }
    fs::path m_root;
};

// Flattens a listing to one string, items first and then messages, each followed by a space:
// "Vent/1/VY7Titration " is text, image and family. A message is cut at its first line break;
// without one, find gives npos and substr keeps it whole.
std::string Describe(const TemplateListing& listing) {
    std::string text;
    for (const TemplateItem& item : listing.items)
        text += item.text + "/" + std::to_string(item.image) + "/" + item.family + " ";
    for (const TemplateMessage& message : listing.messages)
        text += std::string(message.fixed ? "fixed:" : "text:") +
                message.text.substr(0, message.text.find('\n')) + " ";
    return text;
}

// One study and the listing expected for it, in the format of Describe. The name also serves as
// the study's folder, so it must be unique.
struct ListingCase {
    const char* name;
    const char* model;
    bool vtltDb;
    bool pressure; // the recording has channel 16 (else only SpO2)
    const char* expected;
};

TEST_F(TemplateListTest, WordListingFollowsModelTitrationDataAndPressureChannel) {
    const ListingCase cases[] = {
        {"j8pro", "J8 Pro", false, false, "Brief/0/VY7Data Full/0/VY7Data "},
        {"j8pro-vtlt", "J8 Pro", true, false, "Brief/0/VY7Data Full/0/VY7Data Vent/1/VY7Titration "},
        // A recorder of the main family never lists the pressure templates.
        {"j8pro-pressure", "J8 Pro", false, true, "Brief/0/VY7Data Full/0/VY7Data "},
        {"rq600a-pressure", "RQ-600A", false, true, "RQ/0/VY7Data Press/1/WM5Titration "},
        {"rq600a-spo2", "RQ-600A", false, false, "RQ/0/VY7Data "},
        {"rq600a-both", "RQ-600A", true, true, "RQ/0/VY7Data Vent/1/VY7Titration Press/1/WM5Titration "},
        {"unknown", "Ventilator X", false, false, "fixed:Unknown Device! "},
        {"missing-folder", "J8 Plus", false, false, "text:REPORT_ID_TIP_TEMPLATE_FOLDER_FAILED "},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.name);
        StudySpec spec;
        spec.model = c.model;
        // Exactly one of the two channels gets data, sixty samples of one value, so the pressure
        // cases differ from the others by the channel present.
        if (c.pressure)
            spec.pressure.assign(60, 40);
        else
            spec.spo2.assign(60, 96);
        // A single record is enough to give the study titration data.
        if (c.vtltDb)
            spec.vtlt = {{0, 8, 0, "2024-03-01 22:10:00"}};
        CReportInfo info;
        // This study is filled in by hand with device type, language and folder; the spec built
        // above is not used for it.
        if (std::string(c.model) == "Ventilator X") {
            info.SetDeviceType(c.model);
            info.SetLang("English");
            info.SetGuidPath((Root() / c.name).string());
        } else {
            info = MakeStudy(Root() / c.name, spec);
        }
        // With "docx" as the Word extension, Old.doc and Caps.DOCX stay out of all the expected
        // listings.
        CReportTemplateCatalog catalog(info, m_root, "docx");
        const TemplateListing listing = catalog.List(true);
        EXPECT_EQ(Describe(listing), c.expected);
        // Describe keeps just the first line of a message, so the folder and the reason after it
        // are checked on the full text.
        if (std::string(c.model) == "J8 Plus") {
            ASSERT_EQ(listing.messages.size(), 1u);
            // The one message names the folder and the system's reason.
            EXPECT_NE(listing.messages[0].text.find((m_root / "English" / "J8 Plus").string()),
                      std::string::npos);
            EXPECT_NE(listing.messages[0].text.find("No such file"), std::string::npos)
                << listing.messages[0].text;
        }
        if (std::string(c.model) == "J8 Pro" || std::string(c.model) == "RQ-600A") {
            EXPECT_EQ(catalog.TemplateDir(), m_root / "English" / c.model);
        }
    }
}

TEST_F(TemplateListTest, PdfListingIsOneItemNamedAfterTheModelAndOfferedForRq600Only) {
    // The lambda is called on the spot, so the study can be const although its spec needs one
    // field changed.
    const CReportInfo rq = MakeStudy(Root() / "rq", [] {
        StudySpec spec;
        spec.model = "RQ-600B";
        return spec;
    }());
    CReportTemplateCatalog catalog(rq, m_root, "docx");
    EXPECT_TRUE(catalog.OffersPdf());
    // The tree has no RQ-600B folder, yet the item is listed without a message: the PDF choice
    // does not depend on template files.
    EXPECT_EQ(Describe(catalog.List(false)), "RQ-600B/0/WM5 ");

    const CReportInfo j8 = MakeStudy(Root() / "j8", StudySpec{});
    EXPECT_FALSE(CReportTemplateCatalog(j8, m_root, "docx").OffersPdf());
}

TEST_F(TemplateListTest, TitrationDataOnceMissingStaysMissing) {
    const CReportInfo info = MakeStudy(Root() / "study", StudySpec{});
    CReportTemplateCatalog catalog(info, m_root, "docx");
    // The two items are Brief and Full. This first call is also the one that finds no titration
    // data.
    EXPECT_EQ(catalog.List(true).items.size(), 2u);
    EXPECT_FALSE(catalog.HasVtltData());
    // The data appears only after the first listing. If the same catalog looked again, Vent would
    // be added and the count would be 3.
    Touch(Root() / "study" / "VtltDB");
    EXPECT_EQ(catalog.List(true).items.size(), 2u);
    // Names are matched exactly: "vtltDB" is not the titration database "VtltDB".
    const fs::path other = Root() / "other";
    const CReportInfo lower = MakeStudy(other, StudySpec{});
    Touch(other / "vtltDB");
    // A new catalog has no remembered answer, so only the spelling of the file name can keep the
    // count at 2.
    EXPECT_EQ(CReportTemplateCatalog(lower, m_root, "docx").List(true).items.size(), 2u);
}

TEST_F(TemplateListTest, ListTemplateFilesTakesTheExactExtensionOnly) {
    const fs::path folder = m_root / "English" / "J8 Pro";
    // The old entry must vanish: the function replaces the content of names and does not append to
    // it.
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(ListTemplateFiles(folder, "docx", names));
    EXPECT_EQ(names, (std::vector<std::string>{"Brief", "Full"}));
    ASSERT_TRUE(ListTemplateFiles(folder, "doc", names));
    EXPECT_EQ(names, std::vector<std::string>{"Old"});
    // Case counts in the extension: "DOCX" finds Caps.DOCX alone, while "docx" above did not find
    // it.
    ASSERT_TRUE(ListTemplateFiles(folder, "DOCX", names));
    EXPECT_EQ(names, std::vector<std::string>{"Caps"});
    std::string error;
    // names still holds "Caps" before this call, so a failure must clear it too. The error
    // argument is optional, as the calls above show.
    EXPECT_FALSE(ListTemplateFiles(folder / "none", "docx", names, &error));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(error.empty());
}

// Version 16 gives docx and xlsx, version 11 gives doc and xls. With nothing found, Word is
// neither chosen nor enabled, but the older extensions are still filled in. The rows do not pin
// down where between 11 and 16 the change happens.
TEST(OfficeChoiceTest, WriterAnswerGivesOutputAndExtensions) {
    struct Case {
        int found;
        int version;
        bool word;
        const char* wordExt;
        const char* excelExt;
    } const cases[] = {
        {1, 16, true, "docx", "xlsx"}, // the built-in writer's answer
        {1, 11, true, "doc", "xls"},
        {0, 0, false, "doc", "xls"},
    };
    for (const Case& c : cases) {
        const OfficeChoice choice = ChooseOffice(c.found, c.version);
        EXPECT_EQ(choice.word, c.word);
        EXPECT_EQ(choice.wordEnabled, c.word);
        EXPECT_EQ(choice.wordExt, c.wordExt);
        EXPECT_EQ(choice.excelExt, c.excelExt);
    }
    // The answer of the real writer goes through the same choice, which ties the table's first row
    // to what GetOfficeVersion reports.
    std::string edition;
    int version = 0;
    const int found = GetOfficeVersion(edition, version);
    const OfficeChoice writer = ChooseOffice(found, version);
    EXPECT_TRUE(writer.word);
    EXPECT_EQ(writer.wordExt, "docx");
}

} // namespace
} // namespace ReportKitTest
