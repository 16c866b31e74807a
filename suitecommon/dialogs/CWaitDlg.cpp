/*
 * Shows an animation with a line of text beside it, and takes new text by two routes that both end
 * in SetTextOnGuiThread: UpdateText and the handler installed by AttachHandle. The window's fixed
 * size comes from the animation's first frame, so the constructor loads that frame before it lays
 * anything out. Each show places the window anew.
 */
#include "suitecommon/dialogs/CWaitDlg.h"

#include "platform/ui/CWidgetHandle.h"
#include "suitecommon/controls/SuiteCommonResources.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace QEL::VY7::Common {

namespace {
constexpr int kFontPixels = 13;
}

CWaitDlg::CWaitDlg(int modal, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("waitWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_font = font();
    m_font.setPixelSize(kFontPixels);

    m_movie = new QMovie(QStringLiteral(":/SuiteCommon/GIF/%1").arg(kIdrWaitAnimation), QByteArray(), this);
    // Decodes the first frame now, since currentImage() has no size to offer before a frame is
    // loaded.
    m_movie->jumpToFrame(0);
    m_animationSize = m_movie->currentImage().size();
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("waitAnimation"));
    m_picture->setMovie(m_movie);
    m_picture->setGeometry(QRect(QPoint(0, 0), m_animationSize));
    setFixedSize(m_animationSize.width() + kTextWidth, m_animationSize.height());
    m_movie->start();
    if (!modal)
        show();
}

CWaitDlg::~CWaitDlg() = default;

int CWaitDlg::GetFrameCount() const {
    return m_movie->frameCount();
}

void CWaitDlg::showEvent(QShowEvent* event) {
    // Centred over the owner, else over the screen.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner)
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // An owner frame of 1920x1080 at (0, 0) has its centre at (959, 539), so a 600x100 window
    // moves to (659, 489). With neither owner nor screen the area stays invalid and the position
    // is left alone.
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

void CWaitDlg::SetTextOnGuiThread(const QString& text) {
    m_text = text;
    update();
}

void CWaitDlg::UpdateText(const std::string& text) {
    const QString copy = QString::fromStdString(text);
    // The direct call is needed on the window's own thread, where a blocking queued call would
    // wait for itself.
    if (QThread::currentThread() == thread())
        SetTextOnGuiThread(copy);
    else
        QMetaObject::invokeMethod(
            this, [this, copy] { SetTextOnGuiThread(copy); }, Qt::BlockingQueuedConnection);
}

Win32::HWND CWaitDlg::AttachHandle(UI::CQtMessageLoop& loop) {
    return UI::CWidgetHandle::Attach(
        this, loop,
        [this](Win32::HWND, Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam) -> Win32::LRESULT {
            if (message != WM_WAIT_UPDATE_TEXT)
                return 0;
            const auto* text = reinterpret_cast<const char*>(lParam);
            // fromUtf8 makes its own copy, so the sender's buffer is not needed after the call; a
            // null lParam clears the text.
            SetTextOnGuiThread(text ? QString::fromUtf8(text) : QString());
            return 1;
        });
}

void CWaitDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(QColor(0, 0, 0));
    const int textHeight = painter.fontMetrics().height();
    painter.drawText(QRect(GetTextLeft(), (height() - textHeight) / 2, width() - GetTextLeft(), textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

} // namespace QEL::VY7::Common
