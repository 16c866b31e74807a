// The panel off screen: its shape and buttons, the quit button with a stored
// setting, and the language messages of the other programs.

#include "launcher/CLauncherDlg.h"
#include "launcher/LauncherServices.h"

#include "platform/langpack/CLangPackHelper.h"
#include "platform/ui/CQtMessageLoop.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/CMyPngButton.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <optional>

namespace QEL::VY7::Launcher::Test {
namespace {

namespace fs = std::filesystem;
using QEL::VY7::Common::CMyPngButton;

// These tests build launcher panels off screen and check what a user or another program would
// notice: shape, buttons, quitting and language. The fixture writes two stub programs and two
// language files into a temporary folder, then builds the module control that each panel works on.
// Small fakes stand in for the stored exit flag, the messages to other programs and the questions
// to the user. Each test makes its own panel from the shared control and store, so the store must
// hold its value before the quit command runs.
class CFixedStore : public CIExitFlagStore {
public:
    int LoadMainExitFlag(int& flag) override {
        flag = m_flag;
        return 1;
    }
    int SaveMainExitFlag(int flag) override {
        m_flag = flag;
        return 1;
    }
    int m_flag = 0;
};

// Answers 0 to every raise and exit request, so no panel test depends on another program
// listening.
class CNoMessages : public CIModuleMessenger {
public:
    int Raise(const std::string&, const std::vector<pid_t>&) override { return 0; }
    int Exit(const std::string&, const std::vector<pid_t>&) override { return 0; }
};

// Refuses every termination and swallows error texts, so no message box can hold up an off-screen
// run.
class CSilentUser : public CIModuleUser {
public:
    bool ConfirmTerminate(const ModuleInfo&, std::size_t) override { return false; }
    void ReportError(const std::string&) override {}
};

// One tip goes under all four button keys, so a test can compare every button with a single
// string. The temporary stream closes at the end of the statement, so the file is complete before
// it is loaded.
void WriteLanguage(const fs::path& file, const char* name, int order, const char* tip, const char* rights) {
    std::ofstream(file) << "@name=" << name << "\n@order=" << order
                        << "\nlauncher_open_acquisition_moudle_button_tip=" << tip
                        << "\nlauncher_open_analysis_moudle_button_tip=" << tip
                        << "\nlauncher_open_studydesk_moudle_button_tip=" << tip
                        << "\nlauncher_quit_or_hide_button_tip=" << tip
                        << "\ndaq_version=1.0\nlauncher_rights_info=" << rights << "\n";
}

class LauncherPanel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const fs::path root = m_dir.path().toStdString();
        fs::create_directories(root / "bin");
        fs::create_directories(root / "lang");
        // StudyDesk is left out on purpose: its missing file is what disables the button of
        // command 2187.
        for (const char* name : {"Acquisition", "Analysis"}) {
            std::ofstream(root / "bin" / name) << "#!/bin/sh\n";
            // A file written through a stream has no execute permission, so the stub gets it here.
            fs::permissions(root / "bin" / name, fs::perms::owner_all);
        }
        WriteLanguage(root / "lang" / "English.lang", "English", 1, "Open it", "All rights reserved");
        WriteLanguage(root / "lang" / "Deutsch.lang", "Deutsch", 4, "Öffnen", "Alle Rechte vorbehalten");
        ASSERT_GE(m_languages.LoadAllLang(root / "lang"), 2);
        ASSERT_EQ(m_lang.LoadFile(root / "lang" / "English.lang"), 1);
        // The common module is given a pointer to a fixture member, so TearDown has to clear it
        // before the fixture is destroyed.
        QEL::VY7::Common::InitCommonModule(&m_lang, nullptr);
        m_control = std::make_unique<CModuleControl>(root / "bin", m_messenger, m_user);
    }
    void TearDown() override { QEL::VY7::Common::InitCommonModule(nullptr, nullptr); }

    QTemporaryDir m_dir;
    QEL::LANGPACK::CLangPackHelper m_languages;
    QEL::LANGPACK::CQelLangPack m_lang;
    CNoMessages m_messenger;
    CSilentUser m_user;
    CFixedStore m_store;
    // Built in SetUp, because the program folder is known only then. Declared last, so it is
    // destroyed before the messenger and user it was given.
    std::unique_ptr<CModuleControl> m_control;
};

TEST_F(LauncherPanel, ShapedByItsPictureWithAMissingProgramDisabled) {
    CLauncherDlg panel(*m_control, m_store);
    EXPECT_EQ(panel.size(), QSize(800, 460));
    EXPECT_TRUE(panel.windowFlags() & Qt::FramelessWindowHint);
    const QRegion shape = panel.mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "the white corner is see-through";
    // The middle of the 800 by 460 panel, which must belong to the shape.
    EXPECT_TRUE(shape.contains(QPoint(400, 230)));
    struct Case {
        unsigned command;
        QPoint at;
        QSize size;
        bool disabled;
    };
    // The three large buttons are 200 wide with gaps of 50: they start at 50, 300 and 550, and the
    // last ends at 750, which leaves 50 to the right edge.
    for (const Case& c : {Case{2185, {50, 30}, {200, 200}, false}, Case{2186, {300, 30}, {200, 200}, false},
                          Case{2187, {550, 30}, {200, 200}, true}, Case{2188, {355, 280}, {80, 80}, false}}) {
        CMyPngButton* button = panel.Button(c.command);
        // Stops the test here, since the checks below dereference the button.
        ASSERT_NE(button, nullptr) << c.command;
        EXPECT_EQ(button->pos(), c.at) << c.command;
        EXPECT_EQ(button->size(), c.size) << c.command;
        EXPECT_EQ(button->IsDisabled(), c.disabled) << c.command;
    }
    // QMenu counts separators as actions too, so adding one changes this number.
    EXPECT_EQ(panel.TrayMenu()->actions().size(), 4);
}

TEST_F(LauncherPanel, AStoredClosePanelChoiceClosesWithoutAsking) {
    m_store.m_flag = 65537;
    CLauncherDlg panel(*m_control, m_store);
    int asked = 0;
    // The hook gives an empty answer, which means cancel. A question asked by mistake would
    // therefore show up in the count.
    panel.SetExitQuestion([&] {
        ++asked;
        return std::optional<int>();
    });
    // A spy records only signals sent after it is made, so it comes before the command.
    QSignalSpy closed(&panel, &CLauncherDlg::Closed);
    panel.show();
    panel.OnCommand(kCmdQuitOrHide);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(asked, 0);

    // The second panel shares the store and the counter; the counter is still 0 here, so one
    // question brings it to 1.
    m_store.m_flag = 0;
    CLauncherDlg asking(*m_control, m_store);
    asking.SetExitQuestion([&] {
        ++asked;
        return std::optional<int>();
    });
    QSignalSpy stillOpen(&asking, &CLauncherDlg::Closed);
    asking.show();
    asking.OnCommand(kCmdQuitOrHide);
    EXPECT_EQ(asked, 1) << "0 asks every time";
    EXPECT_EQ(stillOpen.count(), 0) << "cancel does nothing";
    EXPECT_TRUE(asking.isVisible());
}

TEST_F(LauncherPanel, ALanguageMessageReTextsTipsAndFooter) {
    CLauncherDlg panel(*m_control, m_store);
    // The first argument is the language in use, the second the set a message can switch to.
    panel.SetLanguages(&m_lang, &m_languages);
    EXPECT_EQ(panel.Button(2185)->toolTip(), QStringLiteral("Open it"));
    EXPECT_TRUE(panel.Footer().contains(QStringLiteral("All rights reserved")));

    EXPECT_FALSE(panel.OnCopyData(2, "Klingon")) << "unknown: nothing changes";
    EXPECT_FALSE(panel.OnCopyData(1, "")) << "an exit request is ignored";
    EXPECT_EQ(panel.Button(2185)->toolTip(), QStringLiteral("Open it"));

    EXPECT_TRUE(panel.OnCopyData(2, "Deutsch"));
    // Command 2187 is included: a disabled button gets its new tip as well.
    for (unsigned command : {2185U, 2186U, 2187U, 2188U})
        EXPECT_EQ(panel.Button(command)->toolTip(), QStringLiteral("Öffnen")) << command;
    EXPECT_TRUE(panel.Footer().contains(QStringLiteral("Alle Rechte vorbehalten")));
}

TEST_F(LauncherPanel, ItsListenerTakesTheLanguageOfAnotherProgram) {
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before the listener starts, so its messages stay in this test's folder and cannot reach
    // a launcher in the user's session.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        // The inner block ends the listener, the panel and the loop, in that order, before the
        // variable is put back.
        QEL::UI::CQtMessageLoop loop;
        CLauncherDlg panel(*m_control, m_store);
        panel.SetLanguages(&m_lang, &m_languages);
        CLauncherMessages messages(panel, loop);
        ASSERT_EQ(messages.Start(), 1);
        using QEL::VY7::Common::CVY7ProcessComm;
        EXPECT_EQ(CVY7ProcessComm::EixtProcess(CVY7ProcessComm::kLauncherClass), 0)
            << "ignored, and not said to be handled";
        EXPECT_EQ(CVY7ProcessComm::ChangeLauncherLanguage("Klingon"), 0) << "a language it lacks";
        EXPECT_EQ(panel.Button(2185)->toolTip(), QStringLiteral("Open it"));
        EXPECT_EQ(CVY7ProcessComm::ChangeLauncherLanguage("Deutsch"), 1);
        // Runs whatever the message left waiting in the loop, so the tip is read only after the
        // change has been applied.
        loop.PumpPending();
        EXPECT_EQ(panel.Button(2185)->toolTip(), QStringLiteral("Öffnen"));
    }
    // An empty result stands for a variable that was not set, so it is removed instead of being
    // set to nothing.
    if (oldRuntime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

} // namespace
} // namespace QEL::VY7::Launcher::Test
