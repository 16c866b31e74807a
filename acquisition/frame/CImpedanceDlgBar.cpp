/*
 * Paints one row per measured electrode with its label and, when the layout has room, its value
 * and a coloured bar. The electrode mask comes from the model code at construction and decides
 * which rows exist. SetValues stores new readings and requests a repaint; painting takes all
 * geometry, texts and colours from CImpedanceLayout.
 */
#include "acquisition/frame/CImpedanceDlgBar.h"

#include "acquisition/frame/CImpedanceLayout.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/channels/CVY7Channel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace QEL::DAq::Frame {

namespace {

// Red sits in the lowest byte, then green, then blue, so 0x0000FF is pure red.
QColor Ref(unsigned colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

} // namespace

CImpedanceDlgBar::CImpedanceDlgBar(unsigned modelCode, QWidget* parent)
    : QWidget(parent), m_mask(CVY7Channel::GetImpedanceElectrodesFlag(modelCode)) {
    setObjectName(QStringLiteral("impedance"));
    // Must exist before UpdateUI runs at the end of the constructor, because that sets its text.
    m_save = new QPushButton(this);
    m_save->hide();
    setMinimumSize(40, 40);
    UpdateUI();
}

void CImpedanceDlgBar::SetValues(const unsigned char* values, int count) {
    if (values == nullptr)
        return;
    // A short array replaces only the first entries and leaves the others as they were; a negative
    // count copies nothing.
    const int n = std::clamp(count, 0, CImpedanceLayout::kElectrodes);
    std::copy(values, values + n, m_values.begin());
    update();
}

void CImpedanceDlgBar::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("daq_impedance_detection_title")));
    m_save->setText(QString::fromStdString(LANGPACK::Tr("daq_impedance_detection_save")));
    update();
}

void CImpedanceDlgBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only saveY is used from this layout, so both text widths are passed as 0.
    const auto layout = CImpedanceLayout::Place(width(), m_mask, 0, 0);
    m_save->move((width() - m_save->width()) / 2, layout.saveY);
    update();
}

void CImpedanceDlgBar::paintEvent(QPaintEvent*) {
    // The picture is built off screen and copied in one step, which avoids flicker.
    QPixmap picture(size());
    picture.fill(palette().color(QPalette::Window));
    {
        QPainter p(&picture);
        p.setFont(font());
        const QFontMetrics metrics(font());
        const auto measured = CImpedanceLayout::Measured(m_mask);
        int widest = 0;
        // Electrode indexes start at 0 while the label numbers start at 1. The widest label sets
        // the width of the whole label column.
        for (const int e : measured)
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(GetElectrodeLabel(e + 1))));
        // A fixed sample text sets the column width, so the bars do not shift as readings change.
        const int valueWidth = metrics.horizontalAdvance(QStringLiteral("000 KOhm"));
        const auto l = CImpedanceLayout::Place(width(), m_mask, widest, valueWidth);
        const int textHeight = metrics.height();
        int row = 0;
        for (const int e : measured) {
            // Rows count measured electrodes only, so electrodes outside the mask leave no gap.
            const int top = l.top + CImpedanceLayout::kRowHeight * row++;
            const QRect labelRect(l.left, top + (CImpedanceLayout::kRowHeight - textHeight) / 2, widest,
                                  textHeight);
            p.setPen(Qt::black);
            p.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromUtf8(GetElectrodeLabel(e + 1)));
        }
        // Labels are drawn even when the layout leaves out the value column and bars.
        if (l.values && !measured.empty()) {
            row = 0;
            for (const int e : measured) {
                const int top = l.top + CImpedanceLayout::kRowHeight * row++;
                const int value = m_values[static_cast<std::size_t>(e)];
                const QRect valueRect(l.right - valueWidth,
                                      top + (CImpedanceLayout::kRowHeight - textHeight) / 2, valueWidth,
                                      textHeight);
                p.setPen(Qt::black);
                p.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter,
                           QString::fromStdString(CImpedanceLayout::ValueText(value)));
                const QRect bar(l.barLeft, top + 5, l.barRight - l.barLeft, 16);
                p.setPen(QColor(0xC0, 0xC0, 0xC0));
                p.setBrush(Qt::white);
                // The frame is one pixel taller at top and bottom, so the fill does not paint over
                // its horizontal lines.
                p.drawRect(bar.adjusted(0, -1, 0, 1));
                const int fill = CImpedanceLayout::FillWidth(bar.width(), value);
                if (fill > 0) {
                    const auto colors = CImpedanceLayout::ColorsOf(value);
                    // Bright at the centre line, dark at both edges.
                    QLinearGradient gradient(0, bar.top(), 0, bar.bottom());
                    gradient.setColorAt(0.0, Ref(colors.dark));
                    gradient.setColorAt(0.5, Ref(colors.bright));
                    gradient.setColorAt(1.0, Ref(colors.dark));
                    // Starts one pixel in to keep the left frame line visible. A fill of 10 paints
                    // 9 pixels, and a fill of 1 still paints one, so a small reading does not
                    // vanish.
                    p.fillRect(QRect(bar.left() + 1, bar.top(), fill - 1 > 0 ? fill - 1 : 1, bar.height()),
                               gradient);
                }
            }
        }
    }
    // The block above has ended the painter on the pixmap, which must happen before the pixmap is
    // drawn here.
    QPainter screen(this);
    screen.drawPixmap(0, 0, picture);
}

} // namespace QEL::DAq::Frame
