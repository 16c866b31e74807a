/*
 * Paints the floating panel and passes mouse and timer events to CTitrationPanelLogic, which holds
 * the values and takes the decisions. A click that changes a value makes the logic call back into
 * OnPressChange, which starts a timer; its timeout goes to the logic's OnTimer, which first stops
 * the timer through the second callback. Painting reads the values from the logic each time, so a
 * change needs nothing but update(). Refresh must follow a mode change, because the mode also sets
 * the window's size.
 */
#include "titration/CTitrationDlg.h"

#include "platform/langpack/CQelLangPack.h"
#include "titration/CQelVtlt.h"

#include <QAction>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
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

// The library's pictures, by their resource numbers.
const QImage& Picture(int id) {
    // Pictures are loaded on first use and kept until the program ends. One that failed to load is
    // still null and is tried again on the next call. References stay valid when the map grows.
    static std::map<int, QImage> pictures;
    auto& picture = pictures[id];
    if (picture.isNull())
        picture.load(QStringLiteral(":/Titration/PNG/%1").arg(id));
    return picture;
}

constexpr int kSingleBackground = 18003;
constexpr int kButtons = 18004;
constexpr int kDisplay = 18005;
constexpr int kBiLevelBackground = 18007;

} // namespace

// The callbacks use m_timers, which is constructed after m_logic. That works because the logic's
// constructor merely stores them.
CTitrationDlg::CTitrationDlg(CQelVtlt* vtlt, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_logic(
          vtlt, [this](unsigned id, int) { OnPressChange(id); },
          [this](unsigned id) {
              // A plain lookup, since Timer() would create a timer just to stop it.
              if (auto found = m_timers.find(id); found != m_timers.end())
                  found->second->stop();
          }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    m_exit = new QAction(this);
    m_exit->setData(kExitCommand);
    connect(m_exit, &QAction::triggered, this, [this] { hide(); });
    // UpdateUI sets the text of m_exit, so the action has to exist by now.
    UpdateUI();
    Refresh();
}

CTitrationDlg::~CTitrationDlg() = default;

void CTitrationDlg::Refresh() {
    m_logic.Refresh();
    // The logic must have read the mode first: the height is 180 for two pressures and 90 for one.
    setFixedSize(m_logic.Width(), m_logic.Height());
    update();
}

QTimer* CTitrationDlg::Timer(unsigned id) {
    // The first use of an id inserts a null pointer, which is then replaced by a timer owned by
    // this widget.
    auto& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        // The timer repeats until the logic's stop callback ends it; without that call the value
        // would be written again each second.
        timer->setSingleShot(false);
        connect(timer, &QTimer::timeout, this, [this, id] {
            m_logic.OnTimer(id);
            update();
        });
    }
    return timer;
}

void CTitrationDlg::OnPressChange(unsigned id) {
    // Starting a running timer begins its period anew. Clicks at 0, 400 and 700 ms therefore lead
    // to one timeout, at 1700 ms.
    Timer(id)->start(CTitrationPanelLogic::kDebounceMs);
}

bool CTitrationDlg::IsTimerRunning(unsigned id) const {
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

int CTitrationDlg::TimerInterval(unsigned id) const {
    const auto found = m_timers.find(id);
    // 0 means that no timer was ever made for this id; a stopped one still reports its last
    // interval.
    return found == m_timers.end() ? 0 : found->second->interval();
}

bool CTitrationDlg::FireTimer(unsigned id) {
    if (!IsTimerRunning(id))
        return false;
    // OnTimer also stops the timer, so the regular timeout does not follow and write a second
    // time.
    m_logic.OnTimer(id);
    update();
    return true;
}

void CTitrationDlg::UpdateUI() {
    setToolTip(Text("TITRATE_SUSPENSION_TOOLTIP"));
    // The added mnemonic keeps X as the access key in whatever language the text is.
    m_exit->setText(Text("TITRATE_SUSPENSION_EXIT") + QStringLiteral("(&X)"));
}

QString CTitrationDlg::DigitFamily() {
    // The font is registered once per program run. If loading fails, the empty family is kept as
    // well and Qt picks a font.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Titration/FONT/digits.ttf"));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

void CTitrationDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode overwrites the pixels along with their alpha. Filling with a transparent colour
    // under SourceOver would leave them as they were.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_logic.IsBiLevel()) {
        // The background picture holds two states one above the other: the hovered one from row 0
        // and the normal one from row 184.
        p.drawImage(QPoint(0, 0), Picture(kBiLevelBackground), QRect(0, m_hover ? 0 : 184, 180, 180));
        p.drawImage(QPoint(0, -2), Picture(kButtons));
        p.drawImage(QPoint(0, -2), Picture(kDisplay));
        p.drawImage(QPoint(0, 86), Picture(kButtons));
        p.drawImage(QPoint(0, 88), Picture(kDisplay));
    } else {
        p.drawImage(QPoint(0, 0), Picture(kSingleBackground), QRect(0, m_hover ? 0 : 91, 180, 90));
        p.drawImage(QPoint(0, -4), Picture(kButtons));
        p.drawImage(QPoint(0, -2), Picture(kDisplay));
    }
    // 18 points at 96 pixels per inch, whatever the screen: 24 pixels.
    QFont font(DigitFamily());
    font.setPixelSize(24);
    // addText places the baseline, so the ascent is added to make `top` the upper edge of the
    // text.
    const double ascent = QFontMetricsF(font).ascent();
    // The gradient repeats beyond its 80 pixels, so the digits right of it
    // still run from red to blue.
    QLinearGradient digits(20, 0, 100, 0);
    digits.setSpread(QGradient::RepeatSpread);
    digits.setColorAt(0, QColor(255, 0, 0));
    digits.setColorAt(1, QColor(0, 0, 255));
    auto drawValue = [&](float value, int top) {
        QPainterPath path;
        path.addText(114, top + ascent, font, QString::asprintf("%.1f", static_cast<double>(value)));
        p.fillPath(path, digits);
    };
    if (m_logic.IsBiLevel()) {
        drawValue(m_logic.Upper(), 30);
        drawValue(m_logic.Lower(), 118);
    } else {
        drawValue(m_logic.Upper(), 28);
    }
}

void CTitrationDlg::mousePressEvent(QMouseEvent* event) {
    // The menu opens at the panel's lower left corner, and exec returns once it is closed. Its one
    // action hides the panel.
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
    // The flag chooses the background half in paintEvent, hence the repaint here and on leaving.
    m_hover = true;
    setCursor(Qt::PointingHandCursor);
    update();
}

void CTitrationDlg::leaveEvent(QEvent*) {
    m_hover = false;
    update();
}

} // namespace QEL::Titration
