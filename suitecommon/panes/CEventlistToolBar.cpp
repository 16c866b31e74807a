/*
 * Builds a fixed toolbar of two actions and paints their pictures in code instead of loading them.
 * ImageStrip draws four pictures side by side, and Image cuts one out as an icon for the
 * constructor and for SetCheckAllImage. Each action carries its command number as data, while its
 * texts come from the language pack through UpdateTexts, which can be called again after a
 * language change. The pictures are pixmaps, so a QGuiApplication must exist first.
 */
#include "suitecommon/panes/CEventlistToolBar.h"

#include "platform/langpack/CQelLangPack.h"

#include <QAction>
#include <QPainter>
#include <QToolButton>

namespace {

// A list sheet with a tick (all shown) or an empty box (some hidden).
void DrawListSheet(QPainter& painter, int left, bool ticked) {
    painter.setPen(QColor(70, 70, 70));
    painter.setBrush(Qt::white);
    painter.drawRect(left + 1, 1, 13, 12);
    painter.setPen(QColor(120, 120, 120));
    // Three text lines at y 4, 7 and 10, right of the two boxes drawn next.
    for (int y = 4; y <= 10; y += 3)
        painter.drawLine(left + 7, y, left + 12, y);
    painter.setPen(QColor(40, 40, 40));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(left + 2, 3, 3, 3);
    painter.drawRect(left + 2, 8, 3, 3);
    // Each tick is a short stroke down and a long one up, drawn after the boxes so that it lies
    // over their edges.
    if (ticked) {
        painter.setPen(QPen(QColor(0, 140, 0), 1.5));
        painter.drawLine(QPointF(left + 2.5, 5), QPointF(left + 3.5, 6.5));
        painter.drawLine(QPointF(left + 3.5, 6.5), QPointF(left + 6, 2.5));
        painter.drawLine(QPointF(left + 2.5, 10), QPointF(left + 3.5, 11.5));
        painter.drawLine(QPointF(left + 3.5, 11.5), QPointF(left + 6, 7.5));
    }
}

// A text page with an arrow leaving it.
void DrawExport(QPainter& painter, int left) {
    painter.setPen(QColor(70, 70, 70));
    painter.setBrush(Qt::white);
    painter.drawRect(left + 1, 1, 9, 12);
    painter.setPen(QColor(120, 120, 120));
    for (int y = 4; y <= 10; y += 2)
        painter.drawLine(left + 3, y, left + 8, y);
    painter.setPen(QPen(QColor(20, 90, 200), 2));
    painter.drawLine(left + 8, 9, left + 14, 9);
    // Both strokes of the arrowhead end at left + 15, the last pixel column of a 16-pixel picture;
    // going further would paint into the next one.
    painter.drawLine(left + 12, 6, left + 15, 9);
    painter.drawLine(left + 12, 12, left + 15, 9);
}

} // namespace

CEventlistToolBar::CEventlistToolBar(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(kImageWidth, kImageHeight));
    setStyleSheet(QStringLiteral("QToolBar { border: 0px; }"));
    m_checkAll = addAction(Image(0), QString());
    m_checkAll->setData(ID_CHECK_ALL);
    m_output = addAction(Image(1), QString());
    m_output->setData(ID_OUTPUT_EVENTS);
    // The style is set on this one button, so the check-all text stands beside its picture while
    // the other action keeps the toolbar's own style.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(m_checkAll)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Needs both actions, so it comes after they are added with empty texts.
    UpdateTexts();
}

void CEventlistToolBar::SetCheckAllImage(int image) {
    // The number is kept because an icon cannot tell which picture it came from; GetCheckAllImage
    // returns it.
    m_checkAllImage = image;
    m_checkAll->setIcon(Image(image));
}

void CEventlistToolBar::UpdateTexts() {
    const QString checkAll = QString::fromStdString(QEL::LANGPACK::Tr("PublicText_CheckAll"));
    m_checkAll->setText(checkAll);
    m_checkAll->setToolTip(checkAll);
    m_output->setText(QString::fromStdString(QEL::LANGPACK::Tr("ANALYSIS_OUTPUT_EVENTS_TO_TXT")));
    m_output->setToolTip(m_output->text());
}

QPixmap CEventlistToolBar::ImageStrip() {
    QPixmap strip(4 * kImageWidth, kImageHeight);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    DrawListSheet(painter, 0, true);
    DrawExport(painter, kImageWidth);
    // Picture 2 repeats picture 0 and keeps the some-hidden sheet at index 3.
    DrawListSheet(painter, 2 * kImageWidth, true);
    DrawListSheet(painter, 3 * kImageWidth, false);
    return strip;
}

QIcon CEventlistToolBar::Image(int index) {
    // Picture 3, for example, is cut from x = 48. The strip is painted anew on each call.
    return QIcon(ImageStrip().copy(index * kImageWidth, 0, kImageWidth, kImageHeight));
}
