// The workspace dialogs off screen: refused names keep the save dialog open
// with a warning; the load dialog's buttons follow the clicked item, a
// load hands the property table to the view, a delete goes by the row's id.

#include "EditFixture.h"

#include "analysis/view/window/CWorkspaceDialogs.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;

namespace {

class WorkspaceDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Context().m_db.OpenSystemDb(m_edit.study.Files().SysDb()), 1);
        ViewTest::Row row;
        // One default channel row gives a saved workspace a layout to hold.
        m_edit.study.SetChannels({row});
    }
    AnalysisContext& Context() { return m_edit.study.Context(); }
    // Reads the system database by its file rather than through the context, so the tests see what
    // was really stored.
    std::vector<std::string> Sys(const std::string& sql) {
        return StudyFiles::Rows(m_edit.study.Files().SysDb(), sql);
    }
    // Saves through a fresh dialog as a user would. A refused name leaves the dialog unaccepted,
    // which is returned as 0.
    int Save(const std::string& name) {
        CSaveAsWorkspaceDlg dialog(Context(), &m_edit.messages);
        dialog.NameEdit().setText(QString::fromStdString(name));
        dialog.OkButton().click();
        return dialog.result() == QDialog::Accepted ? dialog.SavedId() : 0;
    }

    ViewTest::EditStudy m_edit;
};

} // namespace

TEST_F(WorkspaceDialogTest, RefusedNamesKeepTheSaveDialogOpenWithAWarning) {
    // The first save gets ID 8, so the queries for IDs above 7 see only what these tests saved.
    EXPECT_EQ(Save("Night1"), 8);
    EXPECT_TRUE(m_edit.messages.keys.empty());
    EXPECT_EQ(Save("two words"), 0);
    EXPECT_EQ(Save(""), 0);
    // Differs from the saved name only in case and still counts as taken.
    EXPECT_EQ(Save("NIGHT1"), 0);
    EXPECT_EQ(m_edit.messages.keys,
              (std::vector<std::string>{"ANALYSIS_WORKSPACE_NAME_CAN_NOT_INCLUDE_BLANK",
                                        "ANALYSIS_INPUT_WORKSPACE_NAME",
                                        "ANALYSIS_THIS_WORKSPACE_NAME_HAS_EXISTED_AND_CASE_INSENSITIVE"}));
    EXPECT_EQ(Sys("SELECT COUNT(*) FROM WorkspaceDataTable WHERE WorkspaceID > 7"),
              std::vector<std::string>{"1"});
    CSaveAsWorkspaceDlg dialog(Context(), &m_edit.messages);
    EXPECT_EQ(dialog.NameEdit().maxLength(), 50);
}

// A workspace is chosen by clicking its item, and both buttons act on that choice.
TEST_F(WorkspaceDialogTest, TheLoadDialogOpensAndDeletesTheClickedWorkspace) {
    ASSERT_EQ(Save("A"), 8);
    ASSERT_EQ(Save("B"), 9);
    std::vector<std::string> reloaded;
    {
        CLoadWorkspace dialog(Context(), &m_edit.messages,
                              [&](const std::string& table) { reloaded.push_back(table); });
        // A and B stand behind one workspace that was there before.
        ASSERT_EQ(dialog.List().count(), 3);
        EXPECT_FALSE(dialog.OpenButton().isEnabled());
        EXPECT_FALSE(dialog.DeleteButton().isEnabled());
        // Item 0 is that existing workspace: it can be opened but not deleted.
        dialog.OnClickList(0);
        EXPECT_TRUE(dialog.OpenButton().isEnabled());
        EXPECT_FALSE(dialog.DeleteButton().isEnabled());
        dialog.OnClickList(1);
        EXPECT_TRUE(dialog.DeleteButton().isEnabled());
        dialog.DeleteButton().click();
        EXPECT_EQ(dialog.List().count(), 2);
        EXPECT_EQ(Sys("SELECT WorkspaceName FROM WorkspaceDataTable WHERE WorkspaceID > 7"),
                  std::vector<std::string>{"B"});
        // With A gone, B has moved up to item 1.
        dialog.OnClickList(1);
        dialog.OpenButton().click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // The table name ends in B's ID 9, not in its place in the list, and the delete caused no
    // reload.
    EXPECT_EQ(reloaded, std::vector<std::string>{"J8ProWorkspacePropertyTable9"});
}
