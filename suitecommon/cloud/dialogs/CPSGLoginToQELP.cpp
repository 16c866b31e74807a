/*
 * Collects a user name and password, passes them to the cloud client and keeps them in m_result
 * until the owner fetches them. InitLoginList fills the user box from the database, and the box's
 * indices are used directly as indices into m_users. The login button starts the client, drops a
 * stored password that is no longer wanted, stores the result and accepts. Closing runs through
 * done(), which empties the password field and the user list and keeps m_result only for an
 * accepted dialog, so TakeLogin has to come after that.
 */
#include "suitecommon/cloud/dialogs/CPSGLoginToQELP.h"

#include "studystore/CCloudPatientFileDao.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <atomic>

namespace QEL::Cloud {

using QEL::VY7::Common::QTr;
using QEL::VY7::DAL::_ColodLoginUser;
using QEL::VY7::DAL::CCloudPatientFileDao;

namespace {

// clear() alone only sets the length and leaves the characters in the buffer, so they are
// overwritten first; the fence keeps the compiler from moving the two steps past each other.
void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    std::atomic_signal_fence(std::memory_order_seq_cst);
    text.clear();
}

// A QString's UTF-16 units overwritten before it goes.
void Wipe(QString& text) {
    text.fill(QChar(u'\0'));
    text.clear();
}

std::wstring Wide(const QString& text) {
    std::wstring out;
    for (const char32_t c : text.toUcs4())
        out += static_cast<wchar_t>(c);
    return out;
}

} // namespace

CPSGLoginToQELP::CPSGLoginToQELP(CICloudLogin* client, std::filesystem::path sysDB, QWidget* parent)
    : QDialog(parent), m_client(client), m_sysDB(std::move(sysDB)) {
    m_picture = new QLabel(this);
    m_picture->setFixedSize(96, 96);
    m_user = new QComboBox(this);
    m_user->setEditable(true);
    // Typed names are not added as items. An extra item would break the match between the box's
    // indices and m_users.
    m_user->setInsertPolicy(QComboBox::NoInsert);
    m_user->lineEdit()->setMaxLength(kMaxUserName);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(this);
    m_login = new QPushButton(this);
    m_login->setDefault(true);
    // activated fires only when the user picks an entry, so the setCurrentIndex calls in
    // InitLoginList do not run the handler.
    connect(m_user, qOverload<int>(&QComboBox::activated), this, &CPSGLoginToQELP::OnSelendUsername);
    connect(m_login, &QPushButton::clicked, this, &CPSGLoginToQELP::OnBnClickedLoginBtn);

    // Each field is named beside it; a click on the name goes to the field.
    m_userLabel = new QLabel(this);
    m_userLabel->setBuddy(m_user);
    m_passwordLabel = new QLabel(this);
    m_passwordLabel->setBuddy(m_password);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_picture, 0, 0, 4, 1);
    layout->addWidget(m_userLabel, 0, 1);
    layout->addWidget(m_user, 0, 2);
    layout->addWidget(m_passwordLabel, 1, 1);
    layout->addWidget(m_password, 1, 2);
    layout->addWidget(m_remember, 2, 2);
    layout->addWidget(m_login, 3, 2);
    // Both calls write into the widgets, so they come after all of them exist.
    InitLoginList();
    UpdateUI();
}

// Covers a dialog that is destroyed without being closed, or whose result was never fetched.
CPSGLoginToQELP::~CPSGLoginToQELP() {
    ForgetUsers();
    Wipe(m_result.password);
}

void CPSGLoginToQELP::UpdateUI() {
    setWindowTitle(QTr("cloud_platform_login_dlg_title"));
    m_userLabel->setText(QTr("cloud_platform_login_dlg_user"));
    m_passwordLabel->setText(QTr("cloud_platform_login_dlg_password"));
    m_remember->setText(QTr("cloud_platform_login_dlg_check_remember_password"));
    m_login->setText(QTr("cloud_platform_login_dlg_btn_ok"));
}

void CPSGLoginToQELP::InitLoginList() {
    ForgetUsers();
    m_user->clear();
    CCloudPatientFileDao rows;
    if (rows.Open(m_sysDB))
        rows.GetLoginUserList(m_users);
    for (std::size_t i = 0; i < m_users.size(); ++i) {
        const _ColodLoginUser& user = m_users[i];
        m_user->insertItem(static_cast<int>(i), QString::fromStdString(user.username));
        // Users without the flag are only listed; the password field and the check box are filled
        // from a flagged one.
        if (user.last_login == 0)
            continue;
        // Several flagged rows: the last one wins.
        m_user->setCurrentIndex(static_cast<int>(i));
        m_password->setText(user.state != 0 ? QString::fromStdString(user.password) : QString());
        m_remember->setChecked(user.state != 0);
    }
    // Qt makes the first item inserted into an empty box the current one. With no flagged user
    // that choice is undone, so that no name is suggested.
    if (std::none_of(m_users.begin(), m_users.end(), [](const auto& u) { return u.last_login != 0; }))
        m_user->setCurrentIndex(-1);
}

void CPSGLoginToQELP::OnSelendUsername(int index) {
    // The range check also matters after a close: done() empties m_users while the box keeps its
    // items, so a dialog shown again needs InitLoginList first.
    if (index < 0 || static_cast<std::size_t>(index) >= m_users.size())
        return;
    const _ColodLoginUser& user = m_users[static_cast<std::size_t>(index)];
    if (user.state != 0)
        m_password->setText(QString::fromStdString(user.password));
    m_remember->setChecked(user.state != 0);
}

// The order counts: the client gets the texts first, then m_users is searched, then m_result is
// set, and accept() comes last because it leads to done(), which empties m_users and the password
// field.
void CPSGLoginToQELP::OnBnClickedLoginBtn() {
    QString password = m_password->text();
    const QString user = m_user->currentText();
    const int remember = m_remember->isChecked() ? 1 : 0;
    {
        std::wstring widePassword = Wide(password);
        if (m_client != nullptr)
            m_client->Login(Wide(user).c_str(), widePassword.c_str());
        // The client's pointer is good only for the duration of Login, since the text behind it is
        // overwritten right after the call.
        std::fill(widePassword.begin(), widePassword.end(), L'\0');
    }
    if (remember == 0) {
        // The stored password of a user who no longer wants it remembered goes now.
        const std::string name = user.toStdString();
        const auto known = std::find_if(m_users.begin(), m_users.end(),
                                        [&](const _ColodLoginUser& u) { return u.username == name; });
        // A name that is not in the list, or one with state 0, has no remembered password to
        // remove, so the database is not opened for it.
        if (known != m_users.end() && known->state != 0) {
            CCloudPatientFileDao rows;
            if (rows.Open(m_sysDB))
                rows.LoginAnUser({name, std::string(), 0, 1});
        }
    }
    m_result = {user.toStdString(), password.toStdString(), remember};
    Wipe(password);
    accept();
}

// Hands the texts over once: a second call, or a call after a cancelled dialog, returns empty
// texts and remember 0.
CPSGLoginToQELP::LoginTexts CPSGLoginToQELP::TakeLogin() {
    LoginTexts out = m_result;
    Wipe(m_result.password);
    m_result = {};
    return out;
}

// accept(), reject() and closing the window all end here, which makes it the one place to drop the
// passwords.
void CPSGLoginToQELP::done(int result) {
    // No password stays in the window or the list once the dialog closes.
    QString typed = m_password->text();
    Wipe(typed);
    m_password->clear();
    ForgetUsers();
    if (result != QDialog::Accepted) {
        Wipe(m_result.password);
        m_result = {};
    }
    QDialog::done(result);
}

// The passwords are overwritten while the strings still exist; clear() then frees them.
void CPSGLoginToQELP::ForgetUsers() {
    for (auto& user : m_users)
        Wipe(user.password);
    m_users.clear();
}

} // namespace QEL::Cloud
