// The frame off screen: command state by login, the badge message, and the
// language switch (re-texted windows, the stored name, the other programs
// told; an unknown name from another program changes nothing).

#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonElement.h"
#include "platform/ui/CWidgetHandle.h"
#include "studydesk/CAboutDlg.h"
#include "studydesk/CBrowseFolderDlg.h"
#include "studydesk/CMainFrame.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"
#include "studydesk/tests/DeskFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::StudyDesk;
namespace Win32 = QEL::Win32;

namespace {

// Each test gets its own language files, SysDB, log and message folder under one scratch root, and
// m_context points at them. A test changes m_context first and then builds CMainFrame as a local,
// so the frame is gone before TearDown takes the language pack away.
class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages between programs go through a private runtime folder.
        m_runtime = m_scratch.Root() / "runtime";
        fs::create_directories(m_runtime);
        // XDG asks for a runtime folder that belongs to its user alone. fs::permissions replaces
        // the whole mode, so whatever the umask left to group and others is dropped.
        fs::permissions(m_runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);

        const fs::path langDir = m_scratch.Root() / "lang";
        fs::create_directories(langDir);
        fs::copy_file(DeskTest::BinDir() / "lang" / "English.lang", langDir / "English.lang");
        // A second language: the English texts with four of them changed.
        {
            // The enclosing braces close both streams before LoadAllLang reads the folder; without
            // them the last buffered lines of Testish.lang could still be unwritten.
            std::ifstream english(langDir / "English.lang");
            std::ofstream testish(langDir / "Testish.lang");
            // The tests rely on these values: @order=5 is what they add to ID_LANGUAGE_FIRST to
            // choose this language, and Testish is the name they expect in SysDB and in the
            // message to other programs.
            testish << "@name=Testish\n@display=Testish\n@order=5\n"
                       "STUDYDESK_TITLE=Testdesk\n"
                       "studydesk_data_import_dlg_title=Testimport\n"
                       "daq_ribbon_button_language=Tongue\n"
                       "studydesk_data_cloud_platform_login_full_rights_tip=Testrights\n";
            std::string line;
            while (std::getline(english, line)) {
                // rfind with position 0 can match at the start of the line alone, so this is a
                // prefix test. The '=' keeps a longer key with the same beginning from being
                // dropped.
                const bool changed =
                    line.rfind("STUDYDESK_TITLE=", 0) == 0 ||
                    line.rfind("studydesk_data_import_dlg_title=", 0) == 0 ||
                    line.rfind("daq_ribbon_button_language=", 0) == 0 ||
                    line.rfind("studydesk_data_cloud_platform_login_full_rights_tip=", 0) == 0;
                // The English '@' lines are left out because Testish has its own, and the changed
                // keys because they would otherwise stand in the file twice.
                if (!line.empty() && line[0] != '@' && !changed) {
                    testish << line << "\n";
                }
            }
        }
        ASSERT_GT(m_languages.LoadAllLang(langDir), 0);
        ASSERT_EQ(m_langPack.LoadFile(langDir / "English.lang"), 1);
        // The current pack is a plain pointer to a member of this fixture, so TearDown has to
        // reset it before the fixture is destroyed.
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_langPack);

        m_sysDB = m_scratch.Root() / "SysDB";
        ASSERT_EQ(QEL::VY7::Common::CInitDatabase::InitSysDB(m_sysDB), 1);
        m_logFile = m_scratch.Root() / "StudyDesk.log";
        QEL::Log::CQelLog::Setup(m_logFile, 2 * 1024 * 1024, 10);

        m_context.langPack = &m_langPack;
        m_context.languages = &m_languages;
        // Matches the English pack loaded above; LanguageFromAnotherProgram expects this 1 to
        // survive an unknown name.
        m_context.languageOrder = 1;
        m_context.sysDB = m_sysDB;
        m_context.recordDataDir = m_scratch.Root() / "records";
        m_context.downloadDir = m_scratch.Root() / "download";
        // With these switches off the tests play the outside world themselves: they call the
        // listener's callbacks and send window messages directly.
        // TheExitQuestionIsTheDataManagersOwn turns confirmExit on again.
        m_context.cloudClient = false;
        m_context.processListener = false;
        m_context.confirmExit = false;
    }

    void TearDown() override {
        // LanguageFromAnotherProgram has already shut the log down by now, so this call must also
        // work a second time.
        QEL::Log::CQelLog::Shutdown();
        QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
        DeskTest::UseEnglish();
    }

    // Reads the file anew on each call and gives an empty string when it cannot be opened. Shut
    // the log down first, so that the file is complete.
    std::string LogText() const {
        std::ifstream in(m_logFile);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Declared first and therefore destroyed last, after the members that were set up from files
    // below it.
    DeskTest::CScratch m_scratch{"frame"};
    fs::path m_runtime;
    fs::path m_sysDB;
    fs::path m_logFile;
    QEL::LANGPACK::CQelLangPack m_langPack;
    QEL::LANGPACK::CLangPackHelper m_languages;
    // Holds raw pointers to m_langPack and m_languages, which are declared before it and so
    // outlive it.
    DeskContext m_context;
    QEL::UI::CQtMessageLoop m_loop;
};

} // namespace

// The About box holds its whole text: wrapped at the box's width, with the
// height it needs, never cut.
TEST_F(MainFrameTest, TheAboutBoxShowsItsWholeText) {
    CAboutDlg about;
    // Qt settles the layout when the box is shown; the label's size means nothing before that.
    about.show();
    QLabel* text = about.GetTextLabel();
    EXPECT_EQ(text->text().toStdString(), m_langPack["studydesk_about_text"]);
    EXPECT_TRUE(text->wordWrap());
    // heightForWidth is the height the wrapped text needs at the label's present width, so a
    // smaller label would hide its last lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "the last lines cut";
    EXPECT_TRUE(about.rect().contains(text->geometry())) << "the text runs beyond the box";
    // The text must need more than one line's height; with a one-line text the checks above would
    // say nothing about wrapping.
    EXPECT_GT(text->heightForWidth(text->width()), text->fontMetrics().height()) << "wrapped into lines";
}

TEST_F(MainFrameTest, DataListAndTransferAreEnabledOnlyWhileLoggedIn) {
    CMainFrame frame(m_loop, m_context);
    auto enabled = [&frame](unsigned id) {
        // IsEnabled gives the state of the last update, so the ribbon is refreshed before each
        // look.
        frame.GetRibbon()->UpdateCommands();
        return frame.GetRibbon()->FindByID(id)->IsEnabled();
    };
    EXPECT_FALSE(enabled(ID_CLOUD_DATA_LIST));
    EXPECT_FALSE(enabled(ID_CLOUD_TRANSFER));
    EXPECT_TRUE(enabled(ID_IMPORT));
    EXPECT_TRUE(enabled(ID_CLOUD_LOGIN));
    // The download module's dialog is plugged in; without an opener the command is off, not a no-op.
    EXPECT_TRUE(enabled(ID_DEVICE_DOWNLOAD));
    frame.SetDeviceDownloadOpener({});
    EXPECT_FALSE(enabled(ID_DEVICE_DOWNLOAD));
    EXPECT_EQ(frame.GetRibbon()->FindByID(ID_CLOUD_LOGIN)->GetCaption(),
              QEL::LANGPACK::Tr("studydesk_data_cloud_platform_btn_login"));

    _CloudUser user{};
    user.type = 1;
    // A login takes two answers: after OnLogin the commands are still off, and the file list's
    // 200, even with no files in it, turns them on.
    frame.GetListener().OnLogin(200, &user);
    EXPECT_FALSE(enabled(ID_CLOUD_DATA_LIST));
    frame.GetListener().OnGetPatientFileList(200, nullptr, 0);
    EXPECT_TRUE(enabled(ID_CLOUD_DATA_LIST));
    EXPECT_TRUE(enabled(ID_CLOUD_TRANSFER));
    EXPECT_EQ(frame.GetRibbon()->FindByID(ID_CLOUD_LOGIN)->GetCaption(),
              QEL::LANGPACK::Tr("studydesk_data_cloud_platform_btn_logout"));

    frame.GetCloudSide().Logout();
    EXPECT_FALSE(enabled(ID_CLOUD_DATA_LIST));
    EXPECT_FALSE(enabled(ID_CLOUD_TRANSFER));
    // Execute refuses as well, so a command that is off cannot be started by going round the
    // ribbon.
    EXPECT_FALSE(frame.Execute(ID_CLOUD_TRANSFER));
}

TEST_F(MainFrameTest, PendingCountMessageSetsTheBadge) {
    CMainFrame frame(m_loop, m_context);
    QEL::UI::CRibbonElement* list = frame.GetRibbon()->FindByID(ID_CLOUD_DATA_LIST);
    // The count travels in wParam. SendMessage returns after the frame has handled it, so the tip
    // can be checked at once.
    Win32::SendMessage(frame.GetHandle(), WM_CLOUD_PENDING_COUNT, 12, 0);
    EXPECT_EQ(list->GetTipText(), "12");
    Win32::SendMessage(frame.GetHandle(), WM_CLOUD_PENDING_COUNT, 1500, 0);
    EXPECT_EQ(list->GetTipText(), "999+");
    // The 1500 changed the shown text to 999+, while the cloud side still reports the 12 from the
    // message before.
    EXPECT_EQ(frame.GetCloudSide().GetBadgeValue(), 12);
    Win32::SendMessage(frame.GetHandle(), WM_CLOUD_PENDING_COUNT, 0, 0);
    EXPECT_EQ(list->GetTipText(), "");
}

TEST_F(MainFrameTest, ChoosingALanguageRetextsStoresAndTellsTheOtherPrograms) {
    // A stand-in for the acquisition program.
    std::vector<std::pair<unsigned long long, std::string>> received;
    QWidget acquisition;
    const Win32::HWND handle = QEL::UI::CWidgetHandle::Attach(
        &acquisition, m_loop,
        [&received](Win32::HWND, Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam) {
            if (message == Win32::WM_COPYDATA) {
                // The structure and its bytes belong to the sender and are valid during this call
                // alone, hence the copy into a string.
                const auto* data = reinterpret_cast<const Win32::COPYDATASTRUCT*>(lParam);
                std::string text(static_cast<const char*>(data->lpData), data->cbData);
                // The byte count may include the closing zero; one is removed so that the text
                // compares equal to a plain name.
                if (!text.empty() && text.back() == '\0') {
                    text.pop_back();
                }
                received.emplace_back(data->dwData, text);
            }
            return Win32::LRESULT{0};
        });
    // Started before the language is switched, so that the frame finds a receiver under the
    // acquisition program's class name.
    QEL::VY7::Common::CVY7ProcessListener listener(QEL::VY7::Common::CVY7ProcessComm::kAcquisitionClass,
                                                   handle);
    ASSERT_EQ(listener.Start(), 1);

    CMainFrame frame(m_loop, m_context);
    // Built before the switch: this shows that a window which already exists gets its new title,
    // not just one made afterwards.
    CBrowseFolderDlg import(m_loop, m_scratch.Root(), m_sysDB, &frame);
    EXPECT_EQ(frame.windowTitle().toStdString(), QEL::LANGPACK::Tr("STUDYDESK_TITLE"));

    ASSERT_TRUE(frame.Execute(ID_LANGUAGE_FIRST + 5));
    EXPECT_EQ(frame.GetLanguageOrder(), 5);
    EXPECT_EQ(frame.windowTitle().toStdString(), "Testdesk");
    EXPECT_EQ(import.windowTitle().toStdString(), "Testimport");
    EXPECT_EQ(frame.GetRibbon()->FindByID(ID_LANGUAGE)->GetCaption(), "Tongue");
    // The language is stored by name, not by its order number.
    EXPECT_EQ(DeskTest::QueryText(m_sysDB, "select LANGPACK from INI"), "Testish");

    QElapsedTimer waited;
    waited.start();
    // The message arrives through the event loop, so events are pumped in slices of at most 50 ms
    // until it comes. The two minutes are a limit for slow machines, not a normal wait.
    while (received.empty() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Stops the test here when nothing came, because received[0] below would read past the end.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first, QEL::VY7::Common::CVY7ProcessComm::PROCESS_COMM_CHANGE_LANGUAGE);
    EXPECT_EQ(received[0].second, "Testish");
    listener.Stop();

    // The current language again: reloaded and told again, texts unchanged.
    EXPECT_TRUE(frame.Execute(ID_LANGUAGE_FIRST + 5));
    EXPECT_EQ(frame.windowTitle().toStdString(), "Testdesk");
    // An order that is no language changes nothing.
    EXPECT_FALSE(frame.Execute(ID_LANGUAGE_FIRST + 7));
    EXPECT_EQ(frame.GetLanguageOrder(), 5);
}

// The login button's tooltip names the user's role in the program's language,
// and a new language re-texts it for every role.
TEST_F(MainFrameTest, TheLoginTooltipNamesTheRole) {
    CMainFrame frame(m_loop, m_context);
    QWidget* button = frame.GetRibbon()->FindByID(ID_CLOUD_LOGIN)->GetWidget();
    // An element may have no widget, and the tooltip is read straight from this pointer.
    ASSERT_NE(button, nullptr);
    const std::pair<int, const char*> cases[] = {{1, "Logged in as a physician"},
                                                 {2, "Logged in as a clinician"},
                                                 {3, "Not logged in: log in to the cloud to move studies"},
                                                 {0, "Logged in with full rights"}};
    for (const auto& [role, tip] : cases) {
        // Role 3 is passed with a login state of false, the others with true. So {1, ...} calls
        // (true, 1) and expects the physician text, while {3, ...} calls (false, 3) and expects
        // the invitation to log in.
        frame.RefreshLoginElement(role != 3, role);
        EXPECT_EQ(button->toolTip().toStdString(), tip) << role;
    }
    _CloudUser user{};
    user.type = 0;
    // This time the state comes through the listener's two callbacks instead of a direct refresh;
    // user type 0 gives the same text as role 0 above.
    frame.GetListener().OnLogin(200, &user);
    frame.GetListener().OnGetPatientFileList(200, nullptr, 0);
    EXPECT_EQ(button->toolTip().toStdString(), "Logged in with full rights");
    ASSERT_TRUE(frame.Execute(ID_LANGUAGE_FIRST + 5));
    EXPECT_EQ(button->toolTip().toStdString(), "Testrights");
}

TEST_F(MainFrameTest, LanguageFromAnotherProgram) {
    CMainFrame frame(m_loop, m_context);
    // Unknown: texts stay, an error is logged, nothing stored.
    const std::string unknown = "Klingon";
    Win32::COPYDATASTRUCT data;
    data.dwData = QEL::VY7::Common::CVY7ProcessComm::PROCESS_COMM_CHANGE_LANGUAGE;
    // The closing zero is counted too: Klingon has 7 letters, so 8 bytes are announced.
    data.cbData = static_cast<Win32::DWORD>(unknown.size() + 1);
    data.lpData = const_cast<char*>(unknown.c_str());
    Win32::SendMessage(frame.GetHandle(), Win32::WM_COPYDATA, 0, reinterpret_cast<Win32::LPARAM>(&data));
    EXPECT_EQ(frame.windowTitle().toStdString(), QEL::LANGPACK::Tr("STUDYDESK_TITLE"));
    EXPECT_EQ(frame.GetLanguageOrder(), 1);
    // Ends the log so that its lines are in the file before LogText reads it.
    QEL::Log::CQelLog::Shutdown();
    EXPECT_NE(LogText().find("unknown language Klingon"), std::string::npos) << LogText();

    // Known: re-texted, but neither stored nor sent on.
    const std::string known = "Testish";
    // The structure is used again, so dwData still says that this is a language change; just the
    // text and its length are new.
    data.cbData = static_cast<Win32::DWORD>(known.size() + 1);
    data.lpData = const_cast<char*>(known.c_str());
    Win32::SendMessage(frame.GetHandle(), Win32::WM_COPYDATA, 0, reinterpret_cast<Win32::LPARAM>(&data));
    EXPECT_EQ(frame.windowTitle().toStdString(), "Testdesk");
    EXPECT_EQ(frame.GetLanguageOrder(), 5);
    // Had either message been stored, its name would be here, as it is after Execute in the test
    // that chooses a language.
    EXPECT_EQ(DeskTest::QueryText(m_sysDB, "select LANGPACK from INI"), "");
}

// The data manager records nothing: its exit question is its own, and only OK closes it.
TEST_F(MainFrameTest, TheExitQuestionIsTheDataManagersOwn) {
    m_context.confirmExit = true;
    std::vector<std::string> asked;
    QEL::UI::MessageAnswer answer = QEL::UI::MessageAnswer::Cancel;
    // The hook holds answer by reference, so setting it to Ok further down changes the reply
    // without a new hook.
    QEL::UI::CMessageBox::SetAnswerHook([&](const QEL::UI::MessageBoxRequest& request) {
        asked.push_back(request.text);
        return answer;
    });
    CMainFrame frame(m_loop, m_context);
    frame.show();
    // QWidget::close returns false when the window declines to close, which is what Cancel must
    // lead to.
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    answer = QEL::UI::MessageAnswer::Ok;
    EXPECT_TRUE(frame.close());
    // The hook refers to locals of this test and must be gone before they are.
    QEL::UI::CMessageBox::SetAnswerHook({});
    EXPECT_EQ(asked, std::vector<std::string>(2, "Exit StudyDesk?"));
}

TEST_F(MainFrameTest, TheLookIsAColourSchemeKeptInTheSettingsFile) {
    // Set before the first frame is built, since that frame and the later one must both use this
    // file.
    m_context.settingsFile = m_scratch.Root() / "config" / "StudyDesk.ini";
    fs::create_directories(m_context.settingsFile.parent_path());
    QColor blue;
    {
        // The inner scope ends the first frame completely, so the second can know the black look
        // from the file alone.
        CMainFrame frame(m_loop, m_context);
        EXPECT_EQ(frame.GetLook(), ID_LOOK_BLUE);
        blue = frame.GetRibbon()->palette().color(QPalette::Window);
        ASSERT_TRUE(frame.Execute(ID_LOOK_BLACK));
        EXPECT_EQ(frame.GetLook(), ID_LOOK_BLACK);
        EXPECT_NE(frame.GetRibbon()->palette().color(QPalette::Window), blue);
        EXPECT_TRUE(frame.close());
    }
    CMainFrame again(m_loop, m_context);
    EXPECT_EQ(again.GetLook(), ID_LOOK_BLACK);
}
