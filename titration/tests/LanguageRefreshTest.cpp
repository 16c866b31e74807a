// A language change reaches the panel and the further-settings dialog through
// the language-refresh observer, while they live and not after.

#include "titration/CQelVtlt.h"
#include "titration/CSettingParamentDlgs.h"
#include "titration/CTitrationDlg.h"

#include "VtltModelFixture.h"
#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/win32/CQueueMessageLoop.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>
#include <memory>

namespace QEL::Titration::Test {
namespace {

using QEL::Util::UI::CUpdateUIManager;

// Gives each test a language pack read from a temporary file and a loaded generation-2 device. The
// loop is declared before m_vtlt, which takes it by reference, and so also outlives it.
class TitrationLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        LoadLanguage("English", "Further Settings", "OK", "Cancel", "Drag me", "Exit");
        InitTitrationModule(&m_lang, nullptr);
        Load(m_vtlt.Model(), G2Blocks(), 2, L"E1");
    }
    // The module was given a pointer to m_lang, which dies with the fixture, so it has to be
    // withdrawn here.
    void TearDown() override { InitTitrationModule(nullptr, nullptr); }

    void LoadLanguage(const char* name, const char* title, const char* ok, const char* cancel,
                      const char* tip, const char* exit) {
        const std::string file = m_dir.filePath(QStringLiteral("lang.lang")).toStdString();
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before LoadFile reads it. A second call overwrites the same file.
        std::ofstream(file, std::ios::binary)
            << "@name=" << name << "\n@order=1\nTITRATE_DIALOG_MORE_TITLE=" << title
            << "\nTITRATE_DIALOG_BTN_OK=" << ok << "\nTITRATE_DIALOG_BTN_CANCEL=" << cancel
            << "\nTITRATE_SUSPENSION_TOOLTIP=" << tip << "\nTITRATE_SUSPENSION_EXIT=" << exit << "\n";
        ASSERT_EQ(m_lang.LoadFile(file), 1);
    }

    QTemporaryDir m_dir;
    QEL::LANGPACK::CQelLangPack m_lang;
    QEL::Win32::CQueueMessageLoop m_loop;
    CQelVtlt m_vtlt{nullptr, m_loop};
};

TEST_F(TitrationLanguage, BothWindowsTakeTheNewTextsWhileTheyLive) {
    // The manager is shared by the whole process, so registrations are counted relative to what is
    // already there.
    const std::size_t before = CUpdateUIManager::GetInstance()->GetCount();
    {
        auto panel = std::make_unique<CTitrationDlg>(&m_vtlt);
        auto dialog = std::make_unique<CSettingParamentDlgs>(&m_vtlt);
        EXPECT_EQ(CUpdateUIManager::GetInstance()->GetCount(), before + 2);
        EXPECT_EQ(panel->toolTip(), QStringLiteral("Drag me"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Further Settings"));

        LoadLanguage("Deutsch", "Weitere Einstellungen", "Gut", "Abbrechen", "Zieh mich", "Beenden");
        CUpdateUIManager::GetInstance()->UpdateUI();
        EXPECT_EQ(panel->toolTip(), QStringLiteral("Zieh mich"));
        // The file only holds the word; the panel adds the shortcut suffix itself and must do so
        // again on a refresh.
        EXPECT_EQ(panel->ExitAction()->text(), QStringLiteral("Beenden(&X)"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Weitere Einstellungen"));
        EXPECT_EQ(dialog->OkButton()->text(), QStringLiteral("Gut"));
        EXPECT_EQ(dialog->CancelButton()->text(), QStringLiteral("Abbrechen"));
    }
    // Leaving the block destroyed both windows, which must have removed their observers; otherwise
    // the next UpdateUI would call into freed objects.
    EXPECT_EQ(CUpdateUIManager::GetInstance()->GetCount(), before);
    CUpdateUIManager::GetInstance()->UpdateUI(); // nobody left to call
}

} // namespace
} // namespace QEL::Titration::Test
