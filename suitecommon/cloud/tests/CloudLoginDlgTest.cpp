// The cloud login dialog off screen, on the fixture's system database, with a
// fake client that records the login request.
#include "../../tests/ui/SuiteCommonFixture.h"

#include "studystore/CCloudPatientFileDao.h"
#include "suitecommon/cloud/dialogs/CPSGLoginToQELP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

using QEL::Cloud::CICloudLogin;
using QEL::Cloud::CPSGLoginToQELP;
using QEL::VY7::DAL::_ColodLoginUser;
using QEL::VY7::DAL::CCloudPatientFileDao;

namespace {

// Copies both strings during the call, so the dialog may wipe its own buffers afterwards. Building
// a std::wstring needs a non-null pointer, so empty fields have to arrive as empty strings.
class FakeLogin : public CICloudLogin {
public:
    void Login(const wchar_t* user, const wchar_t* password) override {
        calls.push_back({std::wstring(user), std::wstring(password)});
    }
    std::vector<std::pair<std::wstring, std::wstring>> calls;
};

class CloudLoginDlgTest : public QEL::VY7::Common::Test::SuiteCommonFixture {
protected:
    // The base fixture goes first because the folder and the database come from it; TearDown()
    // undoes the steps in reverse.
    void SetUp() override {
        SuiteCommonFixture::SetUp();
        // The stored passwords' key goes to a folder of the test.
        m_config = Root() / "config";
        ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        ASSERT_EQ(CCloudPatientFileDao(SysDB()).CreateTable(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        SuiteCommonFixture::TearDown();
    }
    // Logins in order; the last one is the last-login user.
    void Remember(const std::vector<_ColodLoginUser>& users) {
        // Uses its own connection object, apart from the dialog's, so the rows are really in the
        // database before a dialog opens.
        CCloudPatientFileDao rows;
        ASSERT_TRUE(rows.Open(SysDB()));
        for (const auto& user : users)
            ASSERT_TRUE(rows.LoginAnUser(user));
    }
    // Reads the table afresh, so a test sees what was saved and not what the dialog holds. It uses
    // EXPECT because the ASSERT macros only work in functions that return void.
    std::vector<_ColodLoginUser> Stored() {
        CCloudPatientFileDao rows;
        std::vector<_ColodLoginUser> out;
        EXPECT_TRUE(rows.Open(SysDB()));
        EXPECT_TRUE(rows.GetLoginUserList(out));
        return out;
    }

    std::filesystem::path m_config;
    FakeLogin m_client;
};

TEST_F(CloudLoginDlgTest, WithoutUsersEverythingStartsEmpty) {
    CPSGLoginToQELP dialog(&m_client, SysDB());
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Cloud Login");
    // Each field has its name beside it.
    EXPECT_EQ(dialog.GetUserLabel()->text().toStdString(), "User:");
    EXPECT_EQ(dialog.GetUserLabel()->buddy(), dialog.GetUserBox());
    EXPECT_EQ(dialog.GetPasswordLabel()->text().toStdString(), "Password:");
    EXPECT_EQ(dialog.GetPasswordLabel()->buddy(), dialog.GetPasswordEdit());
    EXPECT_EQ(dialog.GetUserBox()->count(), 0);
    // An index of -1 means no selection, so the box does not offer an empty entry as a user.
    EXPECT_EQ(dialog.GetUserBox()->currentIndex(), -1);
    EXPECT_TRUE(dialog.GetPasswordEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.GetRememberBox()->isChecked());
    EXPECT_EQ(dialog.GetPasswordEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(CloudLoginDlgTest, TheLastUserIsPreselectedAndRememberedPasswordsFilled) {
    // The third value says whether the password is remembered: 1 for anna and carl, 0 for bob.
    // Carl logged in last, so he is the one preselected.
    Remember({{"anna", "pw-a", 1, 0}, {"bob", "pw-b", 0, 0}, {"carl", "pw-c", 1, 0}});
    CPSGLoginToQELP dialog(&m_client, SysDB());
    ASSERT_EQ(dialog.GetUserBox()->count(), 3);
    EXPECT_EQ(dialog.GetUserBox()->currentText().toStdString(), "carl");
    EXPECT_EQ(dialog.GetPasswordEdit()->text().toStdString(), "pw-c");
    EXPECT_TRUE(dialog.GetRememberBox()->isChecked());

    // A user without a remembered password keeps the field and clears the box.
    const int bob = dialog.GetUserBox()->findText(QStringLiteral("bob"));
    dialog.GetUserBox()->setCurrentIndex(bob);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // test emits it itself to run the dialog's handler.
    Q_EMIT dialog.GetUserBox()->activated(bob);
    // Carl's password is still in the field although bob is now selected; only the box shows that
    // nothing is remembered for him.
    EXPECT_EQ(dialog.GetPasswordEdit()->text().toStdString(), "pw-c");
    EXPECT_FALSE(dialog.GetRememberBox()->isChecked());
    const int anna = dialog.GetUserBox()->findText(QStringLiteral("anna"));
    dialog.GetUserBox()->setCurrentIndex(anna);
    Q_EMIT dialog.GetUserBox()->activated(anna);
    EXPECT_EQ(dialog.GetPasswordEdit()->text().toStdString(), "pw-a");
    EXPECT_TRUE(dialog.GetRememberBox()->isChecked());
}

// Here the user without a remembered password is the preselected one, so there is no earlier text
// to keep and the field starts empty.
TEST_F(CloudLoginDlgTest, AUserWhosePasswordWasNotRememberedGetsNone) {
    Remember({{"bob", "pw-b", 0, 0}});
    CPSGLoginToQELP dialog(&m_client, SysDB());
    EXPECT_EQ(dialog.GetUserBox()->currentText().toStdString(), "bob");
    EXPECT_TRUE(dialog.GetPasswordEdit()->text().isEmpty());
    EXPECT_FALSE(dialog.GetRememberBox()->isChecked());
}

// The dialog does not check its fields: an empty name and password are sent as they are, and it
// still closes as accepted.
TEST_F(CloudLoginDlgTest, LoginWithEmptyFieldsStillSendsOneRequestAndCloses) {
    CPSGLoginToQELP dialog(&m_client, SysDB());
    dialog.show();
    dialog.GetLoginButton()->click();
    ASSERT_EQ(m_client.calls.size(), 1u);
    EXPECT_EQ(m_client.calls[0], (std::pair<std::wstring, std::wstring>{L"", L""}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(CloudLoginDlgTest, TheTypedPasswordIsHandedOverOnceAndKeptNowhere) {
    CPSGLoginToQELP dialog(&m_client, SysDB());
    dialog.show();
    QTest::keyClicks(dialog.GetUserBox()->lineEdit(), QStringLiteral("dr.hale"));
    QTest::keyClicks(dialog.GetPasswordEdit(), QStringLiteral("s3cret"));
    dialog.GetRememberBox()->setChecked(true);
    dialog.GetLoginButton()->click();
    ASSERT_EQ(m_client.calls.size(), 1u);
    EXPECT_EQ(m_client.calls[0], (std::pair<std::wstring, std::wstring>{L"dr.hale", L"s3cret"}));
    // The field is emptied by the login itself, so the password is left only in the result that
    // TakeLogin() hands out.
    EXPECT_TRUE(dialog.GetPasswordEdit()->text().isEmpty());
    const auto first = dialog.TakeLogin();
    EXPECT_EQ(first.user, "dr.hale");
    EXPECT_EQ(first.password, "s3cret");
    EXPECT_EQ(first.remember, 1);
    // The first call took the password with it, so a second caller gets an empty one. A caller
    // that needs it again has to keep the first result.
    EXPECT_TRUE(dialog.TakeLogin().password.empty());
}

// The user's row survives with state 0 and an empty password, so the name can still be offered
// while the password is gone from the database.
TEST_F(CloudLoginDlgTest, UntickingRememberRemovesTheStoredPassword) {
    Remember({{"anna", "pw-a", 1, 0}});
    CPSGLoginToQELP dialog(&m_client, SysDB());
    dialog.show();
    // Makes sure the password was filled in to begin with; otherwise finding it empty later would
    // prove nothing.
    ASSERT_EQ(dialog.GetPasswordEdit()->text().toStdString(), "pw-a");
    dialog.GetRememberBox()->setChecked(false);
    dialog.GetLoginButton()->click();
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].username, "anna");
    EXPECT_EQ(stored[0].state, 0);
    EXPECT_TRUE(stored[0].password.empty());
    // Opened again: nothing to fill in.
    CPSGLoginToQELP again(&m_client, SysDB());
    EXPECT_TRUE(again.GetPasswordEdit()->text().isEmpty());
}

TEST_F(CloudLoginDlgTest, CancelLeavesNoResultAndUserNamesStopAt32Characters) {
    CPSGLoginToQELP dialog(&m_client, SysDB());
    dialog.show();
    // Types 40 characters, of which the last 8 are refused by the 32-character limit.
    QTest::keyClicks(dialog.GetUserBox()->lineEdit(), QString(40, QLatin1Char('u')));
    EXPECT_EQ(dialog.GetUserBox()->currentText().size(), 32);
    QTest::keyClicks(dialog.GetPasswordEdit(), QStringLiteral("pw"));
    dialog.reject();
    EXPECT_TRUE(m_client.calls.empty());
    EXPECT_TRUE(dialog.GetPasswordEdit()->text().isEmpty());
    // The name and password had been typed, but rejecting the dialog clears the field and hands
    // out neither of them.
    const auto result = dialog.TakeLogin();
    EXPECT_TRUE(result.user.empty());
    EXPECT_TRUE(result.password.empty());
}

} // namespace
