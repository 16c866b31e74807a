#pragma once
// The Launcher's panel: a frameless picture shaped by its non-white pixels,
// dragged from any point, with three program buttons and a quit button, a
// tray icon whose menu opens and closes the programs, and the language
// messages of the other programs.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "launcher/CExitFlag.h"
#include "launcher/CModuleControl.h"
#include "launcher/launcherpanel_export.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>

class QMenu;
class QSystemTrayIcon;

namespace QEL::LANGPACK {
class CQelLangPack;
class CLangPackHelper;
} // namespace QEL::LANGPACK

namespace QEL::VY7::Common {
class CMyPngButton;
}

namespace QEL::VY7::Launcher {

class CExitSettingDlg;

class LAUNCHERPANEL_EXPORT CLauncherDlg : public QWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr const char* kTrayTip = "QEL Kestrov S1";
    static constexpr const char* kProductName = "Kestrov S1";

    CLauncherDlg(CModuleControl& control, CIExitFlagStore& store, QWidget* parent = nullptr);
    ~CLauncherDlg() override;

    // The language list and object a language message switches (none: the
    // message changes nothing).
    void SetLanguages(QEL::LANGPACK::CQelLangPack* lang, QEL::LANGPACK::CLangPackHelper* languages);

    // Commands 2185-2193, from the buttons and the tray menu.
    void OnCommand(unsigned command);
    // An inter-program message: code 2 switches the language; every other
    // code (the exit request included) is ignored. True when it was taken.
    bool OnCopyData(unsigned code, const std::string& payload);
    // Asked instead of showing the exit-setting dialog (tests): the flag
    // after OK, nothing after Cancel.
    void SetExitQuestion(std::function<std::optional<int>()> ask) { m_ask = std::move(ask); }

    void UpdateUI() override;

    QEL::VY7::Common::CMyPngButton* Button(unsigned command) const;
    const QString& Footer() const { return m_footer; }
    QMenu* TrayMenu() const { return m_trayMenu; }
    CExitSettingDlg* ExitSettingDialog() const { return m_exitDlg; }
    // The picture the panel is drawn from, with its names and footer.
    QImage Compose() const;

Q_SIGNALS:
    // The panel was closed: the Launcher ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void RunCommand(unsigned command);
    void BuildTrayMenu();
    void HideToTray();
    void ToggleFromTray();
    std::optional<int> AskExit();
    void ReportError(const std::string& text);

    CModuleControl& m_control;
    CIExitFlagStore& m_store;
    QImage m_background;
    std::array<QEL::VY7::Common::CMyPngButton*, 4> m_buttons{};
    QString m_footer;
    CExitSettingDlg* m_exitDlg = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QEL::LANGPACK::CQelLangPack* m_lang = nullptr;
    QEL::LANGPACK::CLangPackHelper* m_languages = nullptr;
    std::function<std::optional<int>()> m_ask;
    // A command is running (closing waits and keeps the loop turning): a
    // second click must not start another one inside it.
    bool m_busy = false;
};

} // namespace QEL::VY7::Launcher
