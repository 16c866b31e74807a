// The PDF page-layout layer: block coordinates and cursors as recorded
// drawing calls, and the written file through the poppler tools where they
// are installed.

#include "platform/ui/CMessageBox.h"
#include "reportkit/documents/CPDFDocment.h"
#include "reportkit/documents/tests/DocxFixture.h"
#include "reportkit/tests/StudyDir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

namespace ReportKitTest {
namespace {

using QEL::Report::CPDFDocment;
using QEL::Report::PdfTable;
using QEL::Report::PdfTraceItem;

// Checks the page layout by comparing recorded drawing calls with exact coordinates, then checks
// finished files with external PDF programs. Callers pass a cursor measured down from the top of a
// 595 x 842 page and get back the cursor for the next block, while the recorded coordinates count
// up from the bottom edge. The layout tests share one document with an open page and a trace that
// they clear between blocks. The file tests build their own documents and go through Init,
// AddPage, drawing and SaveToFile in that order.
const char* kFont = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

void WritePng(const std::filesystem::path& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(QString::fromStdString(path.string()), "PNG");
}

class PdfDocumentTest : public StudyDir {
protected:
    void SetUp() override {
        StudyDir::SetUp();
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return QEL::UI::MessageAnswer::Ok;
        });
        m_pdf.m_strFontPath = kFont;
        // The file does not exist, so the page starts without a header picture.
        m_pdf.m_strHeaderPicture = Root() / "none.png";
        m_pdf.Init(1);
        m_pdf.AddPage();
        // Tracing starts after AddPage, so index 0 of each kind belongs to the block under test
        // and not to the page set-up.
        m_pdf.SetTrace(&m_trace);
    }
    void TearDown() override {
        QEL::UI::CMessageBox::SetAnswerHook(nullptr);
        StudyDir::TearDown();
    }
    // The recorded calls of one kind, in order.
    std::vector<PdfTraceItem> Calls(const std::string& kind) const {
        std::vector<PdfTraceItem> out;
        for (const PdfTraceItem& item : m_trace)
            if (item.kind == kind)
                out.push_back(item);
        return out;
    }
    CPDFDocment m_pdf;
    std::vector<PdfTraceItem> m_trace;
    std::vector<std::string> m_messages;
};

// The four numbers mean different things by kind: x, y, width and height for fill, stroke and
// image; left, top, right and bottom for text; two end points for line; and just x and y for
// textout.
void ExpectBox(const PdfTraceItem& item, float a, float b, float c, float d, const std::string& what) {
    EXPECT_FLOAT_EQ(item.a, a) << what;
    EXPECT_FLOAT_EQ(item.b, b) << what;
    EXPECT_FLOAT_EQ(item.c, c) << what;
    EXPECT_FLOAT_EQ(item.d, d) << what;
}

TEST_F(PdfDocumentTest, InformationBoxOnBothSides) {
    const std::vector<std::string> labels = {"Name", "Age"};
    const std::vector<std::string> values = {"Ann", "40"};
    // The returned cursor works out as the given one plus the frame height plus 10: 100 + 198 + 10
    // = 308.
    EXPECT_FLOAT_EQ(m_pdf.DrawInfoBox("Patient", labels, values, 100, 5, 10, 0.5f, 0), 308);
    const auto strokes = Calls("stroke");
    ASSERT_EQ(strokes.size(), 1u);
    ExpectBox(strokes[0], 15, 531, 277.5f, 198, "frame");
    ExpectBox(Calls("line")[0], 25, 699, 282.5f, 699, "title rule");
    ExpectBox(Calls("textout")[0], 25, 708, 0, 0, "title");
    const auto texts = Calls("text");
    ASSERT_EQ(texts.size(), 4u);
    ExpectBox(texts[0], 30, 691, 153.75f, 671, "first label");
    // The label column ends at the middle of the frame, 15 + 277.5 / 2 = 153.75, and the value
    // starts 2 points further right. Each row is 20 points high.
    ExpectBox(texts[1], 155.75f, 691, 277.5f, 671, "first value");
    EXPECT_EQ(texts[1].text, ": Ann");
    ExpectBox(texts[2], 30, 671, 153.75f, 651, "second label");

    m_trace.clear();
    m_pdf.DrawInfoBox("Study", labels, values, 0, 5, 10, 0.5f, 1);
    // The right frame ends at 302.5 + 277.5 = 580, which leaves the same 15 points to the page
    // edge as the left frame. It sits 100 points higher than the first one because the cursor is 0
    // instead of 100.
    ExpectBox(Calls("stroke")[0], 302.5f, 631, 277.5f, 198, "right frame");
    EXPECT_TRUE(m_messages.empty());

    // Labels and values that differ in number: one message, no rows.
    m_trace.clear();
    EXPECT_FLOAT_EQ(m_pdf.DrawInfoBox("Bad", labels, {"Ann"}, 0, 5, 10, 0.5f, 0), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{"error : title's num is not equal to value'"});
    EXPECT_TRUE(Calls("text").empty());
}

TEST_F(PdfDocumentTest, LabelValueTable) {
    // The cursor advances by a 20 point title bar, three rows of 18, a 1 point rule and a gap of
    // 10: 50 + 20 + 54 + 1 + 10 = 135.
    EXPECT_FLOAT_EQ(m_pdf.DrawKeyValueTable("Summary", {"A", "B", "C"}, {"1", "2", "3"}, 50, 5, 8, 0.8f),
                    135);
    const auto fills = Calls("fill");
    ASSERT_EQ(fills.size(), 3u);
    // The trace keeps the order of drawing, and the closing rule is drawn first. The block is
    // centred: (595 - 466) / 2 = 64.5.
    ExpectBox(fills[0], 64.5f, 704, 466, 1, "closing rule");
    ExpectBox(fills[1], 64.5f, 759, 466, 20, "title bar");
    ExpectBox(fills[2], 64.5f, 723, 466, 18, "stripe of row 1");
    EXPECT_FLOAT_EQ(fills[2].red, 0.83f);
    const auto texts = Calls("text");
    // One title plus a label and a value for each of three rows makes seven texts.
    ASSERT_EQ(texts.size(), 7u);
    ExpectBox(texts[0], 67.5f, 776.5f, 530.5f, 759, "title");
    EXPECT_FLOAT_EQ(texts[0].red, 1); // white on the bar
    // Rows lie directly under the bar at 759, so row 0 spans 759 to 741 and its text starts 3
    // points below its top. Row 2 spans 723 to 705 in the same way.
    ExpectBox(texts[1], 72.5f, 756, 522.5f, 741, "row 0 label");
    EXPECT_EQ(texts[1].text, "A:");
    EXPECT_EQ(texts[2].align, 1); // value right aligned in the same rectangle
    ExpectBox(texts[6], 72.5f, 720, 522.5f, 705, "row 2 value");
}

TEST_F(PdfDocumentTest, GridTablesOfBothStyles) {
    struct Case {
        int style;
        float titleBarY;
        float firstRowTop;
        float close;
        float closeWithNote;
    };
    // Style 0 puts the title above its bar, so its rows start 20 points lower.
    const Case cases[] = {{1, 709, 709, 186, 200}, {0, 691, 689, 206, 220}};
    for (const Case& c : cases) {
        for (bool withNote : {false, true}) {
            m_trace.clear();
            PdfTable* table = m_pdf.CreateTable(c.style, "Events", 100, 5, 1.0f);
            // The top edge is 842 - 100 - 13 = 729. Both styles start there and differ only in
            // what they place below it.
            EXPECT_FLOAT_EQ(table->Top, 729);
            EXPECT_FLOAT_EQ(table->Left, 5);
            EXPECT_FLOAT_EQ(table->Right, 590);
            ExpectBox(Calls("fill")[0], 5, c.titleBarY, 585, 20, "title bar");
            // The columns share the width in proportion 2 : 1 : 1. One part is 585 / 4 = 146.25
            // points, so column 1 starts at 5 + 292.5 = 297.5 and column 2 at 443.75.
            m_pdf.DrawTableHeader(table, {"", "Count", "Index"}, {2, 1, 1}, 0);
            // Row heights are given in units of 18 points, so the first row is 18 high and the
            // second 36, together 54.
            const std::vector<int> rows = {1, 2};
            m_pdf.DrawRowStripes(table, rows);
            m_trace.clear();
            // The table keeps count of its rows: each call fills the next one and returns its
            // index. The two values go to columns 1 and 2, since column 0 is left for row labels.
            EXPECT_EQ(m_pdf.DrawTableRow(rows, table, {"3", "1.5"}, {2, 1, 1}), 0);
            EXPECT_EQ(m_pdf.DrawTableRow(rows, table, {"4", "2.5"}, {2, 1, 1}), 1);
            const auto texts = Calls("text");
            ASSERT_EQ(texts.size(), 4u);
            const float top = c.firstRowTop;
            // The text top centres a 12 point line in the row. For style 1 that is (709 + 691 +
            // 12) / 2 = 706.
            ExpectBox(texts[0], 297.5f, (top + top - 18 + 12) / 2, 443.75f, top - 18, "row 0 column 1");
            ExpectBox(texts[3], 443.75f, (top - 18 + top - 54 + 12) / 2, 590, top - 54, "row 1 column 2");
            const std::string note = "* note";
            // For style 1 the cursor becomes 100 + 20 + 54 + 2 + 10 = 186: title bar, rows, rule
            // and gap. Style 0 adds its 20 for the title line, and a note adds 14 to either.
            EXPECT_FLOAT_EQ(m_pdf.CloseTable(table, 2, withNote ? &note : nullptr),
                            withNote ? c.closeWithNote : c.close);
            ExpectBox(Calls("fill").back(), 5, top - 54 - 2, 585, 2, "closing rule");
            // CloseTable does not free the table, so the caller that got it from CreateTable has
            // to.
            delete table;
        }
    }
}

TEST_F(PdfDocumentTest, HeaderRowsAndRowLabels) {
    PdfTable* table = m_pdf.CreateTable(0, "Positions", 0, 0, 1.0f);
    m_trace.clear();
    m_pdf.DrawTableHeader(table, {"Group", "A", "B"}, {1, 1}, 0);
    // A second header row on a style-0 table gets its own full-width bar.
    const auto fills = Calls("fill");
    ASSERT_EQ(fills.size(), 1u);
    ExpectBox(fills[0], 0, 794, 595, 20, "header bar");
    m_trace.clear();
    // With 1 as the last argument the texts run down the first column as row labels, and the
    // numbers are row heights instead of column widths.
    m_pdf.DrawTableHeader(table, {"row1", "row2"}, {1, 2}, 1);
    const auto texts = Calls("text");
    ASSERT_EQ(texts.size(), 2u);
    // The labels start at 794, the lower edge of the header bar. The first takes 18 points and the
    // second 36, which gives 776 and 740.
    ExpectBox(texts[0], 3, (794.0f + 776 + 12) / 2, 595, 776, "first label");
    ExpectBox(texts[1], 3, (776.0f + 740 + 12) / 2, 595, 740, "second label");
    EXPECT_FLOAT_EQ(texts[1].blue, 184.0f / 255.0f);
    delete table;
}

TEST_F(PdfDocumentTest, PicturesAreNeverEnlargedAndUnknownKindsDrawNothing) {
    WritePng(Root() / "small.png", 100, 50);
    WritePng(Root() / "wide.PNG", 1150, 200);
    // The copy still holds readable PNG data, so it is the extension that gets it refused. The
    // upper-case .PNG above checks that case is ignored.
    std::filesystem::copy_file(Root() / "small.png", Root() / "small.bmp");
    { std::ofstream(Root() / "broken.png") << "not a picture"; }
    // A drawn picture moves the cursor by its drawn height, 10 + 50 = 60. The last three calls
    // draw nothing and return the cursor unchanged.
    EXPECT_FLOAT_EQ(m_pdf.DrawPicture(10, 1, 1.0f, Root() / "small.png"), 60);
    EXPECT_FLOAT_EQ(m_pdf.DrawPicture(10, 0, 1.0f, Root() / "wide.PNG"), 110);
    EXPECT_FLOAT_EQ(m_pdf.DrawPicture(10, 1, 1.0f, Root() / "small.bmp"), 10);
    EXPECT_FLOAT_EQ(m_pdf.DrawPicture(10, 1, 1.0f, Root() / "broken.png"), 10);
    EXPECT_FLOAT_EQ(m_pdf.DrawPicture(10, 1, 1.0f, Root() / "missing.jpg"), 10);
    const auto images = Calls("image");
    ASSERT_EQ(images.size(), 2u);
    ExpectBox(images[0], 247.5f, 774, 100, 50, "small, centred");
    // The box is the page width less 10 on each side, 575 points. A width of 1150 is therefore
    // halved, and the height of 200 becomes 100.
    ExpectBox(images[1], 10, 724, 575, 100, "wide, scaled to the box");
    // Right-aligned half-width box.
    m_trace.clear();
    m_pdf.DrawPicture(0, 2, 0.5f, Root() / "small.png");
    // The right half starts at 297.5 and is inset by 10 on each side, giving a box of 277.5 points
    // from 307.5 in which the picture is centred.
    ExpectBox(Calls("image")[0], 307.5f + (277.5f - 100) / 2, 784, 100, 50, "right half");
}

TEST(PdfTextTest, PageNumberFormatAndFontByLanguage) {
    EXPECT_EQ(QEL::Report::FormatPageNumber("%d / %d", 2, 3), "2 / 3");
    EXPECT_EQ(QEL::Report::FormatPageNumber("Page %d of %d %%", 1, 9), "Page 1 of 9 %");
    // Only the first two %d are filled and %% becomes one percent sign. Any other specifier is
    // copied as it stands, so a format from a language file cannot make the formatter read
    // arguments that were not passed.
    EXPECT_EQ(QEL::Report::FormatPageNumber("%s %n %d %d %d", 1, 2), "%s %n 1 2 %d");
    EXPECT_EQ(QEL::Report::PdfFontForLanguage(1), QEL::Report::PdfFontKind::Helvetica);
    EXPECT_EQ(QEL::Report::PdfFontForLanguage(2), QEL::Report::PdfFontKind::ChineseSimSun);
    EXPECT_EQ(QEL::Report::PdfFontForLanguage(9), QEL::Report::PdfFontKind::TrueType);

    CPDFDocment english;
    english.Init(1);
    // The expected bytes are Windows-1252, where the euro sign is 0x80. The Chinese font below
    // takes two GBK bytes per character, and the TrueType font keeps UTF-8.
    EXPECT_EQ(english.ToPdfText("Café €"), "Caf\xE9 \x80");
    CPDFDocment chinese;
    chinese.Init(2);
    EXPECT_EQ(chinese.FontKind(), QEL::Report::PdfFontKind::ChineseSimSun);
    EXPECT_EQ(chinese.ToPdfText("睡眠"), "\xCB\xAF\xC3\xDF");
    CPDFDocment other;
    other.m_strFontPath = kFont;
    // The font path is set before Init, which picks the font kind from the language number.
    other.Init(9);
    EXPECT_EQ(other.FontKind(), QEL::Report::PdfFontKind::TrueType);
    EXPECT_EQ(other.ToPdfText("Сон"), "Сон");
}

class PdfFileTest : public StudyDir {};

TEST_F(PdfFileTest, PagesHeaderAndPageNumbersInTheWrittenFile) {
    WritePng(Root() / "header.png", 400, 60);
    struct Case {
        int lang;
        std::string format;
        std::string text;
    };
    const Case cases[] = {{1, "%d / %d", "AHI: 12.5"}, {9, "%d / %d", "Индекс апноэ"}, {1, "", "AHI: 3"}};
    for (const Case& c : cases) {
        // The trace is declared before the document, so it is destroyed after the document that
        // writes to it.
        std::vector<PdfTraceItem> trace;
        CPDFDocment pdf;
        pdf.m_strFontPath = kFont;
        pdf.m_strHeaderPicture = Root() / "header.png";
        pdf.m_strPageNumberFormat = c.format;
        pdf.Init(c.lang);
        pdf.SetTrace(&trace);
        // The picture is narrower than the page box, so it keeps its 60 points of height, and
        // content begins below it.
        EXPECT_FLOAT_EQ(pdf.AddPage(), 60);
        pdf.DrawKeyValueTable("Summary", {c.text}, {"x"}, 60, 5, 8, 1.0f);
        EXPECT_FLOAT_EQ(pdf.AddPage(), 0); // the header on the first page only
        EXPECT_FLOAT_EQ(pdf.AddPage(), 0);
        const std::filesystem::path file = Root() / "report.pdf";
        ASSERT_TRUE(pdf.SaveToFile(file));
        EXPECT_TRUE(pdf.Errors().empty()) << pdf.Errors().front();
        int images = 0;
        int numbers = 0;
        // The trace is read only after SaveToFile because each number includes the page total,
        // which is known once the last page has been added.
        for (const PdfTraceItem& item : trace) {
            images += item.kind == "image";
            numbers += item.kind == "text" && item.text.find(" / ") != std::string::npos;
        }
        EXPECT_EQ(images, 1);
        EXPECT_EQ(numbers, c.format.empty() ? 0 : 3);
        ASSERT_TRUE(HasProgram("pdftotext") && HasProgram("pdfinfo"))
            << "scripts/install-deps installs poppler-utils";
        std::string info;
        EXPECT_EQ(RunCommand("pdfinfo '" + file.string() + "'", &info), 0);
        EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
        EXPECT_NE(info.find("595 x 842"), std::string::npos) << info;
        std::string text;
        EXPECT_EQ(RunCommand("pdftotext -raw '" + file.string() + "' -", &text), 0);
        // For the Cyrillic case this also proves that the text can be extracted again and is not
        // merely drawn as shapes.
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(text.find("1 / 3") != std::string::npos, !c.format.empty()) << text;
        EXPECT_EQ(text.find("3 / 3") != std::string::npos, !c.format.empty()) << text;
        if (c.lang == 9) {
            std::string fonts;
            RunCommand("pdffonts '" + file.string() + "'", &fonts);
            EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
            // The word yes in the font listing shows that the TrueType font is embedded, so the
            // file does not depend on fonts installed by the reader.
            EXPECT_NE(fonts.find(" yes "), std::string::npos) << fonts;
        }
        // Each case uses the same file name, so the file is removed to keep a later case from
        // reading an earlier result.
        std::filesystem::remove(file);
    }
}

TEST_F(PdfFileTest, AFailedSaveLeavesNoFileAndReportsIt) {
    CPDFDocment pdf;
    pdf.m_strFontPath = kFont;
    pdf.Init(1);
    pdf.AddPage();
    // The parent folder is missing and must not be created. The empty root afterwards shows that
    // no temporary file is left either.
    EXPECT_FALSE(pdf.SaveToFile(Root() / "missing-folder" / "report.pdf"));
    EXPECT_FALSE(pdf.Errors().empty());
    EXPECT_TRUE(std::filesystem::is_empty(Root()));
}

} // namespace
} // namespace ReportKitTest
