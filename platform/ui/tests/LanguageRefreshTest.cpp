// A language change reaches every piece through the language-refresh
// observer: texts are looked up again, values stay.

#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CPropertyList.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/CRibbonBar.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <fstream>

using namespace QEL::UI;

namespace {

// Provides a language pack loaded from a temporary file and makes it the current one. Calling Load
// again replaces the texts in that same pack.
class LanguageRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        Load("@name=English\n@order=1\nk_home=Home\nk_open=Open\nk_group=Appearance\nk_label=Label\n"
             "k_col=Name\nk_sheet=Rules\nk_page=Staging\n");
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_langPack);
    }
    // Cleared before the fixture's pack is destroyed, so that the global pointer does not outlive
    // it.
    void TearDown() override { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }

    void Load(const std::string& content) {
        const std::string file = m_dir.filePath(QStringLiteral("lang.lang")).toStdString();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(file, std::ios::binary) << content;
        // A fatal check in a helper ends only the helper: after a failed load the calling test
        // still runs on.
        ASSERT_EQ(m_langPack.LoadFile(file), 1);
    }

    QTemporaryDir m_dir;
    QEL::LANGPACK::CQelLangPack m_langPack;
};

TEST_F(LanguageRefreshTest, EveryPieceReappliesItsTextsAndKeepsItsValues) {
    CRibbonBar ribbon;
    // The new texts should come from the explicit UpdateUI call below and not from an idle
    // refresh.
    ribbon.SetIdleUpdatePeriod(std::chrono::milliseconds(0));
    ribbon.AddCategory("k_home", 1)->AddPanel("k_home")->AddButton(1, "k_open", RibbonElementSize::Large);
    CPropertyList list;
    auto* group = list.AddProperty(new CPropertyItem("k_group", 1));
    auto* label = group->AddSubItem(new CPropertyItem(PropertyKind::Text, "k_label", "", 2));
    // A value, not a caption key; it must come through the language change untouched.
    label->SetText("C3");
    CGrid grid;
    grid.AddColumn({"k_col", 80, Qt::AlignLeft, GridSortOrder::Text, GridEditKind::Text});
    CPropertySheet sheet("k_sheet", SheetLook::List);
    sheet.AddPage(new CPropertyPage("k_page"));

    EXPECT_EQ(ribbon.FindByID(1)->GetCaption(), "Open");
    Load("@name=Deutsch\n@order=4\nk_home=Start\nk_open=Öffnen\nk_group=Aussehen\nk_label=Beschriftung\n"
         "k_col=Name2\nk_sheet=Regeln\nk_page=Schlafstadien\n");
    // The test touches none of the pieces itself: this one call must reach the ribbon, the list,
    // the grid and the sheet.
    QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();

    EXPECT_EQ(ribbon.findChild<QTabBar*>()->tabText(0), QStringLiteral("Start"));
    EXPECT_EQ(qobject_cast<QToolButton*>(ribbon.FindByID(1)->GetWidget())->text(), QStringLiteral("Öffnen"));
    EXPECT_EQ(group->text(0), QStringLiteral("Aussehen"));
    EXPECT_EQ(label->text(0), QStringLiteral("Beschriftung"));
    // The caption beside it has changed to German, while the value is still the one set before.
    EXPECT_EQ(label->GetText(), "C3");
    EXPECT_EQ(grid.GetTable()->horizontalHeaderItem(0)->text(), QStringLiteral("Name2"));
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Regeln"));
    EXPECT_EQ(sheet.GetPage(0)->GetCaption(), "Schlafstadien");
}

} // namespace
