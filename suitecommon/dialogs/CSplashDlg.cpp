/*
 * Loads the splash picture, sizes the window to it and paints the status text over it. SetBkImage
 * alone changes m_showFlag, and setVisible reads it. Both setters use repaint(), which paints
 * before it returns and so needs no turn of the event loop.
 */
#include "suitecommon/dialogs/CSplashDlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace QEL::VY7::Common {

namespace {
constexpr int kFontPixels = 13;
}

QPoint CSplashDlg::ComputePosition(const QSize& workArea, const QSize& picture) {
    // A 600x400 picture in a 1920x1040 work area lands at (660, 320); a picture larger than the
    // area gets negative coordinates and overhangs.
    return QPoint((workArea.width() - picture.width()) / 2, (workArea.height() - picture.height()) / 2);
}

CSplashDlg::CSplashDlg(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("splashWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    m_font = font();
    m_font.setPixelSize(kFontPixels);
}

void CSplashDlg::setVisible(bool visible) {
    if (visible && !m_showFlag)
        return;
    QWidget::setVisible(visible);
}

int CSplashDlg::SetBkImage(const QString& path) {
    m_image = QImage(path);
    if (m_image.isNull()) {
        m_showFlag = false;
        // hide() arrives in setVisible(false), which the flag does not hold back.
        hide();
        return 0;
    }
    // Must be set before show(), which ends in setVisible(true) and would return early there.
    m_showFlag = true;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize workArea = screen ? screen->availableGeometry().size() : m_image.size();
    setGeometry(QRect(ComputePosition(workArea, m_image.size()), m_image.size()));
    show();
    repaint();
    return 1;
}

void CSplashDlg::SetText(const QString& text) {
    m_text = text;
    if (m_showFlag)
        repaint();
}

void CSplashDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawImage(QPoint(0, 0), m_image);
    painter.setFont(m_font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(kTextLeft, height() - kTextFromBottom, width() - kTextLeft, kTextFromBottom),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
}

} // namespace QEL::VY7::Common
