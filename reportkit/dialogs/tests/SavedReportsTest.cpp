// The saved-reports list: which files are rows, and that open, delete and
// rename act on exactly the file a row was listed with.

#include "reportkit/dialogs/SavedReports.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/tests/StudyDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;
namespace fs = std::filesystem;

// Missing parent folders are created first, so a test can name a file in a titration folder that
// does not exist yet. An existing file is overwritten.
void Touch(const fs::path& path, const std::string& content = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

// A missing file reads as an empty string, so a comparison with "b" also proves that the file
// exists.
std::string Content(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every test starts from the same folder: three reports at the top, a text file and a folder that
// must not become rows, and one report in each of two titration folders.
class SavedReportsTest : public StudyDir {
protected:
    void SetUp() override {
        StudyDir::SetUp();
        m_folder = Root() / "Auto";
        // Files that get renamed hold different contents, which tells afterwards which one ended
        // up under a name.
        Touch(m_folder / "a.docx", "a");
        Touch(m_folder / "b.PDF", "b");
        Touch(m_folder / "c.txt");
        Touch(m_folder / "old.doc");
        fs::create_directories(m_folder / "d.pdf"); // a folder, not a report
        Touch(m_folder / "Titration" / "t.docx");
        Touch(m_folder / "WM5Titration" / "w.docx", "w");
        // This opener records the path instead of showing the document, and returns true so that
        // the open counts as done.
        SetDocumentOpener([this](const fs::path& path) {
            m_opened.push_back(path);
            return true;
        });
    }
    void TearDown() override {
        // The opener captures this fixture and is set outside it, so it has to go before the
        // fixture does.
        SetDocumentOpener(nullptr);
        StudyDir::TearDown();
    }
    // ADD_FAILURE marks the test as failed without leaving it. The 0 returned after it is only a
    // value to go on with, not a match.
    std::size_t RowOf(const CSavedReportList& list, const std::string& fileName) {
        for (std::size_t i = 0; i < list.Rows().size(); ++i)
            if (list.Rows()[i].report.fileName == fileName)
                return i;
        ADD_FAILURE() << "no row for " << fileName;
        return 0;
    }
    fs::path m_folder;
    std::vector<fs::path> m_opened;
};

TEST_F(SavedReportsTest, ListsWordAndPdfFilesOfTheFolderThenTheTitrationFolders) {
    std::vector<SavedReport> records;
    ListSavedReports(m_folder, records);
    // The assert ends the test before records is indexed. Neither c.txt, the folder d.pdf nor the
    // titration files count here.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "a");
    EXPECT_EQ(records[0].typeText, "Word (*.docx)");
    EXPECT_EQ(records[1].name, "b");
    EXPECT_EQ(records[1].typeText, "PDF (*.pdf)");
    EXPECT_EQ(records[1].fileName, "b.PDF");
    EXPECT_EQ(records[2].typeText, "Word 97-2003(*.doc)");
    // The time differs on every run, so only its length is checked: 19 characters, as in
    // "2024-03-01 22:10:00".
    EXPECT_EQ(records[0].created.size(), 19u) << records[0].created;
    // The vector still holds three records at this point, so the empty result shows that old
    // content is dropped even when the folder is missing.
    ListSavedReports(m_folder / "none", records);
    EXPECT_TRUE(records.empty());

    CSavedReportList list(m_folder);
    list.Fill();
    std::vector<std::string> rows;
    // Each row becomes kind, colon and relative path, such as "2:Titration/t.docx", so one
    // comparison covers the order, the kind and the folder.
    for (const SavedReportRow& row : list.Rows())
        rows.push_back(std::to_string(static_cast<int>(row.kind)) + ":" +
                       row.Path().lexically_relative(m_folder).string());
    EXPECT_EQ(rows, (std::vector<std::string>{"1:a.docx", "1:b.PDF", "1:old.doc", "2:Titration/t.docx",
                                              "3:WM5Titration/w.docx"}));
}

TEST_F(SavedReportsTest, OpenRenameAndDeleteActOnTheListedFile) {
    CSavedReportList list(m_folder);
    list.Fill();
    // This index is used through both renames and the delete: a rename changes the row in place
    // and must not move it.
    const std::size_t b = RowOf(list, "b.PDF");
    ASSERT_TRUE(list.Open(b));
    EXPECT_EQ(m_opened, std::vector<fs::path>{m_folder / "b.PDF"});

    // The new name comes without an extension. The listed file supplies it as written, so b.PDF
    // becomes night.PDF, not night.pdf.
    EXPECT_EQ(list.Rename(b, "night"), RenameResult::Renamed);
    EXPECT_FALSE(fs::exists(m_folder / "b.PDF"));
    EXPECT_EQ(Content(m_folder / "night.PDF"), "b");
    EXPECT_EQ(list.Rows()[b].report.name, "night");
    EXPECT_EQ(list.Rows()[b].report.fileName, "night.PDF");

    // Another type of the same name is another report.
    EXPECT_EQ(list.Rename(b, "a"), RenameResult::Renamed);
    EXPECT_EQ(Content(m_folder / "a.PDF"), "b");
    EXPECT_EQ(Content(m_folder / "a.docx"), "a");

    // The row has to follow its renames: the file to delete is now a.PDF, no longer the b.PDF it
    // was listed with.
    ASSERT_TRUE(list.Delete(b));
    EXPECT_FALSE(fs::exists(m_folder / "a.PDF"));
    EXPECT_TRUE(fs::exists(m_folder / "a.docx"));
    // The file is gone: a second delete fails.
    EXPECT_FALSE(list.Delete(b));

    // A titration row renames within its own folder, extension kept.
    const std::size_t w = RowOf(list, "w.docx");
    EXPECT_EQ(list.Rename(w, "pressure"), RenameResult::Renamed);
    EXPECT_EQ(Content(m_folder / "WM5Titration" / "pressure.docx"), "w");
    // This file would exist if the new path were built from the list's own folder instead of the
    // row's.
    EXPECT_FALSE(fs::exists(m_folder / "pressure.docx"));
}

TEST_F(SavedReportsTest, RenameNeverReplacesAReportOfTheSameNameAndType) {
    Touch(m_folder / "x.docx", "x");
    Touch(m_folder / "z.pdf", "z");
    CSavedReportList list(m_folder);
    list.Fill();
    EXPECT_EQ(list.Rename(RowOf(list, "a.docx"), "x"), RenameResult::Exists);
    // b.PDF would become z.PDF, which a case-sensitive file system accepts beside z.pdf. The clash
    // must be found all the same.
    EXPECT_EQ(list.Rename(RowOf(list, "b.PDF"), "z"), RenameResult::Exists); // z.pdf, any case
    EXPECT_EQ(Content(m_folder / "a.docx"), "a");
    EXPECT_EQ(Content(m_folder / "x.docx"), "x");
    EXPECT_EQ(Content(m_folder / "b.PDF"), "b");
    EXPECT_EQ(Content(m_folder / "z.pdf"), "z");
    // A refused rename must leave the row alone as well as the file; the lookup by the old file
    // name already depends on that.
    EXPECT_EQ(list.Rows()[RowOf(list, "a.docx")].report.name, "a");
}

TEST_F(SavedReportsTest, NamesThatAreNotOneFileNameComponentAreRefused) {
    const char* refused[] = {"",    ".",   "..",  "x/y",  "../a", "x\\y", "tab\tname", "line\nname",
                             "a:b", "a*b", "a?b", "a\"b", "a<b",  "a>b",  "a|b",       "del\x7f"};
    CSavedReportList list(m_folder);
    list.Fill();
    const std::size_t a = RowOf(list, "a.docx");
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsValidReportName(name));
        // Rename has to refuse the name by itself, and with Failed rather than Exists. The row
        // stays usable for the next name.
        EXPECT_EQ(list.Rename(a, name), RenameResult::Failed);
        EXPECT_EQ(Content(m_folder / "a.docx"), "a");
    }
    // Inner dots, spaces at either end and characters outside ASCII are all allowed.
    for (const char* name : {"Night 2024-03-01", "a.b", "报告", " spaced "})
        EXPECT_TRUE(IsValidReportName(name)) << name;
    // This comes last because the loop above needs a.docx under its first name.
    EXPECT_EQ(list.Rename(a, "报告"), RenameResult::Renamed);
    EXPECT_EQ(Content(m_folder / "报告.docx"), "a");
}

} // namespace
} // namespace ReportKitTest
