// The .xlsx writer: cells relative to the selected range, shading, and the
// package read back and checked with the outside tools where installed.

#include "platform/ui/CMessageBox.h"
#include "reportkit/documents/CmyExcel.h"
#include "reportkit/documents/tests/DocxFixture.h"
#include "reportkit/tests/StudyDir.h"

#include <gtest/gtest.h>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;

// Drives CmyExcel on a small workbook in the study folder: open, select a range, set or shade
// cells, save. The saved package is then judged from outside that object, by a second CmyExcel, by
// searching the sheet and style XML, and by external programs. The fixture answers message boxes
// with Ok and collects their texts, so a failing call shows up as a message id in m_messages next
// to its 0 return. Cell names are parsed and built in a separate test that needs no workbook.
class ExcelDocumentTest : public StudyDir {
protected:
    void SetUp() override {
        StudyDir::SetUp();
        // The hook is shared by the whole process and captures this fixture, so TearDown has to
        // remove it before the fixture is destroyed.
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return QEL::UI::MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        QEL::UI::CMessageBox::SetAnswerHook(nullptr);
        StudyDir::TearDown();
    }
    std::vector<std::string> m_messages;
};

// The start tag of a cell in the sheet's XML.
std::string CellTag(const std::string& sheet, const std::string& name) {
    // The closing quote is part of the search text, so A1 does not match A10. A cell that is
    // absent gives an empty string.
    const std::size_t start = sheet.find("<c r=\"" + name + "\"");
    return start == std::string::npos ? std::string()
                                      : sheet.substr(start, sheet.find('>', start) - start + 1);
}

TEST(CellNameTest, NamesAndNumbers) {
    // Columns count in base 26 with A as 1: AA is 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26 + 4 =
    // 16384, the last column of a sheet. A lower-case letter is accepted too.
    const std::tuple<const char*, int, int> cases[] = {
        {"A1", 1, 1}, {"K7", 7, 11}, {"z26", 26, 26}, {"AA10", 10, 27}, {"XFD1048576", 1048576, 16384}};
    for (const auto& [name, row, column] : cases) {
        int r = 0, c = 0;
        EXPECT_TRUE(ParseCellName(name, r, c)) << name;
        EXPECT_EQ(r, row) << name;
        EXPECT_EQ(c, column) << name;
    }
    // Missing letters or digits, row 0, text after the digits, and XFE, which is column 16385,
    // must all be refused.
    for (const char* bad : {"", "A", "12", "A0", "A1B", "XFE1"}) {
        int r = 0, c = 0;
        EXPECT_FALSE(ParseCellName(bad, r, c)) << bad;
    }
    // CellName takes the row first, then the column: 28 is 26 + 2, hence AB.
    EXPECT_EQ(CellName(5, 11), "K5");
    EXPECT_EQ(CellName(3, 28), "AB3");
}

TEST_F(ExcelDocumentTest, CellsAreWrittenRelativeToTheSelectedRange) {
    const std::filesystem::path book = Root() / "CPAP.xlsx";
    WriteXlsx(book);
    {
        CmyExcel excel;
        ASSERT_EQ(excel.Open(book), 1);
        excel.SetCell(1, 1, "ignored"); // no range selected yet
        ASSERT_EQ(excel.SelectRange("A1", "B2"), 1);
        excel.SetCell(4, 1, "four");
        ASSERT_EQ(excel.SelectRange("C3", "D4"), 1);
        // Row and column count from 1 at the range's first cell, and may reach past its last: row
        // 4, column 1 from C3 is C6, although the range ends at D4. The markup characters check
        // that text is escaped on writing and restored on reading.
        excel.SetCell(4, 1, "C6 & <x>");
        excel.SetCell(1, 2, "D3");
        ASSERT_EQ(excel.Save(), 1);
    }
    // A fresh object can only know what reached the file, so these checks cover Save as well as
    // SetCell.
    CmyExcel reread;
    ASSERT_EQ(reread.Open(book), 1);
    EXPECT_EQ(reread.CellText("A1"), "Titration");
    EXPECT_EQ(reread.CellText("A4"), "four");
    EXPECT_EQ(reread.CellText("C6"), "C6 & <x>");
    EXPECT_EQ(reread.CellText("D3"), "D3");
    const std::string sheet = PartOf(book, "xl/worksheets/sheet1.xml");
    // Rows and cells stay in order; the existing cell keeps its format.
    EXPECT_LT(sheet.find("r=\"3\""), sheet.find("r=\"4\""));
    EXPECT_LT(sheet.find("r=\"4\""), sheet.find("r=\"6\""));
    // Here s stands before t because the cell already had its format and only gained the text
    // type. Newly made cells that are shaded later have the two the other way round.
    EXPECT_NE(sheet.find("<c r=\"C6\" s=\"1\" t=\"inlineStr\">"), std::string::npos) << sheet;
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ExcelDocumentTest, ThreeTitrationStepsShadeRowsFiveAndSeven) {
    const std::filesystem::path book = Root() / "CPAP.xlsx";
    WriteXlsx(book);
    {
        CmyExcel excel;
        ASSERT_EQ(excel.Open(book), 1);
        ASSERT_EQ(excel.SelectRange("A1", "B2"), 1);
        for (int k = 0; k < 3; ++k)
            for (int c = 1; c <= 11; ++c)
                excel.SetCell(5 + k, c, std::to_string(k) + "/" + std::to_string(c));
        // The step of 2 takes k = 0 and k = 2, so rows 5 and 7 are shaded and row 6 stays plain.
        for (int k = 0; k < 3; k += 2)
            excel.FillRange("A" + std::to_string(5 + k), "K" + std::to_string(5 + k));
        ASSERT_EQ(excel.Save(), 1);
    }
    const std::string styles = PartOf(book, "xl/styles.xml");
    EXPECT_NE(styles.find("<fgColor rgb=\"FFDCE6F1\"/>"), std::string::npos);
    EXPECT_NE(styles.find("<fills count=\"3\">"), std::string::npos) << styles;
    // Both FillRange calls share one added format: A5 and K7 both carry index 2, the last of the
    // three counted here.
    EXPECT_NE(styles.find("<cellXfs count=\"3\">"), std::string::npos) << styles;
    const std::string sheet = PartOf(book, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(CellTag(sheet, "A5"), "<c r=\"A5\" t=\"inlineStr\" s=\"2\">");
    EXPECT_EQ(CellTag(sheet, "K7"), "<c r=\"K7\" t=\"inlineStr\" s=\"2\">");
    EXPECT_EQ(CellTag(sheet, "A6"), "<c r=\"A6\" t=\"inlineStr\">");
    CmyExcel reread;
    ASSERT_EQ(reread.Open(book), 1);
    EXPECT_EQ(reread.CellText("A5"), "0/1");
    EXPECT_EQ(reread.CellText("K7"), "2/11");
    EXPECT_EQ(reread.CellText("L7"), "");
    // The system's Python holds the Debian modules.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // This check is skipped when the module cannot be imported, while unzip and xmllint below are
    // required.
    if (RunCommand(python + " -c 'import openpyxl' 2>/dev/null") == 0) {
        std::string out;
        EXPECT_EQ(
            RunCommand(
                python +
                    " -c \"import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]; "
                    "assert all(ws.cell(r,c).value not in (None,'') for r in (5,6,7) for c in range(1,12)); "
                    "assert ws['A5'].fill.fgColor.rgb.endswith('DCE6F1') and "
                    "ws['K7'].fill.fgColor.rgb.endswith('DCE6F1') and not "
                    "ws['A6'].fill.fgColor.rgb.endswith('DCE6F1')\" '" +
                    book.string() + "' 2>&1",
                &out),
            0)
            << out;
    }
    ASSERT_TRUE(HasProgram("unzip") && HasProgram("xmllint"))
        << "scripts/install-deps installs unzip and xmllint";
    {
        // The exit status of a pipe is that of its last command, so it is xmllint's verdict on the
        // part that counts.
        for (const char* part : {"xl/styles.xml", "xl/worksheets/sheet1.xml"})
            EXPECT_EQ(RunCommand("unzip -p '" + book.string() + "' " + part + " | xmllint --noout - 2>&1"), 0)
                << part;
    }
}

TEST_F(ExcelDocumentTest, MissingWorkbookAndBadRangeAreReported) {
    CmyExcel excel;
    EXPECT_EQ(excel.Open(Root() / "missing.xlsx"), 0);
    EXPECT_EQ(excel.SelectRange("A1", "B2"), 0);
    // Without an open workbook SetCell does nothing and shows no message, which is why four
    // failing calls leave three texts.
    excel.SetCell(1, 1, "x");
    EXPECT_EQ(excel.Save(), 0);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"REPORT_ID_TIP_WORKBOOK_OPEN_FAILED",
                                                    "REPORT_ID_TIP_WORKBOOK_NOT_OPEN",
                                                    "REPORT_ID_TIP_WORKBOOK_SAVE_FAILED"}));
    EXPECT_FALSE(std::filesystem::exists(Root() / "missing.xlsx"));
    m_messages.clear();
    WriteXlsx(Root() / "CPAP.xlsx");
    ASSERT_EQ(excel.Open(Root() / "CPAP.xlsx"), 1);
    // The workbook is open now, so only the malformed second corner can make the selection fail.
    EXPECT_EQ(excel.SelectRange("A1", "1B"), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{"REPORT_ID_TIP_WORKBOOK_RANGE"});
}

} // namespace
} // namespace ReportKitTest
