#include "titration/CTitrationDlg.h"

#include "platform/langpack/CQelLangPack.h"
#include "titration/CQelVtlt.h"

#include <QAction>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QWindow>

namespace QEL::Titration {

namespace {

QString Text(const char* key) {
    auto* lang = GetTitrationLangPack();
    return QString::fromStdString(lang != nullptr ? (*lang)[key] : std::string(key));
}

void DrawArrow(QPainter& p, int top, bool up) {
    QPainterPath path;
    const double mid = 99.0;
    if (up) {
        path.moveTo(mid, top + 2);
        path.lineTo(mid + 7, top + 13);
        path.lineTo(mid - 7, top + 13);
    } else {
        path.moveTo(mid - 7, top + 2);
        path.lineTo(mid + 7, top + 2);
        path.lineTo(mid, top + 13);
    }
    path.closeSubpath();
    p.fillPath(path, QColor(40, 90, 160));
}

} // namespace

CTitrationDlg::CTitrationDlg(CQelVtlt* vtlt, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_logic(
          vtlt, [this](unsigned id, int) { OnPressChange(id); },
          [this](unsigned id) {
              if (auto found = m_timers.find(id); found != m_timers.end())
                  found->second->stop();
          }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    m_exit = new QAction(this);
    m_exit->setData(kExitCommand);
    connect(m_exit, &QAction::triggered, this, [this] { hide(); });
    UpdateUI();
    Refresh();
}

CTitrationDlg::~CTitrationDlg() = default;

void CTitrationDlg::Refresh() {
    m_logic.Refresh();
    setFixedSize(m_logic.Width(), m_logic.Height());
    update();
}

QTimer* CTitrationDlg::Timer(unsigned id) {
    auto& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        timer->setSingleShot(false);
        connect(timer, &QTimer::timeout, this, [this, id] {
            m_logic.OnTimer(id);
            update();
        });
    }
    return timer;
}

void CTitrationDlg::OnPressChange(unsigned id) {
    Timer(id)->start(CTitrationPanelLogic::kDebounceMs);
}

bool CTitrationDlg::IsTimerRunning(unsigned id) const {
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

int CTitrationDlg::TimerInterval(unsigned id) const {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? 0 : found->second->interval();
}

bool CTitrationDlg::FireTimer(unsigned id) {
    if (!IsTimerRunning(id))
        return false;
    m_logic.OnTimer(id);
    update();
    return true;
}

void CTitrationDlg::UpdateUI() {
    setToolTip(Text("TITRATE_SUSPENSION_TOOLTIP"));
    m_exit->setText(Text("TITRATE_SUSPENSION_EXIT") + QStringLiteral("(&X)"));
}

void CTitrationDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int rows = m_logic.IsBiLevel() ? 2 : 1;
    for (int row = 0; row < rows; ++row) {
        const QRectF box(2, 2 + 88 * row, width() - 4, 86);
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, m_hover ? QColor(250, 252, 255, 245) : QColor(235, 240, 248, 230));
        fill.setColorAt(1, m_hover ? QColor(215, 228, 245, 245) : QColor(200, 212, 230, 230));
        p.setPen(QPen(QColor(90, 120, 170), 1.5));
        p.setBrush(fill);
        p.drawRoundedRect(box, 12, 12);
        DrawArrow(p, 26 + 90 * row, true);
        DrawArrow(p, 49 + 90 * row, false);
    }
    QFont font = p.font();
    font.setPointSizeF(18.0);
    p.setFont(font);
    QLinearGradient digits(20, 0, 100, 0);
    digits.setColorAt(0, QColor(255, 0, 0));
    digits.setColorAt(1, QColor(0, 0, 255));
    auto drawValue = [&](float value, int y) {
        QPainterPath path;
        path.addText(114, y + 22, font, QString::asprintf("%.1f", static_cast<double>(value)));
        p.setPen(Qt::NoPen);
        p.fillPath(path, digits);
    };
    drawValue(m_logic.Upper(), 28);
    if (m_logic.IsBiLevel())
        drawValue(m_logic.Lower(), 118);
}

void CTitrationDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        QMenu menu(this);
        menu.addAction(m_exit);
        menu.exec(mapToGlobal(QPoint(0, height())));
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (m_logic.Click(at.x(), at.y()))
        update();
    // Anywhere on the panel moves it, as a caption would.
    if (windowHandle() != nullptr && CTitrationPanelLogic::HitButton(at.x(), at.y()) == PanelButton::None)
        windowHandle()->startSystemMove();
}

void CTitrationDlg::enterEvent(QEnterEvent*) {
    m_hover = true;
    setCursor(Qt::PointingHandCursor);
    update();
}

void CTitrationDlg::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

} // namespace QEL::Titration
