/*
 * Draws a status-bar pane with the battery kind as text on the left and a filled gauge beside it.
 * The setters pass their values to m_gauge, which supplies the text key, fill width, colours and
 * remaining time; this class measures the text and paints. Size hint, GetGaugeRect and paintEvent
 * all measure the same kind text with the widget's font, and they must keep doing so for the
 * reported rectangle to match the painted one.
 */
#include "suitecommon/controls/CRibbonStatusBarBattery.h"

#include "suitecommon/dialogs/internal/CommonText.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

namespace QEL::VY7::Control {

namespace {

constexpr int kPaneHeight = 22;

} // namespace

CRibbonStatusBarBattery::CRibbonStatusBarBattery(QWidget* parent)
    : CRibbonStatusBarBattery(kPaneID, parent) {}

CRibbonStatusBarBattery::CRibbonStatusBarBattery(Win32::UINT id, QWidget* parent)
    : QWidget(parent), m_id(id) {
    setObjectName(QStringLiteral("batteryPane"));
    // The width is fixed to that of sizeHint, so a change of the kind text needs updateGeometry to
    // take effect.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void CRibbonStatusBarBattery::SetBatteryType(int kind, bool redraw) {
    m_gauge.SetKind(kind);
    // Runs even when redraw is false, because another kind can have a longer or shorter text.
    updateGeometry();
    if (redraw)
        update();
}

void CRibbonStatusBarBattery::SetBatteryTime(double maxHours, double remainingHours, bool redraw) {
    // SetTimes stands first so that the new times are stored even when no redraw is wanted.
    if (m_gauge.SetTimes(maxHours, remainingHours) && redraw)
        update();
}

QString CRibbonStatusBarBattery::KindText() const {
    return Common::QTr(m_gauge.GetKindTextKey());
}

QRect CRibbonStatusBarBattery::GetGaugeRect() const {
    return CBatteryGauge::GaugeRect(rect(), QFontMetrics(font()).horizontalAdvance(KindText()));
}

QSize CRibbonStatusBarBattery::sizeHint() const {
    const QFontMetrics metrics(font());
    // The height has a floor: a font 14 pixels high gives max(22, 20) = 22, one of 20 pixels gives
    // 26.
    return QSize(metrics.horizontalAdvance(KindText()) + CBatteryGauge::kExtraWidth,
                 std::max(kPaneHeight, metrics.height() + 6));
}

void CRibbonStatusBarBattery::UpdateUI() {
    updateGeometry();
    update();
}

void CRibbonStatusBarBattery::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QString kind = KindText();
    const int textWidth = QFontMetrics(font()).horizontalAdvance(kind);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     kind);

    // The order of painting matters from here on: the fill goes down first, so that the time text
    // and the outline stay visible on top of it.
    const QRect gauge = CBatteryGauge::GaugeRect(rect(), textWidth);
    const int fill = m_gauge.GetFillWidth();
    if (fill > 0) {
        // Light at the edges, dark in the middle: a rounded look.
        QLinearGradient gradient(0, gauge.top(), 0, gauge.top() + gauge.height());
        gradient.setColorAt(0.0, m_gauge.GetLightColor());
        gradient.setColorAt(0.5, m_gauge.GetDarkColor());
        gradient.setColorAt(1.0, m_gauge.GetLightColor());
        painter.fillRect(QRect(gauge.left(), gauge.top(), fill, gauge.height()), gradient);
    }
    painter.setPen(Qt::black);
    painter.drawText(gauge.translated(0, 1), Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdString(m_gauge.GetRemainingText()));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's size, so a gauge 40 wide is
    // drawn with 39 to stay inside its own area.
    painter.drawRect(gauge.adjusted(0, 0, -1, -1));
    const QRect terminal(gauge.left() + gauge.width(), gauge.top() + CBatteryGauge::kTerminalInset,
                         CBatteryGauge::kTerminalWidth, gauge.height() - 2 * CBatteryGauge::kTerminalInset);
    painter.setBrush(Qt::white);
    painter.drawRect(terminal.adjusted(0, 0, -1, -1));
}

} // namespace QEL::VY7::Control
