/*
 * Shows a balloon whose stem points at a screen position. Open does all the measuring and placing
 * and stores the text, icon, box and stem tip; paintEvent merely draws from these, so Open has to
 * run before anything appears. The window is larger than the box by the stem's height, and the box
 * lies below or above that strip depending on m_stemUp.
 */
#include "platform/ui/internal/CBalloonWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace QEL::UI {

namespace {

constexpr int kMaxTextWidth = 320;
constexpr int kMargin = 8;
constexpr int kIconSize = 16;
constexpr int kIconGap = 6;
constexpr int kStemHeight = 12;
constexpr int kStemWidth = 14;
constexpr int kStemOffset = 18; // from the box's left edge to the stem's tip
constexpr int kRadius = 6;
const QColor kBackground(255, 255, 225);
const QColor kBorder(118, 118, 118);
const QColor kText(0, 0, 0);

QIcon IconOf(BalloonIcon icon) {
    QStyle* style = QApplication::style();
    switch (icon) {
        case BalloonIcon::Information:
            return style->standardIcon(QStyle::SP_MessageBoxInformation);
        case BalloonIcon::Warning:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case BalloonIcon::Error:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        // The null icon returned for None makes Open reserve no icon space.
        case BalloonIcon::None:
            break;
    }
    return {};
}

} // namespace

CBalloonWindow::CBalloonWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("balloonTip"));
    // The area around the stem and the rounded corners has to stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void CBalloonWindow::Open(const std::string& html, BalloonIcon icon, const QPoint& screenPoint) {
    QFont textFont = font();
    m_text = std::make_unique<CBalloonHtml>(html, textFont, kText, kMaxTextWidth);
    m_icon = IconOf(icon);
    const int iconWidth = m_icon.isNull() ? 0 : kIconSize + kIconGap;
    const QSize text = m_text->GetSize();
    const QSize box(kMargin * 2 + iconWidth + text.width(),
                    kMargin * 2 + std::max(text.height(), m_icon.isNull() ? 0 : kIconSize));
    // A text of 100 x 20 with an icon gives a box of 16 + 22 + 100 = 138 by 36 and a window of 138
    // x 48. The lower bound of 32 keeps room for the stem beside a very short text.
    const QSize window(std::max(box.width(), kStemOffset + kStemWidth), box.height() + kStemHeight);

    QScreen* screen = QGuiApplication::screenAt(screenPoint);
    // For a point on no screen the area is the window's own size at that point, so the window
    // opens there, stem up.
    const QRect area = screen ? screen->availableGeometry() : QRect(screenPoint, window);
    // bottom() is the last row inside, hence the + 1. On a screen with rows 0 to 1079 and a height
    // of 48, y = 1032 still fits below and 1033 goes above. If neither side has room, below wins.
    m_stemUp = screenPoint.y() + window.height() <= area.bottom() + 1 ||
               screenPoint.y() - window.height() < area.top();
    int left = screenPoint.x() - kStemOffset;
    // Shifts the window to stay within the screen's width; if it is wider than the screen, its
    // left edge wins.
    left = std::max(area.left(), std::min(left, area.right() + 1 - window.width()));
    const int top = m_stemUp ? screenPoint.y() : screenPoint.y() - window.height();
    m_box = QRect(0, m_stemUp ? kStemHeight : 0, window.width(), box.height());
    // The tip follows the point after such a shift but stays clear of the corners. On a screen
    // 1920 wide, x = 1915 and width 138 give left = 1782 and 133, limited to 130.
    m_stemTip = QPoint(std::clamp(screenPoint.x() - left, kRadius + 1, window.width() - kRadius - 2),
                       m_stemUp ? 0 : window.height() - 1);
    setGeometry(left, top, window.width(), window.height());
    update();
}

void CBalloonWindow::paintEvent(QPaintEvent*) {
    if (!m_text)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel border on whole pixels, so it stays sharp and
    // within the window.
    const QRectF box = QRectF(m_box).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, kRadius, kRadius);
    // The stem leans from the box edge to the tip.
    const qreal baseY = m_stemUp ? box.top() + 1 : box.bottom() - 1;
    // Keeps the stem's foot on the straight part of the edge, between the rounded corners.
    const qreal baseLeft =
        std::clamp<qreal>(m_stemTip.x(), box.left() + kRadius, box.right() - kRadius - kStemWidth);
    QPainterPath stem;
    stem.moveTo(baseLeft, baseY);
    stem.lineTo(m_stemTip.x() + 0.5, m_stemTip.y() + 0.5);
    stem.lineTo(baseLeft + kStemWidth, baseY);
    stem.closeSubpath();
    // Joining the shapes removes the border line between box and stem; baseY lies one pixel inside
    // the box so that they overlap.
    path = path.united(stem);
    painter.fillPath(path, kBackground);
    painter.setPen(QPen(kBorder, 1));
    painter.drawPath(path);
    painter.setRenderHint(QPainter::Antialiasing, false);

    int x = m_box.left() + kMargin;
    const int y = m_box.top() + kMargin;
    if (!m_icon.isNull()) {
        m_icon.paint(&painter, QRect(x, y, kIconSize, kIconSize));
        x += kIconSize + kIconGap;
    }
    m_text->Draw(painter, QPoint(x, y));
}

} // namespace QEL::UI
