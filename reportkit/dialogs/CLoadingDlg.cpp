/*
 * Paints a small fixed-size strip with a ring of dots and a line of text. A timer started in the
 * constructor advances m_frame and asks for a repaint; paintEvent derives each dot's shade from
 * that frame. The window places itself every time it is shown.
 */
#include "reportkit/dialogs/CLoadingDlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace QEL::VY7::Report {

namespace {
constexpr int kWidth = 340;
constexpr int kHeight = 44;
constexpr int kSpinner = 28;
constexpr int kFrameMs = 80;
} // namespace

CLoadingDlg::CLoadingDlg(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("reportLoading"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    m_animation.setInterval(kFrameMs);
    connect(&m_animation, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
    m_animation.start();
}

CLoadingDlg::~CLoadingDlg() = default;

void CLoadingDlg::SetText(const QString& text) {
    m_text = text;
    // repaint() draws at once, where update() would wait for the event loop, which a busy GUI
    // thread may not reach for a while.
    if (isVisible())
        repaint();
}

void CLoadingDlg::showEvent(QShowEvent* event) {
    // Over the window the user works in, else the middle of the screen.
    QRect area;
    if (const QWidget* active = QApplication::activeWindow())
        area = active->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    QWidget::showEvent(event);
}

void CLoadingDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xC8, 0xC8, 0xC8));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // Twelve dots on a circle, the lead one darkest.
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(8 + kSpinner / 2.0, height() / 2.0);
    for (int i = 0; i < kFrames; ++i) {
        const double angle = 2 * M_PI * i / kFrames;
        // Steps since the lead dot was at i; adding kFrames keeps the remainder from going
        // negative. With m_frame 2, dot 2 has age 0 and shade 60, while dot 3 has (2 - 3 + 12) %
        // 12 = 11 and shade 225, the palest.
        const int age = (m_frame - i + kFrames) % kFrames;
        const int shade = 60 + age * 15;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(shade, shade + 20 > 255 ? 255 : shade + 20, 255));
        const QPointF dot = centre + QPointF(std::cos(angle), std::sin(angle)) * (kSpinner / 2.0 - 3);
        painter.drawEllipse(dot, 2.6, 2.6);
    }

    painter.setPen(Qt::black);
    // The text starts right of the spinner, at 16 + 28 = 44, and keeps 8 pixels free at the right
    // edge: 340 - 44 - 8 = 288 wide.
    const int left = 16 + kSpinner;
    painter.drawText(QRect(left, 0, width() - left - 8, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace QEL::VY7::Report
