#pragma once
// The floating titration panel: a frameless, non-activating tool window with
// a translucent background, one pressure (single-level modes) or two
// (bi-level modes) with raise and lower buttons. A click shows the new value
// at once; one second after the last click it is written, saved and sent.
// Drawn from the library's four pictures, the digits in the panel's font.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "titration/CTitrationPanelLogic.h"
#include "titration/titration_export.h"

#include <QWidget>

#include <map>

class QAction;
class QTimer;

namespace QEL::Titration {

class CQelVtlt;

class TITRATION_EXPORT CTitrationDlg : public QWidget, public QEL::Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr unsigned kExitCommand = 152;

    explicit CTitrationDlg(CQelVtlt* vtlt, QWidget* parent = nullptr);
    ~CTitrationDlg() override;

    // Re-reads size and values from the model (after a mode change).
    void Refresh();
    // (Re)starts a button's timer with 1000 ms.
    void OnPressChange(unsigned id);
    // Language refresh: the tool tip and the exit item.
    void UpdateUI() override;

    const CTitrationPanelLogic& Logic() const { return m_logic; }
    bool IsTimerRunning(unsigned id) const;
    int TimerInterval(unsigned id) const;
    // Fires a running timer now (tests drive the timers).
    bool FireTimer(unsigned id);
    QAction* ExitAction() const { return m_exit; }
    bool IsHovered() const { return m_hover; }
    // The family the digits are drawn in (the shipped font once it loaded).
    static QString DigitFamily();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QTimer* Timer(unsigned id);

    CTitrationPanelLogic m_logic;
    std::map<unsigned, QTimer*> m_timers;
    QAction* m_exit = nullptr;
    bool m_hover = false;
};

} // namespace QEL::Titration
