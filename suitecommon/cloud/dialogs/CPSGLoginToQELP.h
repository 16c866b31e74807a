#pragma once
// The cloud login dialog: the users that logged in on this computer before
// (the last one preselected, a remembered password filled in), a password
// field and "remember". Login hands the texts to the cloud client and closes;
// the answer arrives later through the client's listener.
//
// Passwords: a stored one is shown only for a user whose password was
// remembered; the typed password goes to the client and to the owner once
// (TakeLogin) and no copy stays after the dialog closes; nothing is logged.
// Unticking "remember" and logging in removes the stored password.

#include "studystore/entity/_ColodLoginUser.h"
#include "suitecommon/cloud/CICloudLogin.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace QEL::Cloud {

class SUITECOMMON_EXPORT CPSGLoginToQELP : public QDialog {
    Q_OBJECT
public:
    // `sysDB`: the system database whose CloudUser rows list the users.
    CPSGLoginToQELP(CICloudLogin* client, std::filesystem::path sysDB, QWidget* parent = nullptr);
    ~CPSGLoginToQELP() override;

    static constexpr int kMaxUserName = 32;

    void UpdateUI();
    void InitLoginList();

    // What the owner reads once after the dialog closed with OK: the password
    // is handed over and wiped here.
    struct LoginTexts {
        std::string user;
        std::string password;
        int remember = 0;
    };
    LoginTexts TakeLogin();

    QComboBox* GetUserBox() const { return m_user; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    QLabel* GetUserLabel() const { return m_userLabel; }
    QLabel* GetPasswordLabel() const { return m_passwordLabel; }
    QCheckBox* GetRememberBox() const { return m_remember; }
    QPushButton* GetLoginButton() const { return m_login; }

protected:
    void done(int result) override;

private:
    void OnSelendUsername(int index);
    void OnBnClickedLoginBtn();
    void ForgetUsers();

    CICloudLogin* m_client;
    std::filesystem::path m_sysDB;
    QLabel* m_picture = nullptr;
    QLabel* m_userLabel = nullptr;
    QComboBox* m_user = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QPushButton* m_login = nullptr;
    std::vector<QEL::VY7::DAL::_ColodLoginUser> m_users;
    LoginTexts m_result;
};

} // namespace QEL::Cloud
