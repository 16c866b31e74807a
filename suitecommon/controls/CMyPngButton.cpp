/*
 * Shows one of four slices of a single picture as the button's face. SetButtonImage stores the
 * picture and sizes the widget, the enter, leave and press handlers change the hover and down
 * state, and paintEvent turns that state into the slice to draw. The disabled flag is the class's
 * own and leaves Qt's enabled state alone, so events still arrive and the press, release, move and
 * key handlers must check it before they call QAbstractButton.
 */
#include "suitecommon/controls/CMyPngButton.h"

#include "suitecommon/controls/CGdiPlusHelper.h"

#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace QEL::VY7::Common {

CMyPngButton::State CMyPngButton::StateOf(bool disabled, bool pressed, bool hover) {
    if (disabled)
        return kDisabled;
    if (pressed)
        return kPressed;
    return hover ? kHover : kNormal;
}

QRect CMyPngButton::StateSource(State state, const QSize& imageSize) {
    // The division drops a remainder: a picture 402 pixels wide gives slices of 100, pressed
    // starts at x = 200, and the last two pixel columns are never drawn.
    const int width = imageSize.width() / 4;
    return QRect(static_cast<int>(state) * width, 0, width, imageSize.height());
}

CMyPngButton::CMyPngButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

int CMyPngButton::SetButtonImage(unsigned id, const char* module) {
    QImage* loaded = nullptr;
    if (!CGdiPlusHelper::LoadImageFromResource(loaded, id, "PNG", module))
        return 0;
    // The loaded image belongs to this method; m_image keeps its own QImage, which shares the
    // pixels, so freeing this one is harmless.
    const std::unique_ptr<QImage> image(loaded);
    return SetButtonImage(*image);
}

int CMyPngButton::SetButtonImage(const QImage& image) {
    if (image.isNull())
        return 0;
    m_image = image;
    m_stateWidth = image.width() / 4;
    setGeometry(QRect(geometry().topLeft(), QSize(m_stateWidth, image.height())));
    // A surrounding layout goes by sizeHint, which has just changed, so it must be told as well.
    updateGeometry();
    update();
    return 1;
}

QSize CMyPngButton::sizeHint() const {
    return m_image.isNull() ? QSize() : QSize(m_stateWidth, m_image.height());
}

void CMyPngButton::SetDisabled(bool disabled) {
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    // The release that follows a press is swallowed while disabled, so without this a button
    // disabled in mid-press would stay down.
    if (disabled)
        setDown(false);
    update();
}

void CMyPngButton::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect source = StateSource(GetState(), m_image.size());
    painter.drawImage(QRect(QPoint(0, 0), source.size()), m_image, source);
}

void CMyPngButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CMyPngButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CMyPngButton::mousePressEvent(QMouseEvent* event) {
    if (m_disabled) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void CMyPngButton::mouseReleaseEvent(QMouseEvent* event) {
    if (m_disabled) {
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void CMyPngButton::mouseMoveEvent(QMouseEvent* event) {
    if (m_disabled) {
        event->accept();
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CMyPngButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Going through mousePressEvent applies its disabled check here too.
    mousePressEvent(event);
}

void CMyPngButton::keyPressEvent(QKeyEvent* event) {
    if (m_disabled)
        return; // the space bar must not click it either
    QAbstractButton::keyPressEvent(event);
}

} // namespace QEL::VY7::Common
