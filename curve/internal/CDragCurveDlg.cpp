/*
 * A floating window that paints a prepared picture and moves with the cursor. Init makes the
 * key-coloured pixels transparent and stores the grab offset, which FollowCursor subtracts from
 * the cursor position to get the window's corner.
 */
#include "curve/internal/CDragCurveDlg.h"

#include <QPainter>

namespace QEL::VY7::Curve {

CDragCurveDlg::CDragCurveDlg(CKXContainer* container)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      m_container(container) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(200.0 / 255.0);
}

void CDragCurveDlg::Init(const QImage& picture, QPoint grabOffset, QRgb colourKey) {
    m_picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Both sides of the comparison are forced opaque, so a pixel matches by its red, green and
    // blue whatever its alpha.
    const QRgb key = colourKey | 0xFF000000u;
    for (int y = 0; y < m_picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
        for (int x = 0; x < m_picture.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    m_grab = grabOffset;
}

void CDragCurveDlg::FollowCursor(QPoint screenPoint) {
    move(screenPoint - m_grab);
}

void CDragCurveDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode copies the picture's alpha into the window as well, instead of blending with
    // what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_picture);
}

} // namespace QEL::VY7::Curve
