/*
 * Lets QToolButton paint itself and then draws the badge over the result. The position is worked
 * out on each paint from the current image rectangle and the measured text, so a new size, icon
 * size or button style needs no stored geometry updated. ComputeBadge is pure arithmetic without
 * widget state and can be checked on its own.
 */
#include "platform/ui/CRibbonTipButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace QEL::VY7::Control {

namespace {

constexpr int kBadgeFontPixels = 12;
constexpr int kIconPadding = 2; // the style's space around a tool button's image

} // namespace

CRibbonTipButton::Badge CRibbonTipButton::ComputeBadge(const QRect& image, const QSize& textSize,
                                                       int characters) {
    Badge badge;
    // QRect::right() would give the last pixel inside the image, one less than this edge.
    const int right = image.left() + image.width(); // the edge just past the image
    const int top = image.top();
    if (characters == 1) {
        badge.circle = true;
        // For an image at (10, 4) of 32 x 32, right is 42 and the centre is (36, 9). The circle's
        // square then starts at (29, 2) and is 14 wide, reaching past the image's right and top
        // edges.
        const QPoint centre(right - 6, top + 5);
        badge.shape = QRect(centre.x() - kCircleRadius, centre.y() - kCircleRadius, 2 * kCircleRadius,
                            2 * kCircleRadius);
        badge.text = QRect(QPoint(right - 8, top - 1), textSize);
        return badge;
    }
    const int w = textSize.width();
    const int h = textSize.height();
    // With right = 42 and a text 20 wide, x is 25. The shape runs from 23 with width 24, so its
    // middle is 35, which is right - 7, whatever the text's length.
    const int x = right - 7 - w / 2;
    badge.shape = QRect(x - 2, top - 1, w + 4, h);
    badge.text = QRect(x, top - 1, w, h);
    return badge;
}

CRibbonTipButton::CRibbonTipButton(QWidget* parent) : QToolButton(parent) {
    // The font is copied once here; a later change of the button's font doesn't reach the badge.
    m_badgeFont = font();
    m_badgeFont.setPixelSize(kBadgeFontPixels);
    m_badgeFont.setWeight(QFont::Normal);
}

void CRibbonTipButton::SetTipText(const std::string& text) {
    if (text == m_tipText)
        return;
    m_tipText = text;
    update();
}

// Rebuilds the image's place from the frame width, the icon size and the button style. The result
// follows iconSize(), whether or not an icon is set.
QRect CRibbonTipButton::GetImageRect() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    const QRect area = rect().adjusted(frame, frame, -frame, -frame);
    const QSize image = iconSize();
    switch (toolButtonStyle()) {
        case Qt::ToolButtonTextUnderIcon:
            return QRect(area.left() + (area.width() - image.width()) / 2, area.top() + kIconPadding,
                         image.width(), image.height());
        case Qt::ToolButtonTextBesideIcon:
            return QRect(area.left() + kIconPadding, area.top() + (area.height() - image.height()) / 2,
                         image.width(), image.height());
        default:
            return QRect(area.left() + (area.width() - image.width()) / 2,
                         area.top() + (area.height() - image.height()) / 2, image.width(), image.height());
    }
}

void CRibbonTipButton::paintEvent(QPaintEvent* event) {
    QToolButton::paintEvent(event);
    if (m_tipText.empty())
        return;
    const QString text = QString::fromStdString(m_tipText);
    const QFontMetrics metrics(m_badgeFont);
    // size() counts UTF-16 units, so one character outside the basic plane counts as two and gets
    // the rectangle.
    const Badge badge =
        ComputeBadge(GetImageRect(), metrics.size(Qt::TextSingleLine, text), static_cast<int>(text.size()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a pen the shape has no outline and keeps its computed size; the white pen is set
    // later for the text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    if (badge.circle)
        painter.drawEllipse(badge.shape);
    else
        painter.drawRoundedRect(badge.shape, kCornerRadius, kCornerRadius);
    painter.setFont(m_badgeFont);
    painter.setPen(Qt::white);
    painter.drawText(badge.text, Qt::AlignCenter, text);
}

} // namespace QEL::VY7::Control
