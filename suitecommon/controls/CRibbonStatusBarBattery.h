#pragma once
// The status-bar pane of the recording program that shows the battery kind
// and a battery-shaped gauge of the hours the recorder will still last:
// green above 6.0 hours, yellow below. The frame hosts it with
// CRibbonStatusBar::AddCustomPane (command id 32855) and sets the kind and
// both times at once; before that it shows 10.0 hours maximum, 0.0 left.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "suitecommon/controls/CBatteryGauge.h"
#include "suitecommon/suitecommon_export.h"

#include <QWidget>

namespace QEL::VY7::Control {

class SUITECOMMON_EXPORT CRibbonStatusBarBattery : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    static constexpr Win32::UINT kPaneID = 32855;

    explicit CRibbonStatusBarBattery(QWidget* parent = nullptr);
    explicit CRibbonStatusBarBattery(Win32::UINT id, QWidget* parent = nullptr);

    Win32::UINT GetID() const { return m_id; }
    // 0 alkaline, 1 NiMH, anything else an unknown kind.
    void SetBatteryType(int kind, bool redraw);
    // Repaints when `redraw` is set and a value changed.
    void SetBatteryTime(double maxHours, double remainingHours, bool redraw);
    const CBatteryGauge& GetGauge() const { return m_gauge; }
    // The gauge's rectangle in the pane as it is laid out now.
    QRect GetGaugeRect() const;

    QSize sizeHint() const override;
    void UpdateUI() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString KindText() const;

    Win32::UINT m_id = kPaneID;
    CBatteryGauge m_gauge;
};

} // namespace QEL::VY7::Control
