// Messages of the other programs (codes 1, 2 and 3 over the suite's own
// channel) and the exit question of the main window.

#include "AppFixture.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/app/CAcqMessages.h"
#include "acquisition/app/CPlainMainWindow.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/testing/LogCapture.h"
#include "suitecommon/CVY7ProcessComm.h"

#include <QCoreApplication>

using namespace AcqAppTest;
using namespace QEL::DAq;
using QEL::VY7::Common::CVY7ProcessComm;

namespace {

// A window that re-applies its texts on a language change.
class CRefreshCounter : public QEL::Util::UI::CIUpdateUI {
public:
    void UpdateUI() override { ++count; }
    int count = 0;
};

// CAcqMessages works on m_lang, which in turn fills m_langPack, so one message can be checked
// through the language order and the texts together. The members are declared in that order of
// dependence: the message object is built last and goes first, before the base fixture is torn
// down.
class MessagesTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        m_lang = std::make_unique<CAcqLanguage>(m_langPack, m_languages);
        ASSERT_TRUE(m_lang->InitLang(Root() / "bin" / "lang", "English", 1));
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_langPack);
        m_messagesObject = std::make_unique<CAcqMessages>(*m_lang);
    }
    void TearDown() override {
        m_messagesObject.reset();
        AppFixture::TearDown();
    }
    // Sends from another thread while this one pumps, as another program does.
    int SendWhilePumping(const std::function<int()>& send) {
        auto result = std::async(std::launch::async, send);
        // Polling with a zero wait leaves this thread free to run the loop that answers the
        // message; blocking on the future here would leave sender and receiver waiting for each
        // other.
        while (result.wait_for(0ms) != std::future_status::ready)
            Pump(5ms);
        return result.get();
    }
    QEL::LANGPACK::CQelLangPack m_langPack;
    QEL::LANGPACK::CLangPackHelper m_languages;
    std::unique_ptr<CAcqLanguage> m_lang;
    std::unique_ptr<CAcqMessages> m_messagesObject;
};

TEST_F(MessagesTest, CodeTwoSwitchesAListedLanguageReloadsTheActiveOneAndIgnoresOthers) {
    // Nothing here registers the window, so deriving from CIUpdateUI has to be enough for it to be
    // refreshed, and it must exist before the first message.
    CRefreshCounter window;
    EXPECT_TRUE(m_messagesObject->OnCopyData(CAcqMessages::kChangeLanguage, "Testish"));
    EXPECT_EQ(m_lang->GetCurrentOrder(), 4);
    EXPECT_EQ(m_langPack["vy7_ok"], "Gut");
    EXPECT_EQ(window.count, 1);
    m_messagesObject->OnCopyData(CAcqMessages::kChangeLanguage, "Testish");
    EXPECT_EQ(window.count, 2) << "the active language reloads and refreshes";
    // Capturing starts only now, so the single error counted below belongs to the refused
    // language.
    LogCapture log;
    EXPECT_FALSE(m_messagesObject->OnCopyData(CAcqMessages::kChangeLanguage, "Klingon"))
        << "not carried out: the sender is not told it was handled";
    EXPECT_EQ(m_lang->GetCurrentOrder(), 4);
    EXPECT_EQ(window.count, 2);
    EXPECT_EQ(log.Count(log4cplus::ERROR_LOG_LEVEL), 1);
    // English is the language SetUp started with, so the refusal can only come from the code.
    EXPECT_FALSE(m_messagesObject->OnCopyData(99, "English"));
    EXPECT_EQ(m_lang->GetCurrentOrder(), 4) << "an unknown code changes nothing";
}

TEST_F(MessagesTest, TheSuitesChannelReachesTheAcquisitionUnderItsClass) {
    ASSERT_TRUE(m_messagesObject->StartListening(Loop()));
    EXPECT_EQ(SendWhilePumping([] { return CVY7ProcessComm::ChangeAcquisitionLanguage("Testish"); }), 1);
    EXPECT_EQ(m_lang->GetCurrentOrder(), 4);
    // A language message leaves the exit question switched on; this is the starting value for the
    // check after code 1.
    EXPECT_EQ(m_messagesObject->GetConfirmOnExit(), 1);
    EXPECT_EQ(SendWhilePumping([] { return CVY7ProcessComm::ChangeAcquisitionLanguage("Klingon"); }), 0);
    int exits = 0;
    m_messagesObject->SetExitRequest([&] { ++exits; });
    EXPECT_EQ(SendWhilePumping([] { return CVY7ProcessComm::EixtAcquisition(); }), 1);
    EXPECT_EQ(m_messagesObject->GetConfirmOnExit(), 0);
    EXPECT_EQ(exits, 1) << "code 1 is the program's exit request";
    // The same message is sent before and after SetRaise: without a callback the sender gets 0,
    // and with one its true comes back as 1.
    const auto raise = [] { return CVY7ProcessComm::RaiseProcess(CVY7ProcessComm::kAcquisitionClass); };
    EXPECT_EQ(SendWhilePumping(raise), 0) << "nothing to raise: not handled";
    int raised = 0;
    m_messagesObject->SetRaise([&] {
        ++raised;
        return true;
    });
    EXPECT_EQ(SendWhilePumping(raise), 1);
    EXPECT_EQ(raised, 1);
    // The callbacks hold references to exits and raised, so listening ends while those locals
    // still exist.
    m_messagesObject->StopListening();
}

TEST_F(MessagesTest, CodeOneThenCloseClosesWithoutTheQuestion) {
    RegisterModules();
    QEL::LANGPACK::CQelLangPack::SetCurrent(&m_langPack);
    CDeviceHub hub(Loop(), fs::path(SUITE_SOURCE_DIR) / "resources" / "Battery");
    CAcquisitionApp& app = MakeApp();
    CPlainMainWindow window(hub, app);
    window.show();
    EXPECT_EQ(hub.GetOwner(), &window);

    m_answer = QEL::UI::MessageAnswer::Cancel;
    EXPECT_FALSE(window.close()) << "Cancel keeps the program running";
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, m_langPack["daq_confirm_exit"]);
    EXPECT_EQ(m_messages[0].buttons, QEL::UI::MessageButtons::OkCancel);
    EXPECT_TRUE(window.isVisible());

    // This goes to the application's own message object, not the fixture's. m_answer is still
    // Cancel, so if the question came up again, close() would return false.
    app.Messages().OnCopyData(CAcqMessages::kExit, "");
    m_messages.clear();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(m_messages.empty()) << "no question after code 1";
    EXPECT_TRUE(app.Messages().ConfirmClose(&window)) << "the flag never comes back";
}

} // namespace
