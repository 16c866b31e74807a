/*
 * Draws the panel and routes what the user does on it or in the tray menu. Buttons and menu
 * entries send a command number to OnCommand, which lets one run at a time and passes it to
 * RunCommand; that opens or closes programs through the module control, or hides or closes the
 * panel. Closing the panel raises Closed. A language message loads another text file and has the
 * texts set again. The tray icon may be missing, so its uses are guarded.
 */
#include "launcher/CLauncherDlg.h"

#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "launcher/CExitSettingDlg.h"
#include "launcher/LauncherText.h"
#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/controls/CMyPngButton.h"

#include <QBitmap>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QSystemTrayIcon>
#include <QWindow>

namespace QEL::VY7::Launcher {

using QEL::VY7::Common::CMyPngButton;

namespace {

constexpr int kPanelPicture = 141;
// Side of a module button in pixels; the tray icon's crop and the place of the names below the
// buttons depend on it too.
constexpr int kModuleButtonSize = 200;

// Sized in pixels, not points, so the text keeps its proportion to the fixed-size picture.
QFont PanelFont(int pixels) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

CLauncherDlg::CLauncherDlg(CModuleControl& control, CIExitFlagStore& store, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_control(control), m_store(store) {
    m_background.load(QStringLiteral(":/Launcher/PNG/%1").arg(kPanelPicture));
    if (m_background.isNull()) {
        QEL_LOG_ERROR("Launcher: the panel picture is missing");
        m_background = QImage(800, 460, QImage::Format_RGB32);
        m_background.fill(QColor(230, 236, 244));
    }
    setFixedSize(m_background.size());
    // White is see-through: the panel takes the shape of its picture.
    setMask(QBitmap::fromImage(m_background.convertToFormat(QImage::Format_RGB32)
                                   .createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor)));
    move(0, 0);

    // Buttons are stored in the order of Modules(), which Button and UpdateUI rely on. Slot 3
    // belongs to the quit button, so the table may hold at most three modules.
    int index = 0;
    for (const ModuleInfo& module : Modules()) {
        auto* button = new CMyPngButton(this);
        button->move(module.x, module.y);
        button->SetButtonImage(module.picture, "Launcher");
        // Looked up once, here: a program that appears later does not enable its button.
        button->SetDisabled(!m_control.Exists(module));
        const unsigned command = module.openCommand;
        connect(button, &CMyPngButton::clicked, this, [this, command] { OnCommand(command); });
        m_buttons[index++] = button;
    }
    auto* quit = new CMyPngButton(this);
    quit->move(kQuitX, kQuitY);
    quit->SetButtonImage(kQuitPicture, "Launcher");
    connect(quit, &CMyPngButton::clicked, this, [this] { OnCommand(kCmdQuitOrHide); });
    m_buttons[3] = quit;

    m_exitDlg = new CExitSettingDlg(m_store, this);
    m_trayMenu = new QMenu(this);
    // Without a system tray m_tray stays null, and HideToTray minimises instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        const QImage icon(QStringLiteral(":/Launcher/PNG/%1").arg(Modules()[0].picture));
        m_tray = new QSystemTrayIcon(
            QIcon(QPixmap::fromImage(icon.copy(0, 0, kModuleButtonSize, kModuleButtonSize))), this);
        m_tray->setContextMenu(m_trayMenu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                ToggleFromTray();
        });
        m_tray->show();
    }
    // Comes last because it sets texts on the buttons and fills the menu created above.
    UpdateUI();
}

CLauncherDlg::~CLauncherDlg() {
    if (m_tray != nullptr)
        m_tray->hide();
}

void CLauncherDlg::SetLanguages(QEL::LANGPACK::CQelLangPack* lang,
                                QEL::LANGPACK::CLangPackHelper* languages) {
    m_lang = lang;
    m_languages = languages;
}

// Knows the open commands and the quit command; a close command, like an unknown one, gives null.
CMyPngButton* CLauncherDlg::Button(unsigned command) const {
    for (std::size_t i = 0; i < Modules().size(); ++i) {
        if (Modules()[i].openCommand == command)
            return m_buttons[i];
    }
    return command == kCmdQuitOrHide ? m_buttons[3] : nullptr;
}

// Rebuilt from empty each time, since the entries keep the text they were created with.
void CLauncherDlg::BuildTrayMenu() {
    m_trayMenu->clear();
    m_trayMenu->addAction(LauncherText("launcher_tray_menu_setting"), this,
                          [this] { OnCommand(kCmdExitSetting); });
    QMenu* open = m_trayMenu->addMenu(LauncherText("launcher_tray_menu_open"));
    QMenu* close = m_trayMenu->addMenu(LauncherText("launcher_tray_menu_close"));
    for (const ModuleInfo& module : Modules()) {
        const unsigned openCommand = module.openCommand;
        const unsigned closeCommand = module.closeCommand;
        open->addAction(LauncherText(module.trayOpenKey), this,
                        [this, openCommand] { OnCommand(openCommand); });
        close->addAction(LauncherText(module.trayCloseKey), this,
                         [this, closeCommand] { OnCommand(closeCommand); });
    }
    m_trayMenu->addAction(LauncherText("launcher_tray_menu_exit_all"), this,
                          [this] { OnCommand(kCmdExitAll); });
}

void CLauncherDlg::UpdateUI() {
    for (std::size_t i = 0; i < Modules().size(); ++i)
        m_buttons[i]->setToolTip(LauncherText(Modules()[i].tipKey));
    m_buttons[3]->setToolTip(LauncherText("launcher_quit_or_hide_button_tip"));
    m_footer = QStringLiteral("%1  %2  %3")
                   .arg(QString::fromLatin1(kProductName), LauncherText("daq_version"),
                        LauncherText("launcher_rights_info"));
    BuildTrayMenu();
    if (m_tray != nullptr)
        m_tray->setToolTip(QString::fromLatin1(kTrayTip));
    // The module names are looked up while painting, so they change language only with a repaint.
    update();
}

// Paints on a converted copy, so the texts of an earlier call do not remain in m_background.
QImage CLauncherDlg::Compose() const {
    QImage picture = m_background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(32, 124, 144));
    p.setFont(PanelFont(20));
    // The names share one line, set by the first module's button: with its y at 100 the boxes
    // start at 100 + 200 + 10 = 310, whatever the other modules' y.
    const int nameTop = Modules()[0].y + kModuleButtonSize;
    for (const ModuleInfo& module : Modules()) {
        const QRect box(module.x, nameTop + 10, kModuleButtonSize, 50);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, LauncherText(module.nameKey));
    }
    p.setPen(QColor(180, 180, 180));
    p.setFont(PanelFont(12));
    p.drawText(QRect(0, picture.height() - 40, picture.width(), 40), Qt::AlignCenter, m_footer);
    return picture;
}

void CLauncherDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(rect(), Compose());
}

void CLauncherDlg::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    Q_EMIT Closed();
}

void CLauncherDlg::mousePressEvent(QMouseEvent* event) {
    // Any point of the panel moves it, as a caption would.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

void CLauncherDlg::HideToTray() {
    // Without a tray the panel must stay reachable: minimise instead.
    if (m_tray != nullptr && m_tray->isVisible())
        hide();
    else
        showMinimized();
}

void CLauncherDlg::ToggleFromTray() {
    // Qt counts a minimised window as visible, so both tests are needed to tell whether the panel
    // is really on screen.
    if (isVisible() && !isMinimized()) {
        hide();
    } else {
        showNormal();
        raise();
        activateWindow();
    }
}

// exec() runs its own event loop while m_busy is set, so panel and tray commands are dropped until
// the dialog closes.
std::optional<int> CLauncherDlg::AskExit() {
    if (m_ask)
        return m_ask();
    if (m_exitDlg->exec() != QDialog::Accepted)
        return std::nullopt;
    return m_exitDlg->GetFlag();
}

// A command that arrives while another runs is dropped, not queued.
void CLauncherDlg::OnCommand(unsigned command) {
    if (m_busy)
        return;
    m_busy = true;
    RunCommand(command);
    m_busy = false;
}

void CLauncherDlg::RunCommand(unsigned command) {
    // ModuleOfCommand decides whether the number belongs to a program; if it does and is not the
    // open command, it is taken as close.
    if (const ModuleInfo* module = ModuleOfCommand(command)) {
        if (command == module->openCommand)
            m_control.Open(*module);
        else
            m_control.Close(*module);
        return;
    }
    switch (command) {
        case kCmdExitAll:
            // The programs are closed before the panel, because close() leads to Closed, on which
            // the Launcher ends.
            m_control.CloseAll();
            if (m_exitDlg->isVisible())
                m_exitDlg->reject();
            close();
            break;
        case kCmdQuitOrHide:
            // A stored 0x10001 has "do not ask" set and choice 1, so the panel closes without a
            // dialog and the programs are left alone. A stored 1 asks first, and Cancel ends in
            // None.
            switch (DecideQuit(m_store, [this] { return AskExit(); })) {
                case QuitAction::None:
                    break;
                case QuitAction::HideToTray:
                    HideToTray();
                    break;
                case QuitAction::ClosePanel:
                    close();
                    break;
                case QuitAction::CloseAll:
                    // Calls RunCommand directly: m_busy is already set, so OnCommand would drop
                    // it.
                    RunCommand(kCmdExitAll);
                    break;
            }
            break;
        // The result is not needed, as the dialog's accept stores the flag itself.
        case kCmdExitSetting:
            if (!m_exitDlg->isVisible()) {
                if (m_ask)
                    m_ask();
                else
                    m_exitDlg->exec();
            }
            break;
        default:
            break;
    }
}

// The payload is a language name. False means that the message was not for this method, no
// language objects were set, the name is unknown or its file did not load; the texts are then not
// refreshed.
bool CLauncherDlg::OnCopyData(unsigned code, const std::string& payload) {
    if (code != 2 || m_lang == nullptr || m_languages == nullptr)
        return false;
    const auto* language = m_languages->GetLangByName(payload);
    if (language == nullptr || m_lang->LoadFile(language->m_filePath) != 1) {
        QEL_LOG_WARN("Launcher: language %s not taken", payload.c_str());
        return false;
    }
    // Painting is held back while the texts change, so the panel does not show a mix of two
    // languages; enabling it again schedules one repaint.
    setUpdatesEnabled(false);
    QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
    setUpdatesEnabled(true);
    return true;
}

} // namespace QEL::VY7::Launcher
