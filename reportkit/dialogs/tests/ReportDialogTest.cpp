// The report dialog and the saved-reports dialog off screen: the listed
// templates per model and output kind, "create" dispatching each selected
// template in list order, a Word export through the trend window and the
// progress window, and the in-place rename of the saved-reports list.

#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/win32/WindowFunctions.h"
#include "reportkit/ReportModule.h"
#include "reportkit/dialogs/CEditListCtrl.h"
#include "reportkit/dialogs/CLoadingDlg.h"
#include "reportkit/dialogs/CReportKitDlg.h"
#include "reportkit/dialogs/CReportViewDlg.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/documents/WordMarkers.h"
#include "reportkit/documents/tests/DocxFixture.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "reportkit/tests/StudyDir.h"
#include "suitecommon/CAppPath.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <fstream>

namespace ReportKitTest {
namespace {

using namespace QEL::VY7::Report;
namespace fs = std::filesystem;

// Makes the parent folders too. A file already there is overwritten.
void Touch(const fs::path& path, const std::string& content = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

// Counts visible progress windows only, unlike a plain count of the window objects.
int ProgressWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CLoadingDlg*>(widget) != nullptr && widget->isVisible())
            ++count;
    return count;
}

// Records what the dialog asks of its exports.
class FakeExports : public CReportExport {
public:
    // The base gets empty fields and null pointers, as the overrides below use none of them. The
    // calls go into the test's own vector, which can be read after the dialog took the object
    // over.
    explicit FakeExports(std::vector<std::string>& calls)
        : CReportExport({}, nullptr, nullptr), m_calls(calls) {}
    void ExportReport(const std::string& fileName, const std::string& family) override {
        // One line per call, the kind first, then file name and family, so a single comparison
        // checks the choice of export, its arguments and the order.
        m_calls.push_back("word " + fileName + " " + family);
    }
    void ExportVtltReport(const std::string& fileName, const std::string& family) override {
        m_calls.push_back("titration " + fileName + " " + family);
    }
    fs::path ExportPDF() override {
        m_calls.push_back("pdf");
        return {};
    }

private:
    std::vector<std::string>& m_calls;
};

// Gives each test its own folders and replaces the message box and the document opener, so no box
// waits for an answer and no program starts. What they were asked is kept in m_messages and
// m_opened. The tests expect language texts as their bare keys.
class ReportDialogTest : public StudyDir {
protected:
    void SetUp() override {
        // Goes first, because the paths below are built from Root().
        StudyDir::SetUp();
        m_appPath = std::make_unique<QEL::VY7::Common::CAppPath>(Root() / "app", "Analysis",
                                                                 Root() / "appdata", Root() / "docs", false);
        InitReportModule(nullptr, m_appPath.get());
        m_templates = m_appPath->GetReportTempletDir() / "English";
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            // Noted and answered at once, so the code under test carries on as if the user had
            // pressed Ok.
            m_messages.push_back(request.text);
            return QEL::UI::MessageAnswer::Ok;
        });
        SetDocumentOpener([this](const fs::path& path) {
            m_opened.push_back(path);
            // Read at the time of the call, so a test can switch it between two openings.
            return m_programOpens;
        });
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture and the module one to m_appPath, so all are
        // taken back while both still exist.
        QEL::UI::CMessageBox::SetAnswerHook(nullptr);
        SetDocumentOpener(nullptr);
        InitReportModule(nullptr, nullptr);
        StudyDir::TearDown();
    }
    static std::vector<std::string> Items(const CReportKitDlg& dialog) {
        std::vector<std::string> items;
        // Top to bottom as the list shows them, so comparisons check the order as well.
        for (int row = 0; row < dialog.GetTemplateList()->count(); ++row)
            items.push_back(dialog.GetTemplateList()->item(row)->text().toStdString());
        return items;
    }
    static void Select(const CReportKitDlg& dialog, std::initializer_list<const char*> names) {
        // Selects exactly the given names. The order of the arguments leaves no trace in the list.
        dialog.GetTemplateList()->clearSelection();
        for (const char* name : names)
            for (QListWidgetItem* item :
                 dialog.GetTemplateList()->findItems(QString::fromUtf8(name), Qt::MatchExactly))
                item->setSelected(true);
    }

    std::unique_ptr<QEL::VY7::Common::CAppPath> m_appPath;
    fs::path m_templates;
    std::vector<std::string> m_messages;
    std::vector<fs::path> m_opened;
    bool m_programOpens = true; // the desktop has a program for the report
};

TEST_F(ReportDialogTest, CreateRunsOneExportPerSelectedTemplateInListOrder) {
    // "C.doc" has the extension that is not in use; the list below must show C once.
    for (const char* name : {"A.docx", "B.docx", "C.docx", "C.doc"})
        Touch(m_templates / "J8 Pro" / name);
    Touch(m_templates / "Titration" / "Vent.docx");
    StudySpec spec;
    // Ventilator data in the study is what brings the Titration folder into the list.
    spec.vtlt = {{0, 8, 0, "2024-03-01 22:10:00"}};
    CReportInfo info = MakeStudy(Root() / "study", spec);

    CReportKitDlg dialog(1000, 300000, 20, &info);
    std::vector<std::string> calls;
    dialog.SetExports(std::make_unique<FakeExports>(calls));
    dialog.OnInitDialog();
    EXPECT_TRUE(dialog.IsWord());
    EXPECT_TRUE(dialog.GetWordRadio()->isChecked());
    EXPECT_TRUE(dialog.GetPdfRadio()->isHidden()); // not an RQ-600 study
    // The normal templates come first, sorted, and the titration template follows.
    ASSERT_EQ(Items(dialog), (std::vector<std::string>{"A", "B", "C", "Vent"}));

    // Named against the list order on purpose; the expected calls follow the list.
    Select(dialog, {"Vent", "C", "A"});
    dialog.GetCreateButton()->click();
    // The file name has its extension back, and the family of the item decides between the Word
    // and the titration export.
    EXPECT_EQ(calls, (std::vector<std::string>{"word A.docx VY7Data", "word C.docx VY7Data",
                                               "titration Vent.docx VY7Titration"}));
    EXPECT_TRUE(m_messages.empty());
    const ReportExportFields& fields = dialog.GetExports().Fields();
    EXPECT_EQ(fields.templateDir, m_templates / "J8 Pro");
    EXPECT_EQ(fields.analysisDir, Root() / "study" / "Auto");
    EXPECT_EQ(fields.reportTempletDir, m_appPath->GetReportTempletDir());
    EXPECT_EQ(fields.tmpDir, m_appPath->GetTmpDir());
    EXPECT_EQ(fields.wordExt, "docx");
    EXPECT_EQ(fields.excelExt, "xlsx");
    EXPECT_EQ(fields.startTime, 1000u);
    EXPECT_EQ(fields.endTime, 300000u);
    // Compares addresses: the exports must work on the caller's study, not on a copy.
    EXPECT_EQ(fields.reportInfo, &info);

    // With nothing selected, no export runs and the user gets one message.
    calls.clear();
    dialog.GetTemplateList()->clearSelection();
    dialog.GetCreateButton()->click();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(m_messages, std::vector<std::string>{"REPORT_ID_TIP_NO_TEMPLATE_SELECTED"});
}

TEST_F(ReportDialogTest, Rq600OffersPdfAsOneItemAndUnknownModelsListNothing) {
    Touch(m_templates / "RQ-600A" / "RQ.docx");
    StudySpec spec;
    // The longer model name checks that containing "RQ-600" is enough.
    spec.model = "RQ-600A";
    CReportInfo info = MakeStudy(Root() / "rq", spec);
    CReportKitDlg dialog(0, 60000, 20, &info);
    std::vector<std::string> calls;
    dialog.SetExports(std::make_unique<FakeExports>(calls));
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.GetPdfRadio()->isHidden());
    // No titration data here, so the normal template stands alone.
    EXPECT_EQ(Items(dialog), std::vector<std::string>{"RQ"});

    // Changing the output kind builds the list again: the template gives way to one item named
    // after the model.
    dialog.GetPdfRadio()->click();
    EXPECT_FALSE(dialog.IsWord());
    ASSERT_EQ(Items(dialog), std::vector<std::string>{"RQ-600A"});
    Select(dialog, {"RQ-600A"});
    dialog.GetCreateButton()->click();
    // The item belongs to a family that also runs Word exports, so the chosen output kind has to
    // decide here.
    EXPECT_EQ(calls, std::vector<std::string>{"pdf"});

    dialog.GetWordRadio()->click();
    EXPECT_TRUE(dialog.IsWord());
    EXPECT_EQ(Items(dialog), std::vector<std::string>{"RQ"});

    // A copy with another model, so the first dialog's study stays unchanged.
    CReportInfo unknown = info;
    unknown.SetDeviceType("Ventilator X");
    CReportKitDlg other(0, 60000, 20, &unknown);
    other.OnInitDialog();
    EXPECT_TRUE(Items(other).empty());
    // The only message of the whole test, so the RQ-600A listings before it reported no unreadable
    // folder either.
    EXPECT_EQ(m_messages, std::vector<std::string>{"Unknown Device!"});
}

TEST_F(ReportDialogTest, WordExportAsksTheTrendWindowAndLeavesNoProgressWindow) {
    fs::create_directories(m_templates / "J8 Pro");
    // The template holds a text marker, the bookmark for the trend chart and the sleep-stage
    // marker, so one export passes through all three.
    WriteDocx(m_templates / "J8 Pro" / "Report.docx",
              Paragraph("[@1]") +
                  "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"TrendChartInsertStart\"/><w:bookmarkEnd "
                  "w:id=\"0\"/></w:p>" +
                  Paragraph("[@SleepStage]"));
    StudySpec scored;
    scored.stages = {11, 1, 2, 2, 3, 3, 5, 5, 2, 11};
    CReportInfo info = MakeStudy(Root() / "study", scored);
    // Made from a default StudySpec, without the stages given above; its export must be refused.
    CReportInfo unscored = MakeStudy(Root() / "unscored", StudySpec{});

    // The review's trend pane: writes one picture per trend name.
    QEL::UI::CQtMessageLoop loop;
    std::vector<std::string> asked;
    const fs::path pictures = m_appPath->GetTmpDir() / "TrendGraphCatche";
    const QEL::Win32::HWND trend = QEL::Win32::CreateWindowHandle(
        loop, [&](QEL::Win32::HWND, QEL::Win32::UINT message, QEL::Win32::WPARAM wParam, QEL::Win32::LPARAM) {
            // Other messages get 0 and are not noted.
            if (message != WM_SAVE_TREND_GRAPHS)
                return QEL::Win32::LRESULT(0);
            // Notes the wParam and whether the progress window was visible at that very moment.
            asked.push_back(std::to_string(wParam) +
                            (ProgressWindows() == 1 ? " progress shown" : " no progress"));
            // The pictures are on disk before the message is answered, so the export finds them
            // when it goes on.
            for (const std::string& name : TrendPictureNames())
                WriteBmp(pictures / (name + ".bmp"), 16, 8);
            return QEL::Win32::LRESULT(1);
        });

    for (CReportInfo* study : {&info, &unscored}) {
        CReportKitDlg dialog(0, 300000, 20, study);
        dialog.SetTrendHwnd(trend);
        dialog.OnInitDialog();
        Select(dialog, {"Report"});
        dialog.GetCreateButton()->click();
        // Checked for both studies: the progress window must also go when the export is refused.
        EXPECT_EQ(ProgressWindows(), 0);
    }
    QEL::Win32::DestroyWindow(trend);

    // Two entries: the unscored study asks for its pictures as well before it is refused.
    EXPECT_EQ(asked, (std::vector<std::string>{"0 progress shown", "0 progress shown"}));
    const fs::path document = Root() / "study" / "Auto" / "Report.docx";
    // Only the finished document of the scored study is opened.
    EXPECT_EQ(m_opened, std::vector<fs::path>{document});
    const std::string text = TextOf(document);
    EXPECT_NE(text.find("Test Patient"), std::string::npos) << text;
    // The marker itself must be gone from the text.
    EXPECT_EQ(text.find("[@SleepStage]"), std::string::npos) << text;
    // The unscored study: its message, and no document left behind.
    EXPECT_EQ(m_messages, std::vector<std::string>{"report_not_stagescoring_tip"});
    EXPECT_FALSE(fs::exists(Root() / "unscored" / "Auto" / "Report.docx"));
}

TEST_F(ReportDialogTest, ViewButtonListsTheOutputFolder) {
    StudySpec spec;
    CReportInfo info = MakeStudy(Root() / "study", spec);
    Touch(Root() / "study" / "Auto" / "night.pdf");
    // A template lies outside the output folder, so it must not appear among the reports seen
    // below.
    Touch(m_templates / "J8 Pro" / "A.docx");
    CReportKitDlg dialog(0, 60000, 20, &info);
    dialog.OnInitDialog();
    std::vector<std::string> seen;
    // Queued before the click, because the click returns only when the saved-reports dialog has
    // closed. The callback runs inside that dialog's event loop.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* view = qobject_cast<CReportViewDlg*>(widget); view != nullptr && view->isVisible()) {
                seen.push_back(view->GetReports().Folder().string());
                for (const SavedReportRow& row : view->GetReports().Rows())
                    seen.push_back(row.report.fileName);
                // Ends the dialog's event loop and lets the click below return.
                view->reject();
            }
    });
    dialog.GetViewButton()->click();
    // An empty list here would mean that no visible dialog was found.
    EXPECT_EQ(seen, (std::vector<std::string>{(Root() / "study" / "Auto").string(), "night.pdf"}));
}

TEST_F(ReportDialogTest, SavedReportsRenameInPlaceAndContextMenu) {
    const fs::path folder = Root() / "Auto";
    Touch(folder / "a.docx");
    Touch(folder / "b.PDF", "b");
    Touch(folder / "z.pdf", "z");
    CReportViewDlg view(folder);
    // Shown so that the cells have a real place for the mouse events below.
    view.show();
    CEditListCtrl* list = view.GetList();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->item(1, CReportViewDlg::kColumnName)->text(), QStringLiteral("b"));
    // The file is "b.PDF": the type ignores the case of the extension, and the name leaves it out.
    EXPECT_EQ(list->item(1, CReportViewDlg::kColumnType)->text(), QStringLiteral("PDF (*.pdf)"));
    EXPECT_EQ(list->item(1, CReportViewDlg::kColumnKind)->text(),
              QStringLiteral("REPORT_ID_REPORT_TYPE_ORVANE"));
    // The numbers shown start at 1, so row 2 reads 3.
    EXPECT_EQ(list->item(2, CReportViewDlg::kColumnSn)->text(), QStringLiteral("3"));

    // A double click on the "created" cell edits the name.
    auto rename = [&](int row, const QString& name) {
        const QRect cell = list->visualItemRect(list->item(row, CReportViewDlg::kColumnCreated));
        // visualItemRect answers in viewport coordinates, so the click is sent to the viewport.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        auto* editor = list->findChild<QLineEdit*>();
        // A failing assertion leaves this lambda only; the test itself goes on.
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(list->GetEditRow(), row);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit box commits queued, and the dialog renames queued after it.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    };
    // There is no "z.PDF", but "z.pdf" has the same name and type, so the rename is refused and
    // the cell gets "b" back.
    rename(1, QStringLiteral("z"));
    EXPECT_EQ(m_messages, std::vector<std::string>{"REPORT_ID_REPORT_EXIST_SAME_FILE"});
    EXPECT_EQ(list->item(1, CReportViewDlg::kColumnName)->text(), QStringLiteral("b"));
    EXPECT_TRUE(fs::exists(folder / "b.PDF"));

    // The slash makes the name invalid, so it fails before any file is touched.
    rename(1, QStringLiteral("../b"));
    EXPECT_EQ(m_messages.back(), "REPORT_ID_REPORT_RENAME_FAILED");
    EXPECT_EQ(list->item(1, CReportViewDlg::kColumnName)->text(), QStringLiteral("b"));

    rename(1, QStringLiteral("night"));
    // Still the two messages from before, so the successful rename said nothing.
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(list->item(1, CReportViewDlg::kColumnName)->text(), QStringLiteral("night"));
    // The extension keeps its capitals; just the part before the dot is replaced.
    EXPECT_TRUE(fs::exists(folder / "night.PDF"));
    EXPECT_FALSE(fs::exists(folder / "b.PDF"));

    list->clearSelection();
    EXPECT_EQ(view.MakeContextMenu(), nullptr);
    // Selecting the row also makes it the current one, which the menu's actions work on.
    list->selectRow(1);
    std::unique_ptr<QMenu> menu = view.MakeContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("REPORT_ID_REPORT_VIEW"));
    // Triggering the action directly avoids exec(), which would wait for a user.
    menu->actions()[0]->trigger();
    EXPECT_EQ(m_opened, std::vector<fs::path>{folder / "night.PDF"});
    // No program for it: the user learns where the file is.
    m_programOpens = false;
    menu->actions()[0]->trigger();
    ASSERT_EQ(m_messages.size(), 3u);
    EXPECT_EQ(m_messages.back(), "REPORT_ID_TIP_NO_PROGRAM_OPENS_REPORT\n" + (folder / "night.PDF").string());
    // Takes the checked message out, so the count of two after the delete proves that deleting
    // showed none.
    m_messages.pop_back();
    menu->actions()[1]->trigger();
    EXPECT_FALSE(fs::exists(folder / "night.PDF"));
    // The delete filled the list again: "a.docx" and "z.pdf" are left.
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(m_messages.size(), 2u);

    // A report removed behind the list's back cannot be deleted: said so,
    // and the list shows what is there.
    list->selectRow(0);
    fs::remove(folder / "a.docx");
    view.OnDelete();
    EXPECT_EQ(m_messages.back(), "REPORT_ID_REPORT_DELETE_FAILED");
    // The failed delete refreshed the list as well, leaving "z.pdf" alone.
    EXPECT_EQ(list->rowCount(), 1);
}

} // namespace
} // namespace ReportKitTest
