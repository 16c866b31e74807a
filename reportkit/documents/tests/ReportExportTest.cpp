// The Word and titration exports on small studies: what lands in the
// document and the workbook, the progress steps, the questions and the
// files left behind.

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "reportkit/CReportStatistics.h"
#include "reportkit/ReportModule.h"
#include "reportkit/ReportTexts.h"
#include "reportkit/documents/CReportExport.h"
#include "reportkit/documents/CmyExcel.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/documents/WordMarkers.h"
#include "reportkit/documents/tests/DocxFixture.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <fstream>
#include <sstream>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;

// Runs whole exports on generated studies and inspects what they leave behind: documents,
// workbooks, PDF files, messages, progress steps and paths handed to the desktop. Each test builds
// a study, points m_fields at it, writes the templates it needs and calls CReportExport. Message
// boxes and the document opener are replaced by recorders, and tests change m_answer or
// m_programOpens to steer the next export. The PDF fixture builds on the Word fixture by adding a
// font and a header picture, and its tests compare extracted page text with expected words or with
// figures from CReportStatistics.
class RecordingProgress : public IReportProgress {
public:
    void SetText(const std::string& text) override { steps.push_back(text); }
    void Exit() override { steps.push_back("exit"); }
    std::vector<std::string> steps;
};

// Writes one small BMP per trend name, as the review's trend window does.
class FakeTrendWindow : public ITrendPictureSource {
public:
    // The folder must be the one the exporter reads its trend pictures from, TrendGraphCatche
    // under m_fields.tmpDir, or nothing would be found for the bookmark.
    explicit FakeTrendWindow(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    void SaveTrendGraphs(int set) override {
        // The set number is kept because it tells the two exports apart: the Word report asks for
        // set 0 and the titration report for set 1.
        sets.push_back(set);
        std::filesystem::create_directories(m_folder);
        for (const std::string& name : TrendPictureNames())
            WriteBmp(m_folder / (name + ".bmp"), 24, 12);
    }
    std::vector<int> sets;

private:
    std::filesystem::path m_folder;
};

std::string Bookmark() {
    // An empty bookmark in a paragraph of its own marks the place for the trend pictures. It
    // carries no visible text, so it shows up in TextOf only as an empty line.
    return "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"TrendChartInsertStart\"/><w:bookmarkEnd "
           "w:id=\"0\"/></w:p>";
}

class ReportExportTest : public StudyDir {
protected:
    void SetUp() override {
        StudyDir::SetUp();
        // The hook reads m_answer at the moment of the question, so a test can change the reply
        // between two exports. It captures this fixture and must be removed in TearDown, like the
        // opener below.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return m_answer;
        });
        // The opener stands in for the desktop: it records the path and returns whether a program
        // took the document, so no real program starts during the tests.
        SetDocumentOpener([this](const std::filesystem::path& path) {
            m_opened.push_back(path);
            return m_programOpens;
        });
        // Only templates and out are created here. The tmp folder is made by the fake trend window
        // and the app folder by the PDF fixture, so tests that use neither run without them.
        std::filesystem::create_directories(Root() / "templates");
        std::filesystem::create_directories(Root() / "out");
        m_fields.templateDir = Root() / "templates";
        m_fields.analysisDir = Root() / "out";
        m_fields.appDir = Root() / "app";
        m_fields.tmpDir = Root() / "tmp";
        m_fields.reportTempletDir = Root() / "ReportTemplet";
    }
    void TearDown() override {
        QEL::UI::CMessageBox::SetAnswerHook(nullptr);
        SetDocumentOpener(nullptr);
        StudyDir::TearDown();
    }
    StudySpec ScoredSpec() const {
        StudySpec spec;
        // Ten stages cover the 300000 ms that the tests export, which is 30 seconds per stage. A
        // test that changes the number of stages has to change endTime to match.
        spec.stages = {11, 1, 2, 2, 3, 3, 5, 5, 2, 11};
        spec.events = {{5, 1, 90000, 15000}, {5, 1, 150000, 20000}};
        spec.positions = {{2, 0, 300000}};
        return spec;
    }
    std::vector<std::string> m_messages;
    std::vector<std::filesystem::path> m_opened;
    bool m_programOpens = true; // the desktop has a program for the report
    QEL::UI::MessageAnswer m_answer = QEL::UI::MessageAnswer::Ok;
    ReportExportFields m_fields;
};

TEST_F(ReportExportTest, WordReportIsFilledShownAndAsksBeforeOverwriting) {
    const CReportInfo info = MakeStudy(Root() / "study", ScoredSpec());
    // The fields hold only a pointer, so the study information must stay alive for as long as an
    // exporter uses it.
    m_fields.reportInfo = &info;
    m_fields.startTime = 0;
    m_fields.endTime = 300000;
    // The template covers the different ways a marker can occur: several in one paragraph, one
    // split over two runs so that no single run holds it whole, and picture markers alone in a
    // paragraph.
    WriteDocx(Root() / "templates" / "report.docx",
              Paragraph("[@1] / [@10]") + SplitParagraph({"TST [@1", "05]"}) +
                  Paragraph("[@40A] [@401] [@400N]") + Bookmark() + Paragraph("[@SleepStage]") +
                  Paragraph("[@SpO2]") + Paragraph("[@excel]"));
    RecordingProgress progress;
    FakeTrendWindow trend(m_fields.tmpDir / "TrendGraphCatche");
    CReportExport exporter(m_fields, &progress, &trend);
    exporter.ExportReport("report.docx", "VY7Data");

    const std::filesystem::path document = Root() / "out" / "report.docx";
    ASSERT_EQ(exporter.LastDocument(), document);
    EXPECT_EQ(m_opened, std::vector<std::filesystem::path>{document});
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_EQ(trend.sets, std::vector<int>{0});
    // The order matters as well as the texts: each stage of the work is announced in turn, and the
    // closing exit comes last so that the progress window is dismissed.
    EXPECT_EQ(progress.steps, (std::vector<std::string>{
                                  "REPORT_ID_LOADING_STRING_LIGNT", "REPORT_ID_LOADING_STRING_SLEEP",
                                  "REPORT_ID_LOADING_STRING_RESPIRE", "REPORT_ID_LOADING_STRING_SPO2",
                                  "REPORT_ID_LOADING_STRING_OTHER", "REPORT_ID_LOADING_STRING_INSERT_PICTURE",
                                  "REPORT_ID_LOADING_STRING_DONE", "exit"}));
    const std::string text = TextOf(document);
    EXPECT_EQ(text.find("[@1]"), std::string::npos) << text;
    // This marker was split over two runs in the template, so its absence shows that markers are
    // matched across run borders.
    EXPECT_EQ(text.find("[@105]"), std::string::npos) << text;
    EXPECT_EQ(text.find("[@401]"), std::string::npos) << text;
    EXPECT_NE(text.find("Test Patient / "), std::string::npos) << text;
    EXPECT_NE(text.find("[@excel]"), std::string::npos); // not an RQ-600 study
    EXPECT_EQ(CountOf(PartOf(document, "word/document.xml"), "<wp:inline"), 2);

    // A second export asks; Cancel keeps the report, OK writes it again.
    m_answer = QEL::UI::MessageAnswer::Cancel;
    // The changed template makes the two outcomes distinguishable: a report that was kept still
    // has the old text, and one written again has the new.
    WriteDocx(Root() / "templates" / "report.docx", Paragraph("[@1] again"));
    exporter.ExportReport("report.docx", "VY7Data");
    // Messages add up over the exports. One entry here means that the first export did not ask and
    // the second asked once.
    EXPECT_EQ(m_messages, std::vector<std::string>{"REPORT_ID_TIP_REPORT_HAS_EXIST"});
    EXPECT_EQ(TextOf(document), text);
    m_answer = QEL::UI::MessageAnswer::Ok;
    exporter.ExportReport("report.docx", "VY7Data");
    EXPECT_EQ(TextOf(document), "Test Patient again\n");

    // No program opens it: the report stays and the user learns where it is.
    m_programOpens = false;
    m_messages.clear();
    // The answer is still OK, so this export first asks about the existing file, overwrites it,
    // and only then fails to have it opened.
    exporter.ExportReport("report.docx", "VY7Data");
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{"REPORT_ID_TIP_REPORT_HAS_EXIST",
                                        "REPORT_ID_TIP_NO_PROGRAM_OPENS_REPORT\n" + document.string()}));
    EXPECT_EQ(exporter.LastDocument(), document);
}

TEST_F(ReportExportTest, Rq600WithoutPressureChannelEmbedsNothingAndCleansUp) {
    StudySpec spec = ScoredSpec();
    spec.model = "RQ-600A";
    // Only oxygen samples are given, 300 for 300 seconds. With no pressure data there are no
    // titration figures to put into a workbook.
    spec.spo2.assign(300, 96); // a recording without channel 16
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    WriteDocx(Root() / "templates" / "rq.docx", Paragraph("[@1]") + Paragraph("[@excel]"));
    WriteXlsx(Root() / "templates" / "CPAP.xlsx");
    // Both the progress window and the trend source may be null. The export then runs without
    // announcing steps or fetching trend pictures.
    CReportExport exporter(m_fields, nullptr, nullptr);
    exporter.ExportReport("rq.docx", "VY7Data");
    const std::filesystem::path document = Root() / "out" / "rq.docx";
    // The marker is removed although nothing replaces it, which leaves an empty paragraph: one
    // line for the name and one with no text.
    EXPECT_EQ(TextOf(document), "Test Patient\n\n");
    EXPECT_EQ(PartOf(document, "word/document.xml").find("Excel.Sheet.12"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Root() / "out" / "CPAP.xlsx"));
}

TEST_F(ReportExportTest, Rq600WithPressureEmbedsTheWorkbook) {
    StudySpec spec = ScoredSpec();
    spec.model = "RQ-600";
    // The pressure channel is what separates this study from the one in the previous test and
    // leads to an embedded workbook.
    spec.pressure.assign(300, 80);
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    // The marker appears twice on purpose. One workbook is embedded, yet both markers must be gone
    // from the text.
    WriteDocx(Root() / "templates" / "rq.docx", Paragraph("[@1] [@excel]") + Paragraph("[@excel]"));
    WriteXlsx(Root() / "templates" / "CPAP.xlsx");
    CReportExport exporter(m_fields, nullptr, nullptr);
    exporter.ExportReport("rq.docx", "VY7Data");
    const std::filesystem::path document = Root() / "out" / "rq.docx";
    const std::string xml = PartOf(document, "word/document.xml");
    EXPECT_EQ(CountOf(xml, "ProgID=\"Excel.Sheet.12\""), 1);
    EXPECT_EQ(TextOf(document).find("[@excel]"), std::string::npos);
    const std::filesystem::path embedded = Root() / "embedded.xlsx";
    {
        // CmyExcel opens a path, so the embedded part is written out to a file first. The block
        // closes the stream before Open reads it.
        std::ofstream out(embedded, std::ios::binary);
        out << PartOf(document, "word/embeddings/Microsoft_Excel_Worksheet1.xlsx");
    }
    CmyExcel excel;
    ASSERT_EQ(excel.Open(embedded), 1);
    EXPECT_FALSE(excel.CellText("A4").empty());
    // The workbook in the output folder is only a working copy. Once its content is inside the
    // document it must not stay beside it.
    EXPECT_FALSE(std::filesystem::exists(Root() / "out" / "CPAP.xlsx"));
}

TEST_F(ReportExportTest, FailuresEndTheExportWithOneMessage) {
    StudySpec unscored = ScoredSpec();
    unscored.stages.clear();
    const CReportInfo info = MakeStudy(Root() / "study", unscored);
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    WriteDocx(Root() / "templates" / "report.docx", Paragraph("[@1]"));
    RecordingProgress progress;
    CReportExport exporter(m_fields, &progress, nullptr);

    exporter.ExportReport("report.docx", "");
    // The export stops before any text is filled, and the copied template must not remain, since
    // it would look like a finished report.
    EXPECT_EQ(m_messages, std::vector<std::string>{"report_not_stagescoring_tip"});
    EXPECT_FALSE(std::filesystem::exists(Root() / "out" / "report.docx"));
    // The progress window has to be closed on the failing path too, otherwise it would stay open
    // after the message.
    EXPECT_EQ(progress.steps.back(), "exit");

    m_messages.clear();
    exporter.ExportReport("missing.docx", "");
    // The study is still unscored, but only the missing template is reported, so the template is
    // dealt with before the stages are looked at.
    EXPECT_EQ(m_messages, std::vector<std::string>{"REPORT_ID_TIP_REPORT_CREATE_FAILED"});

    // A template that is no document: its message, no copy left, nothing shown.
    m_messages.clear();
    // A scored study in its own folder rules out the stage check, so the unreadable template is
    // the only thing left that can fail.
    const CReportInfo scored = MakeStudy(Root() / "study2", ScoredSpec());
    ReportExportFields fields = m_fields;
    fields.reportInfo = &scored;
    { std::ofstream(Root() / "templates" / "broken.docx") << "not a zip"; }
    CReportExport second(fields, &progress, nullptr);
    second.ExportReport("broken.docx", "");
    EXPECT_EQ(m_messages, std::vector<std::string>{"REPORT_ID_TIP_DOCUMENT_OPEN_FAILED"});
    EXPECT_FALSE(std::filesystem::exists(Root() / "out" / "broken.docx"));
    // The check covers all three failed exports: none of them handed a document to the desktop.
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(ReportExportTest, VentilatorTitrationWritesRowsFiveToSeven) {
    StudySpec spec = ScoredSpec();
    // At 30 seconds per stage, 120 stages make the hour set as endTime below, which takes in all
    // three pressure steps at 0, 20 and 40 minutes.
    spec.stages.assign(120, 7);
    // Each entry is one pressure step and becomes one workbook row, starting at row 5. The values
    // 10, 12 and 14 differ, so consecutive entries are not the same step.
    spec.vtlt = {{0, 10, 0, "2024-03-01 22:00:00"},
                 {0, 12, 0, "2024-03-01 22:20:00"},
                 {0, 14, 0, "2024-03-01 22:40:00"}};
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &info;
    m_fields.startTime = 0;
    m_fields.endTime = 3600000;
    // Titration templates are looked up by the language of the study, under reportTempletDir and
    // not under templateDir as for the other reports.
    const std::filesystem::path templates = m_fields.reportTempletDir / info.GetLang() / "Titration";
    std::filesystem::create_directories(templates);
    // The bookmark and the pressure marker account for two empty lines in the expected text, and
    // filling the document adds a third. The word EXCEL is removed without an embedded object,
    // because this export leaves its workbook as a file next to the document.
    WriteDocx(templates / "titration.docx", Paragraph("[@1]") + Paragraph("Table: EXCEL") + Bookmark() +
                                                Paragraph("[@Vtlt Press]") + Paragraph("[@105]"));
    WriteXlsx(templates / "CPAP.xlsx");
    RecordingProgress progress;
    FakeTrendWindow trend(m_fields.tmpDir / "TrendGraphCatche");
    CReportExport exporter(m_fields, &progress, &trend);
    exporter.ExportVtltReport("titration.docx", "VY7Titration");

    const std::filesystem::path folder = Root() / "out" / "Titration";
    ASSERT_EQ(exporter.LastDocument(), folder / "titration.docx");
    EXPECT_EQ(trend.sets, std::vector<int>{1});
    EXPECT_EQ(progress.steps, (std::vector<std::string>{"REPORT_ID_LOADING_STRING_TITRATE_DATA",
                                                        "REPORT_ID_LOADING_STRING_INSERT_PICTURE",
                                                        "REPORT_ID_LOADING_STRING_DONE", "exit"}));
    // Only the patient, respiratory, SpO2 and picture markers are filled.
    EXPECT_EQ(TextOf(folder / "titration.docx"), "Test Patient\nTable: \n\n\n\n[@105]\n");
    CmyExcel excel;
    // Unlike the Word report, the titration export keeps CPAP.xlsx in its output folder, where the
    // user can open it.
    ASSERT_EQ(excel.Open(folder / "CPAP.xlsx"), 1);
    for (int row = 5; row <= 7; ++row)
        for (int column = 1; column <= 11; ++column)
            EXPECT_FALSE(excel.CellText(CellName(row, column)).empty()) << CellName(row, column);
    // Three steps end at row 7, so the row after it must be untouched.
    EXPECT_EQ(excel.CellText("A8"), "");
    const std::string sheet = PartOf(folder / "CPAP.xlsx", "xl/worksheets/sheet1.xml");
    // Shading alternates from the first step: rows 5 and 7 have the added format with index 2, and
    // row 6 has none.
    EXPECT_NE(sheet.find("<c r=\"A5\" t=\"inlineStr\" s=\"2\">"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"K7\" t=\"inlineStr\" s=\"2\">"), std::string::npos);
    EXPECT_NE(sheet.find("<c r=\"A6\" t=\"inlineStr\">"), std::string::npos);

    // Without the ventilator database: its message, nothing filled.
    std::filesystem::remove(std::filesystem::path(info.GetGuidPath()) / "VtltDB");
    m_messages.clear();
    exporter.ExportVtltReport("titration.docx", "VY7Titration");
    // The question about the existing report comes first and is answered with OK. The missing
    // database is noticed only after that.
    EXPECT_EQ(m_messages,
              (std::vector<std::string>{"REPORT_ID_TIP_REPORT_HAS_EXIST", "DB vtltDb is not exist"}));
}

} // namespace
} // namespace ReportKitTest

namespace ReportKitTest {
namespace {

// Adds what the PDF export reads from the application folder. The tests inherit the message and
// opener recorders, so a PDF that was shown also appears in m_opened.
class PdfExportTest : public ReportExportTest {
protected:
    void SetUp() override {
        // The base class has to run first because it sets m_fields.appDir and the output folder
        // used below.
        ReportExportTest::SetUp();
        std::filesystem::create_directories(m_fields.appDir / "pdfsuite");
        // The export looks for its font under this fixed name. Any TrueType font will do for the
        // test, so an installed one is copied there.
        std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                                   m_fields.appDir / "pdfsuite" / "arial.ttf");
        QImage header(300, 40, QImage::Format_RGB32);
        header.fill(Qt::darkBlue);
        header.save(QString::fromStdString((m_fields.appDir / "pdfsuite" / "header.png").string()), "PNG");
    }
    StudySpec NightSpec(const std::string& model) const {
        StudySpec spec = ScoredSpec();
        spec.model = model;
        spec.spo2.assign(300, 95);
        // A single low sample makes the minimum differ from the mean and the maximum, so the
        // oxygen figures are not all alike.
        spec.spo2[100] = 88;
        return spec;
    }
    std::string Run(const std::string& command) {
        std::string out;
        // EXPECT is used because ASSERT returns without a value and so cannot stand in a function
        // that returns a string. A failed command is reported with its output, and the test goes
        // on.
        EXPECT_EQ(RunCommand(command + " 2>&1", &out), 0) << command << "\n" << out;
        return out;
    }
};

TEST_F(PdfExportTest, ThreePagesWithTablesChartsAndPageNumbers) {
    StudySpec spec = NightSpec("J8 Pro");
    spec.name = "Ann";
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    CReportExport exporter(m_fields, nullptr, nullptr);
    const std::filesystem::path pdf = exporter.ExportPDF();
    // An empty path means that the export failed, and the first recorded message then tells why.
    ASSERT_FALSE(pdf.empty()) << (m_messages.empty() ? "" : m_messages.front());
    EXPECT_EQ(pdf.parent_path(), Root() / "out");
    EXPECT_EQ(m_opened, std::vector<std::filesystem::path>{pdf});
    // The second report of the same second gets its own name.
    const std::filesystem::path second = exporter.ExportPDF();
    // File names hold the time only to the second, so without an added number the second report
    // would overwrite the first.
    EXPECT_NE(second, pdf);
    EXPECT_TRUE(std::filesystem::exists(pdf) && std::filesystem::exists(second));
    ASSERT_TRUE(HasProgram("pdfinfo") && HasProgram("pdftotext") && HasProgram("pdfimages"))
        << "scripts/install-deps installs poppler-utils";
    const std::string info_ = Run("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info_.find("Pages:           3\n"), std::string::npos) << info_;
    EXPECT_NE(info_.find("595 x 842"), std::string::npos);
    const std::string text = Run("pdftotext -raw '" + pdf.string() + "' -");
    // No language is loaded in this test, so a text key is printed as it stands, and finding the
    // key proves that the position table was drawn.
    for (const char* expected :
         {"AHI:", "1 / 3", "2 / 3", "3 / 3", "Ann", "pdf_report_table_share_sub_title_total_duration"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    const std::string images = Run("pdfimages -list '" + pdf.string() + "'");
    // The listing starts with two heading lines, which are taken off before the images are
    // counted.
    EXPECT_GE(CountOf(images, "\n") - 2, 9) << images;
    ASSERT_TRUE(HasProgram("qpdf")) << "scripts/install-deps installs qpdf";
    // Text and page count can be read from a file with a damaged structure, so the structure is
    // checked separately.
    Run("qpdf --check '" + pdf.string() + "'");
}

// The words after `label` on the first line of `text` that starts with it and
// holds exactly `count` more words.
std::vector<std::string> RowOf(const std::string& text, const std::string& label, std::size_t count) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at white space makes the result independent of how many blanks the layout puts
        // between columns.
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;)
            row.push_back(word);
        // The exact word count passes over other lines that begin with the same label. With label
        // S and count 2, the line "S 12 3" gives 12 and 3, while "S 12" is skipped.
        if (row.size() == count + 1 && row[0] == label)
            return {row.begin() + 1, row.end()};
    }
    // An empty result differs from any expected row, so a missing row fails the comparison.
    return {};
}

// What an information box shows after `label` and its colon (up to the next
// wide gap) on the first line that holds the label.
std::string BoxValue(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(label);
        if (at == std::string::npos)
            continue;
        std::string rest = line.substr(at + label.size());
        // Blanks and the colon before the value are dropped, so the line "BP awake : 125/82mmHg
        // Age : 40" leaves "125/82mmHg   Age : 40".
        rest.erase(0, rest.find_first_not_of(" :"));
        // Two boxes share a line of the page, and the double blank separates them. If there is
        // none, the value runs to the end of the line.
        return rest.substr(0, rest.find("  "));
    }
    // The label is put into the result so that the failed comparison names what was not found.
    return "(no " + label + ")";
}

// "S" is sleep: NREM and REM together, never REM alone. A measure never taken
// prints the missing sign, without a unit; the header band names the report.
TEST_F(PdfExportTest, SleepColumnsHoldSleepFiguresAndMissingMeasuresADash) {
    StudySpec spec = NightSpec("J8 Pro");
    // The two entries with 4 are the fifth and sixth stages, which cover seconds 120 to 180. The
    // samples lowered below fall into exactly that span.
    spec.stages = {2, 7, 7, 7, 4, 4, 7, 7, 7, 7};
    spec.spo2.assign(300, 96);
    for (int s = 120; s < 180; ++s)
        spec.spo2[static_cast<std::size_t>(s)] = 92; // REM lower than NREM
    // Second 40 lies in NREM and second 130 in REM. The lowest value is then 85 for sleep as a
    // whole but 89 for REM alone, so a mixed-up column cannot go unnoticed.
    spec.spo2[40] = 85;
    spec.spo2[130] = 89;
    // Two events start outside REM, at 40 and 70 seconds, and one inside it, at 130. Sleep
    // therefore counts three and REM one.
    spec.events = {{4, 1, 40000, 10000}, {4, 1, 70000, 10000}, {4, 1, 130000, 10000}};
    // Both zero and negative values stand for a measure that was not taken. One missing half of
    // the asleep blood pressure is enough to make the whole pair missing.
    spec.height = -1.0f;
    spec.weight = 0.0f;
    spec.hsDbp = -1.0f;
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    // Labels short enough for their boxes.
    std::ofstream(Root() / "English.lang") << "@name=English\n@order=1\ncommon_patient_info_height=Height\n"
                                              "common_patient_info_weight=Weight\n"
                                              "pdf_report_record_info_sleep_bp=BP asleep\n"
                                              "pdf_report_record_info_wake_bp=BP awake\n"
                                              "pdf_report_title=Sleep study report\n";
    QEL::LANGPACK::CQelLangPack language;
    ASSERT_EQ(language.LoadFile(Root() / "English.lang"), 1);
    // The module keeps using this local language object, so the export has to run before the
    // object is released again.
    InitReportModule(&language, nullptr);
    const std::filesystem::path pdf = CReportExport(m_fields, nullptr, nullptr).ExportPDF();
    // The reset comes before the next assertion. If that one ended the test early, the module
    // would otherwise still point at a destroyed object.
    InitReportModule(nullptr, nullptr);
    ASSERT_FALSE(pdf.empty());
    ASSERT_TRUE(HasProgram("pdftotext")) << "scripts/install-deps installs poppler-utils";

    // The expected figures are computed over the same time range as the export, so the test
    // compares what was printed with the statistics and does not repeat their numbers by hand.
    CReportStatistics statistics(&info);
    statistics.m_nStartTime = m_fields.startTime;
    statistics.m_nEndTime = m_fields.endTime;
    ReportStageTable stages;
    ReportSleepSummary summary;
    ASSERT_EQ(statistics.GetSleepSummary(stages, summary), 1);
    std::vector<ReportTextPair> desaturations;
    statistics.GetDesaturationStatistics(desaturations);
    std::vector<ReportEventRow10> spo2;
    statistics.GetSpO2Statistics(spo2);
    ASSERT_EQ(desaturations.size(), 4u);
    ASSERT_EQ(spo2.size(), 5u);
    // The fixture tells sleep from REM in every figure read below.
    ASSERT_NE(desaturations[3][0], desaturations[2][0]);
    for (std::size_t text = 0; text < 3; ++text)
        ASSERT_NE(spo2[3][text], spo2[2][text]) << text;

    const std::string text = Run("pdftotext -layout '" + pdf.string() + "' -");
    // The row for sleep must show entry 3. Entry 2 holds the REM figures, which were just shown to
    // differ.
    EXPECT_EQ(RowOf(text, "S", 2), (std::vector<std::string>{desaturations[3][0], desaturations[3][1]}))
        << text;
    // The language file above has no entries for these rows, so the page shows their keys, and the
    // keys serve as row labels.
    const char* spo2Rows[] = {"pdf_report_spo2_table_max", "pdf_report_spo2_table_mean",
                              "pdf_report_spo2_table_min"};
    // Each printed row takes one text from three entries: maximum, mean and minimum are texts 0, 1
    // and 2, and the columns are entries 0, 3 and 4.
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_EQ(RowOf(text, spo2Rows[row], 3),
                  (std::vector<std::string>{spo2[0][row], spo2[3][row], spo2[4][row]}))
            << spo2Rows[row] << "\n"
            << text;

    EXPECT_EQ(BoxValue(text, "Height"), kMissingMeasure) << text;
    EXPECT_EQ(BoxValue(text, "Weight"), kMissingMeasure) << text;
    EXPECT_EQ(BoxValue(text, "BP asleep"), kMissingMeasure) << text;
    EXPECT_EQ(BoxValue(text, "BP awake"), "125/82mmHg") << text;
    // These are the forms an untaken measure would have if it were printed as a number. The search
    // for 0cm also matches 170cm, so it works only because this study has no height at all.
    for (const char* wrong : {"0cm", "-1cm", "0kg", "/-1", "/0mmHg"})
        EXPECT_EQ(text.find(wrong), std::string::npos) << wrong << "\n" << text;
    EXPECT_NE(text.find("Sleep study report"), std::string::npos) << text;
}

// Where the report means no text (the SpO2 table's label over its bands, the
// tables' corner cells) it prints none: not the language file's caption.
TEST_F(PdfExportTest, AnEmptyTextKeyPrintsNothingNotTheCaption) {
    std::ofstream(Root() / "English.lang") << "@name=English\n@order=1\n@caption=Suite Caption\nS=Sleep\n";
    QEL::LANGPACK::CQelLangPack language;
    ASSERT_EQ(language.LoadFile(Root() / "English.lang"), 1);
    // The pack itself answers an empty key with the caption. Without this the last check of the
    // test would pass and prove nothing.
    ASSERT_EQ(language[""], "Suite Caption");
    InitReportModule(&language, nullptr);
    // ReportText handles the empty key before the pack sees it, while other keys are still
    // translated.
    EXPECT_EQ(ReportText(""), "");
    EXPECT_EQ(ReportText("S"), "Sleep");
    const CReportInfo info = MakeStudy(Root() / "study", NightSpec("J8 Pro"));
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    const std::filesystem::path pdf = CReportExport(m_fields, nullptr, nullptr).ExportPDF();
    InitReportModule(nullptr, nullptr);
    ASSERT_FALSE(pdf.empty());
    ASSERT_TRUE(HasProgram("pdftotext")) << "scripts/install-deps installs poppler-utils";
    const std::string text = Run("pdftotext -raw '" + pdf.string() + "' -");
    // This proves that the language was in use during the export, so the missing caption is not
    // due to untranslated text.
    EXPECT_NE(text.find("Sleep"), std::string::npos) << text;
    EXPECT_EQ(text.find("Suite Caption"), std::string::npos) << text;
}

TEST_F(PdfExportTest, Rq600aHasNoPositionTableAndUnsafeNamesStayInTheFolder) {
    StudySpec spec = NightSpec("RQ-600A");
    const CReportInfo info = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &info;
    m_fields.endTime = 300000;
    CReportExport exporter(m_fields, nullptr, nullptr);
    const std::filesystem::path pdf = exporter.ExportPDF();
    ASSERT_FALSE(pdf.empty());
    ASSERT_TRUE(HasProgram("pdftotext")) << "scripts/install-deps installs poppler-utils";
    {
        const std::string text = Run("pdftotext -raw '" + pdf.string() + "' -");
        EXPECT_EQ(text.find("pdf_report_table_share_sub_title_total_duration"), std::string::npos);
        // The rest of the report must still be there, so the missing key means one table left out
        // and not an empty page.
        EXPECT_NE(text.find("AHI:"), std::string::npos);
    }
    // Each character is replaced one for one. The leading dots, both slashes, the colon and the
    // control character become underscores, while the dot at the end is kept.
    EXPECT_EQ(PdfNameComponent("../a/b\\c:d\x01."), "___a_b_c_d_.");
    EXPECT_EQ(PdfNameComponent("SD-0012"), "SD-0012");
    {
        std::ofstream(Root() / "x.pdf") << "1";
        std::ofstream(Root() / "x-2.pdf") << "2";
    }
    // Numbering starts at 2 and takes the first free name: x.pdf and x-2.pdf exist, so the result
    // is x-3.pdf. A name that is free is returned unchanged.
    EXPECT_EQ(UniquePdfPath(Root() / "x.pdf"), Root() / "x-3.pdf");
    EXPECT_EQ(UniquePdfPath(Root() / "y.pdf"), Root() / "y.pdf");
}

TEST_F(PdfExportTest, NoScoredStagesOrNoLanguageWriteNoFile) {
    StudySpec spec = NightSpec("J8 Pro");
    spec.stages.clear();
    const CReportInfo unscored = MakeStudy(Root() / "study", spec);
    m_fields.reportInfo = &unscored;
    m_fields.endTime = 300000;
    EXPECT_TRUE(CReportExport(m_fields, nullptr, nullptr).ExportPDF().empty());
    EXPECT_EQ(m_messages, std::vector<std::string>{"report_not_stagescoring_tip"});
    const CReportInfo scored = MakeStudy(Root() / "study2", NightSpec("J8 Pro"));
    m_fields.reportInfo = &scored;
    // The study is scored this time, so language type 0 is the only reason left to refuse the
    // export.
    m_fields.pdfLangType = 0;
    m_messages.clear();
    EXPECT_TRUE(CReportExport(m_fields, nullptr, nullptr).ExportPDF().empty());
    // The wording is left open here; what counts is that the user is told once.
    EXPECT_EQ(m_messages.size(), 1u);
    // The check covers both refused exports, so neither may leave a partly written file in the
    // output folder.
    EXPECT_TRUE(std::filesystem::is_empty(Root() / "out"));
}

} // namespace
} // namespace ReportKitTest
