// The .docx writer and the report's marker fillers on small hand-made
// documents, checked by reading the written package back and with the
// outside zip and XML checkers where they are installed.

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/ReportModule.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/documents/WordMarkers.h"
#include "reportkit/documents/tests/DocxFixture.h"
#include "reportkit/tests/StudyDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;

// Runs CmyWord and the marker fillers on small packages in the test folder, then compares the text
// or raw XML parts with fixed answers. Filled is the common path: it writes report.docx, opens it,
// lets the caller's lambda edit it, saves over the same file and reads the text back. Tests that
// need other parts of the package, pictures or failures do those steps themselves. While a test
// runs, message boxes and the document opener are replaced by hooks that write into m_messages and
// m_opened, so both can be checked without a user.
class WordDocumentTest : public StudyDir {
protected:
    // The base class is set up first and torn down last, so the hooks are in place only while the
    // test folder exists.
    void SetUp() override {
        StudyDir::SetUp();
        // The hook captures this fixture object, so it must not outlive it; TearDown removes it.
        // Answering Ok stands for the user's click.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return QEL::UI::MessageAnswer::Ok;
        });
        // Returning true reports the document as opened, so Show can be tested by the recorded
        // path alone.
        SetDocumentOpener([this](const std::filesystem::path& path) {
            m_opened.push_back(path);
            return true;
        });
    }
    // Both hooks point into this object and are cleared before it goes away; a hook left in place
    // would write into a destroyed vector in a later test.
    void TearDown() override {
        QEL::UI::CMessageBox::SetAnswerHook(nullptr);
        SetDocumentOpener(nullptr);
        StudyDir::TearDown();
    }
    // Writes the body, opens it, lets `fill` work and saves.
    template <typename Fill>
    std::string Filled(const std::string& body, Fill fill, const std::string& header = "") {
        // The name is the same for each call and WriteDocx runs first, so a test can call Filled
        // in a loop and start from a fresh document each time.
        const std::filesystem::path doc = Root() / "report.docx";
        WriteDocx(doc, body, header);
        CmyWord word;
        // gtest's fatal ASSERT macros return without a value and do not compile in a function that
        // returns a string. So a failed open is recorded, but the fill and the save still run.
        EXPECT_EQ(word.Open(doc, 0, 0), 1);
        fill(word);
        EXPECT_EQ(word.SaveAs(doc, 16), 1);
        return TextOf(doc);
    }
    std::vector<std::string> m_messages;
    std::vector<std::filesystem::path> m_opened;
};

// Each case replaces its marker with "Ann" and checks both the return value, which tells whether
// the marker was found, and the resulting text. The rules held here: text is matched across run
// borders, letter case is ignored, and each occurrence is replaced.
TEST_F(WordDocumentTest, ReplaceTextFindsMarkersWhereverTheEditorPutThem) {
    struct Case {
        const char* what;
        std::string body;
        const char* find;
        bool found;
        const char* text;
    };
    // TextOf ends each paragraph with a line feed, hence the "\n" in the expected texts. "[@10]"
    // does not match "[@1]" because the closing bracket belongs to the marker: after the 1 comes a
    // 0, not a bracket.
    const Case cases[] = {
        {"one run", Paragraph("Name: [@1]."), "[@1]", true, "Name: Ann.\n"},
        {"split over three runs", SplitParagraph({"Name: [@", "1", "]."}), "[@1]", true, "Name: Ann.\n"},
        {"case differs", Paragraph("x [@SleepSTAGE] y"), "[@SleepStage]", true, "x Ann y\n"},
        {"prefix marker is not a match", Paragraph("[@10]"), "[@1]", false, "[@10]\n"},
        {"twice", Paragraph("[@1] and [@1]"), "[@1]", true, "Ann and Ann\n"},
        {"absent", Paragraph("nothing"), "[@1]", false, "nothing\n"},
        {"table cell", "<w:tbl><w:tr><w:tc>" + Paragraph("[@1]") + "</w:tc></w:tr></w:tbl>", "[@1]", true,
         "Ann\n"},
        {"replacement holds the marker", Paragraph("[@1]"), "[@1]", true, "Ann\n"},
    };
    for (const Case& c : cases) {
        // The lambda sets this by reference while Filled runs, so it has its final value before
        // the checks below.
        bool found = false;
        const std::string text =
            Filled(c.body, [&](CmyWord& word) { found = word.ReplaceText(c.find, "Ann"); });
        EXPECT_EQ(found, c.found) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    // A replacement that contains its marker is not replaced again.
    EXPECT_EQ(Filled(Paragraph("[@1]"), [](CmyWord& word) { word.ReplaceText("[@1]", "<[@1]>"); }),
              "<[@1]>\n");
}

// The marker is split over the first two runs and also stands in the page header. The replacement
// must land in the first run with that run's formatting, leave " tail" in its own run, and not
// disturb a part it has no business with.
TEST_F(WordDocumentTest, ReplacementKeepsTheFirstRunsFormattingAndTheUntouchedParts) {
    const std::filesystem::path doc = Root() / "report.docx";
    WriteDocx(doc, SplitParagraph({"[@", "1]", " tail"}), Paragraph("Header [@1]"));
    // Taken before the edit and compared as a whole at the end, so a part that is merely carried
    // along has to come out with the same content.
    const std::string custom = PartOf(doc, "docProps/custom.xml");
    CmyWord word;
    ASSERT_EQ(word.Open(doc, 0, 0), 1);
    CmyWord copy = word; // copies share the document
    // The edit goes through the copy and the save through the first object; the new text reaches
    // the file only because both work on one document.
    EXPECT_TRUE(copy.ReplaceText("[@1]", "Ann & Bob"));
    ASSERT_EQ(word.SaveAs(doc, 16), 1);
    const std::string xml = PartOf(doc, "word/document.xml");
    // The ampersand has to be written as an entity or the part would not be well-formed XML, and
    // xml:space="preserve" keeps leading and trailing blanks of the text.
    EXPECT_NE(xml.find("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Ann &amp; Bob</w:t>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(TextOf(doc), "Ann & Bob tail\n");
    // One ReplaceText call covers the header part as well as the body.
    EXPECT_EQ(TextOf(doc, "word/header1.xml"), "Header Ann & Bob\n");
    EXPECT_EQ(PartOf(doc, "docProps/custom.xml"), custom);
}

// First an object with no document open, then a save that cannot succeed. A failure returns 0 or
// false, and a failed save must change neither the file on disk nor the edits held in memory.
TEST_F(WordDocumentTest, FailuresAreReportedAndLeaveTheOldFileInPlace) {
    CmyWord word;
    EXPECT_EQ(word.Open(Root() / "missing.docx", 0, 0), 0);
    EXPECT_FALSE(word.ReplaceText("[@1]", "x"));
    EXPECT_EQ(word.SaveAs(Root() / "out.docx", 16), 0);
    // One message for the failed open and one for the failed save; ReplaceText without a document
    // just returns false and says nothing. The texts are bare language keys because no language
    // pack is set.
    EXPECT_EQ(m_messages, (std::vector<std::string>{"REPORT_ID_TIP_DOCUMENT_OPEN_FAILED",
                                                    "REPORT_ID_TIP_DOCUMENT_SAVE_FAILED"}));
    EXPECT_FALSE(std::filesystem::exists(Root() / "out.docx"));

    // Emptied so that the next count covers the second half only. The same object is used again,
    // which shows that a failed open does not spoil it.
    m_messages.clear();
    const std::filesystem::path doc = Root() / "report.docx";
    WriteDocx(doc, Paragraph("[@1]"));
    ASSERT_EQ(word.Open(doc, 0, 0), 1);
    word.ReplaceText("[@1]", "Ann");
    // The target folder does not exist, so nothing can be written there.
    EXPECT_EQ(word.SaveAs(Root() / "no-such-folder" / "report.docx", 16), 0);
    EXPECT_EQ(m_messages.size(), 1u);
    // The file that was opened still holds the marker, though the document in memory already says
    // "Ann".
    EXPECT_EQ(TextOf(doc), "[@1]\n");
    // Show saves first, then hands the file to the opener.
    word.Show();
    // The opener gets the path given to Open, not the one of the failed save.
    EXPECT_EQ(m_opened, std::vector<std::filesystem::path>{doc});
    // The replacement made before the failed save was kept, and Show has now written it.
    EXPECT_EQ(TextOf(doc), "Ann\n");
    // Directory order is unspecified, but with a single expected entry the comparison is exact,
    // and it would catch any other file left by the saves.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Root()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"report.docx"}); // no temporary left behind
}

// The product names stand as they are; the two words of our own are language
// keys, the key itself without a language and their English text with it.
TEST_F(WordDocumentTest, OfficeEditionTable) {
    struct Case {
        int version;
        const char* keyed;
        const char* english;
    };
    // The groups do not follow the numeric order: 4, 7 and -1 give the same text as 16, while 0
    // and 5 give the earlier one. Replacing the lookup by a simple less-than test would break
    // these rows.
    const Case cases[] = {{0, "REPORT_ID_OFFICE_BEFORE_95", "Earlier than Office 95"},
                          {5, "REPORT_ID_OFFICE_BEFORE_95", "Earlier than Office 95"},
                          {6, "Office 95", "Office 95"},
                          {8, "Office 97", "Office 97"},
                          {9, "Office 2000", "Office 2000"},
                          {10, "Office XP", "Office XP"},
                          {11, "Office 2003", "Office 2003"},
                          {12, "Office 2007", "Office 2007"},
                          {13, "Office 2010", "Office 2010"},
                          {15, "Office 2010", "Office 2010"},
                          {4, "REPORT_ID_OFFICE_AFTER_2010", "Later than Office 2010"},
                          {7, "REPORT_ID_OFFICE_AFTER_2010", "Later than Office 2010"},
                          {16, "REPORT_ID_OFFICE_AFTER_2010", "Later than Office 2010"},
                          {-1, "REPORT_ID_OFFICE_AFTER_2010", "Later than Office 2010"}};
    // Runs before a language is set, so the two texts of our own come back as their keys.
    for (const Case& c : cases)
        EXPECT_EQ(OfficeEditionText(c.version), c.keyed) << c.version;
    QEL::LANGPACK::CQelLangPack english;
    ASSERT_EQ(
        english.LoadFile(std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"), 1);
    // The module is given a pointer to a local object, which therefore has to stay alive until the
    // reset below.
    InitReportModule(&english, nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(OfficeEditionText(c.version), c.english) << c.version;
    // Takes the pointer back before the pack goes out of scope and returns the module to bare
    // keys, which other tests here expect in their messages.
    InitReportModule(nullptr, nullptr);
    std::string edition;
    // Starts at 0, so the 16 checked below must have come from the call.
    int version = 0;
    EXPECT_EQ(GetOfficeVersion(edition, version), 1);
    EXPECT_EQ(version, 16);
}

// Widths are counted in display columns, not bytes: "172cm" takes 5, so 13 blanks make 18, and ten
// wide characters take 20, so 5 blanks make 25. Text already wider than the column comes back
// whole, without padding or cutting.
TEST_F(WordDocumentTest, PadToColumnsCountsWideCharactersTwice) {
    EXPECT_EQ(PadToColumns("172cm", 18), "172cm" + std::string(13, ' '));
    EXPECT_EQ(PadToColumns(std::string(30, 'a'), 25), std::string(30, 'a'));
    std::string cjk;
    for (int i = 0; i < 10; ++i)
        cjk += "张";
    EXPECT_EQ(PadToColumns(cjk, 25), cjk + "     ");
    EXPECT_EQ(PadToColumns("é", 3), "é  "); // U+00E9 is one column
    // The number is written as one digit that goes on with letters after 9, so 12 becomes "c". The
    // optional third argument takes the place of the closing bracket: "[@6", then 0, then "1]".
    EXPECT_EQ(TableMarker("[@40", 12), "[@40c]");
    EXPECT_EQ(TableMarker("[@6", 0, "1]"), "[@601]");
}

TEST_F(WordDocumentTest, PatientMarkers) {
    ReportPatientInfo patient;
    // Each slot holds its own index, so a marker that reads the wrong slot shows up in the text.
    for (std::size_t i = 0; i < patient.text.size(); ++i)
        patient.text[i] = "p" + std::to_string(i);
    // Wider than the column of the padded marker, to show that a long name is not cut.
    patient.text[0] = std::string(30, 'N');
    // A height and a BMI never taken: the missing sign, without a unit.
    patient.text[4] = kMissingMeasure;
    patient.text[5] = "80";
    patient.text[6] = kMissingMeasure;
    // Marker numbers are not simply slot plus one: [@10] reads slot 9, but [@12] reads slot 12 and
    // [@13] slot 11, [@14] takes the date argument and [@18] slot 18. The bars after the
    // [@301-...] markers make trailing blanks visible.
    const std::string text = Filled(Paragraph("[@1]|[@5]|[@10]|[@11]|[@12]|[@13]|[@14]|[@18]") +
                                        Paragraph("[@301-1]|[@301-5]|[@301-6]|[@301-7]|"),
                                    [&](CmyWord& word) { FillPatientMarkers(patient, word, "2026-01-02"); });
    const std::string dash = kMissingMeasure;
    // Units count towards the width: "80kg" is 4 columns and 21 blanks bring it to 25. The missing
    // sign is padded like any other value, to 18 and 26 columns.
    EXPECT_EQ(text, std::string(30, 'N') + "|" + dash + "|p9|p10|p12|p11|2026-01-02|p18\n" +
                        std::string(30, 'N') + "|" + PadToColumns(dash, 18) + "|80kg" + std::string(21, ' ') +
                        "|" + PadToColumns(dash, 26) + "|\n");
}

// Cell texts name their own row and column, so the list below spells out the whole mapping from
// marker to cell. Row names start at 1 for the respiratory and position tables and at 0 for the
// other two.
TEST_F(WordDocumentTest, TableMarkersOfTheWorkedRows) {
    std::vector<ReportEventRow10> respiratory(15);
    for (std::size_t r = 0; r < 15; ++r)
        for (std::size_t c = 0; c < 10; ++c)
            respiratory[r][c] = "r" + std::to_string(r + 1) + "c" + std::to_string(c);
    std::vector<ReportPositionRow19> positions(5);
    for (std::size_t r = 0; r < 5; ++r)
        for (std::size_t c = 0; c < 19; ++c)
            positions[r][c] = "p" + std::to_string(r + 1) + "c" + std::to_string(c);
    std::vector<ReportTextPair> desaturations(4);
    for (std::size_t d = 0; d < 4; ++d)
        desaturations[d] = {"d" + std::to_string(d) + "n", "d" + std::to_string(d) + "i"};
    std::vector<ReportLegRow8> legs(2);
    for (std::size_t l = 0; l < 2; ++l)
        for (std::size_t c = 0; c < 8; ++c)
            legs[l][c] = "l" + std::to_string(l) + "c" + std::to_string(c);

    struct Expect {
        const char* marker;
        const char* text;
    };
    // For [@4xy], y is the row and x the column, except that x = 6, 7, 8 read columns 8, 6, 7. For
    // [@5xy] with x above 0, row r owns the digits 2r-1 and 2r: row 2 has 3 and 4, row 5 ends in
    // "a" for 10. There x = 4 reads columns 9 and 10, and x = 5 column 7. In [@50y] the last digit
    // is the row itself.
    const Expect expected[] = {
        {"[@40c]", "r12c0"}, {"[@41c]", "r12c1"}, {"[@45c]", "r12c5"}, {"[@46c]", "r12c8"},
        {"[@47c]", "r12c6"}, {"[@48c]", "r12c7"}, {"[@49c]", "r12c9"}, {"[@401]", "r1c0"},
        {"[@502]", "p2c0"},  {"[@513]", "p2c1"},  {"[@523]", "p2c3"},  {"[@543]", "p2c9"},
        {"[@553]", "p2c7"},  {"[@583]", "p2c17"}, {"[@514]", "p2c2"},  {"[@544]", "p2c10"},
        {"[@584]", "p2c18"}, {"[@51a]", "p5c2"},  {"[@601]", "d0n"},   {"[@602]", "d0i"},
        {"[@632]", "d3i"},   {"[@901]", "l0c0"},  {"[@908]", "l0c7"},  {"[@911]", "l1c0"},
    };
    // One paragraph per marker, so the result has one line per entry in the same order and a wrong
    // line points at its marker.
    std::string body;
    for (const Expect& e : expected)
        body += Paragraph(e.marker);
    // The four fillers run over the same document, so this also shows that none of them takes a
    // marker of another.
    const std::string text = Filled(body, [&](CmyWord& word) {
        FillRespiratoryMarkers(word, respiratory);
        FillPositionMarkers(word, positions);
        FillDesaturationMarkers(word, desaturations);
        FillLegMovementMarkers(word, legs);
    });
    std::string want;
    for (const Expect& e : expected)
        want += std::string(e.text) + "\n";
    EXPECT_EQ(text, want);
}

TEST_F(WordDocumentTest, SummaryStageArousalAndSnoreMarkers) {
    ReportSleepSummary summary;
    ReportStageTable stages;
    ReportArousalStatistics arousals;
    for (std::size_t i = 0; i < 13; ++i)
        summary.text[i] = "s" + std::to_string(i);
    for (std::size_t i = 0; i < 14; ++i)
        stages.text[i] = "t" + std::to_string(i);
    for (std::size_t i = 0; i < 8; ++i)
        arousals[i] = "a" + std::to_string(i);
    // Markers and slots do not run in step: [@105] reads slot 4, but [@111] slot 11. The snore
    // figures come from 90 events in 5400 s, that is 1.5 hours, so the index is 60.0.
    const std::string text =
        Filled(Paragraph("[@101] [@105] [@111] [@112] [@202] [@215] [@301] [@332] [@400I] [@400N]"),
               [&](CmyWord& word) {
                   FillSleepSummaryMarkers(summary, word);
                   FillStageMarkers(word, stages);
                   FillArousalMarkers(word, arousals);
                   FillSnoreMarkers(90, 5400, word);
               });
    EXPECT_EQ(text, "s0 s4 s11 s12 t3 t13 a4 a7 60.0 90\n");
}

TEST_F(WordDocumentTest, TrendPicturesLandWhereTheirMarkersStood) {
    const std::filesystem::path pictures = Root() / "TrendGraphCatche";
    std::filesystem::create_directories(pictures);
    // The file name without its extension is the marker's name, blanks included.
    WriteBmp(pictures / "SleepStage.bmp", 40, 20);
    WriteBmp(pictures / "Vtlt Press.bmp", 40, 20);
    const std::string bookmark = "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"TrendChartInsertStart\"/>"
                                 "<w:bookmarkEnd w:id=\"0\"/></w:p>";
    const std::string markers = Paragraph("A[@SleepStage]B") + Paragraph("[@Vtlt Press]") +
                                Paragraph("[@SleepStage]") + Paragraph("[@SpO2]");

    const std::filesystem::path doc = Root() / "report.docx";
    WriteDocx(doc, bookmark + markers);
    CmyWord word;
    ASSERT_EQ(word.Open(doc, 0, 0), 1);
    // Counts the pictures, not the markers: [@SleepStage] stands twice but gets one picture, and
    // [@SpO2] has no file.
    EXPECT_EQ(InsertTrendPictures(word, pictures), 2);
    ASSERT_EQ(word.SaveAs(doc, 16), 1);
    // Every occurrence is removed, the picture stands at the first one; a
    // marker without a picture file is removed as well.
    EXPECT_EQ(TextOf(doc), "\nAB\n\n\n\n");
    const std::string xml = PartOf(doc, "word/document.xml");
    EXPECT_EQ(CountOf(xml, "<wp:inline"), 2);
    // The text around the marker is split, so the picture stands between A and B in the same place
    // the marker had.
    EXPECT_LT(xml.find(">A</w:t>"), xml.find("<wp:inline"));
    EXPECT_LT(xml.find("<wp:inline"), xml.find(">B</w:t>"));
    const std::string rels = PartOf(doc, "word/_rels/document.xml.rels");
    EXPECT_EQ(CountOf(rels, "relationships/image"), 2);
    // The pictures go in as BMP files but are stored as PNG; the content types part has to declare
    // that extension for the package to be valid.
    EXPECT_NE(PartOf(doc, "[Content_Types].xml").find("Extension=\"png\""), std::string::npos);
    EXPECT_FALSE(PartOf(doc, "word/media/report1.png").empty());

    // Without the bookmark nothing is inserted and the markers stay.
    WriteDocx(doc, markers);
    // Opening again on the same object replaces the document it held.
    ASSERT_EQ(word.Open(doc, 0, 0), 1);
    // The bookmark is the switch for the whole step: without it even [@SpO2], which has no
    // picture, is left standing.
    EXPECT_EQ(InsertTrendPictures(word, pictures), 0);
    ASSERT_EQ(word.SaveAs(doc, 16), 1);
    EXPECT_EQ(TextOf(doc), "A[@SleepStage]B\n[@Vtlt Press]\n[@SleepStage]\n[@SpO2]\n");
}

TEST_F(WordDocumentTest, EmbeddedWorkbookStandsAfterItsMarker) {
    const std::filesystem::path doc = Root() / "report.docx";
    const std::filesystem::path workbook = Root() / "CPAP.xlsx";
    // The workbook's bytes are copied and compared, not read as a workbook, so any file will do
    // here.
    WriteDocx(workbook, Paragraph("stand-in bytes"));
    WriteDocx(doc, Paragraph("before [@excel] after") + Paragraph("[@excel]"));
    CmyWord word;
    ASSERT_EQ(word.Open(doc, 0, 0), 1);
    // The preview picture does not exist, and the workbook must be embedded all the same.
    word.InsertExcelObject("[@excel]", workbook, Root() / "no-preview.png");
    // A marker that is not in the document must add nothing; the count of one below would show a
    // second object.
    word.InsertExcelObject("[@nothing]", workbook, Root() / "no-preview.png");
    ASSERT_EQ(word.SaveAs(doc, 16), 1);
    const std::string xml = PartOf(doc, "word/document.xml");
    EXPECT_EQ(CountOf(xml, "ProgID=\"Excel.Sheet.12\""), 1);
    // Only the first marker is taken out, which leaves the two blanks around it. The empty line is
    // a paragraph of its own for the object, after the marker's paragraph, and the second marker
    // stays.
    EXPECT_EQ(TextOf(doc), "before  after\n\n[@excel]\n");
    EXPECT_LT(xml.find("after"), xml.find("<w:object"));
    EXPECT_LT(xml.find("<w:object"), xml.find("[@excel]"));
    const std::string embedded = PartOf(doc, "word/embeddings/Microsoft_Excel_Worksheet1.xlsx");
    std::string original;
    {
        // Binary mode, so that no line-end translation can hide or cause a difference.
        std::ifstream in(workbook, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(embedded, original);
    EXPECT_NE(PartOf(doc, "word/_rels/document.xml.rels").find("relationships/package"), std::string::npos);
}

TEST_F(WordDocumentTest, OutsideCheckersAcceptTheWrittenPackage) {
    // A machine without both tools fails here; the test is not skipped.
    ASSERT_TRUE(HasProgram("unzip") && HasProgram("xmllint"))
        << "scripts/install-deps installs unzip and xmllint";
    const std::filesystem::path pictures = Root() / "TrendGraphCatche";
    std::filesystem::create_directories(pictures);
    WriteBmp(pictures / "SpO2.bmp", 30, 10);
    const std::filesystem::path doc = Root() / "report.docx";
    // Gathers the cases most likely to spoil the XML: a picture at a split marker, text that is
    // already escaped, and a marker in both body and header.
    WriteDocx(doc,
              "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"TrendChartInsertStart\"/><w:bookmarkEnd "
              "w:id=\"0\"/></w:p>" +
                  SplitParagraph({"[@", "SpO2]"}) + Paragraph("[@1] &lt;&amp;&gt;"),
              Paragraph("[@1]"));
    CmyWord word;
    ASSERT_EQ(word.Open(doc, 0, 0), 1);
    // Each of these special characters must be escaped on writing, or xmllint would refuse the
    // part.
    word.ReplaceText("[@1]", "A<b>&\"c\"");
    InsertTrendPictures(word, pictures);
    ASSERT_EQ(word.SaveAs(doc, 16), 1);
    std::string listing;
    EXPECT_EQ(RunCommand("unzip -tq '" + doc.string() + "' 2>&1", &listing), 0) << listing;
    // unzip reads square brackets in a member name as a character set, so question marks stand in
    // for the two of [Content_Types].xml.
    for (const char* part :
         {"word/document.xml", "word/header1.xml", "word/_rels/document.xml.rels", "?Content_Types?.xml"}) {
        std::string out;
        // The status of a pipe is that of its last command, here xmllint. A part that is absent
        // still fails, since empty input is not a document.
        EXPECT_EQ(RunCommand("unzip -p '" + doc.string() + "' '" + part + "' | xmllint --noout - 2>&1", &out),
                  0)
            << part << out;
    }
}

} // namespace
} // namespace ReportKitTest
