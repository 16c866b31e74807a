/*
 * Holds the settings shared by the report charts and turns a chart that is never shown into a
 * picture. A derived class creates the view, passes it to PlaceCtrl and SetUpChart, and offers it
 * through GetCtrl and GetChart, on which drawing and export rely. Times travel from elapsed
 * milliseconds through DateOfMs to an OLE date, and through AxisMsOf to a place on the axis. Both
 * count from the start of the X range, so a changed range affects only points and axes computed
 * afterwards.
 */
#include "reportcharts/CReportChartsCtrl.h"

#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/COleDate.h"
#include "platform/log/CQelLog.h"
#include "reportcharts/internal/CChartOptionMap.h"
#include "reportcharts/internal/CDateFormat.h"
#include "reportcharts/internal/CChartDate.h"

#include <QAbstractSeries>
#include <QApplication>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace QEL::VY7::ReportCharts {

namespace {
// 24 * 60 * 60 * 1000 milliseconds.
constexpr double kMsPerDay = 86400000.0;
constexpr int kCtrlId = 666;
} // namespace

CReportChartsCtrl::CReportChartsCtrl(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setWindowTitle(QString());
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DontShowOnScreen);
}

CReportChartsCtrl::~CReportChartsCtrl() = default;

// Requests to show the window are dropped; only hiding reaches QWidget. show() also ends up here,
// so it has no effect either.
void CReportChartsCtrl::setVisible(bool visible) {
    if (visible) {
        return;
    }
    QWidget::setVisible(false);
}

void CReportChartsCtrl::SetTitleFontSize(float size) {
    m_titleFontSize = size;
}

void CReportChartsCtrl::SetDataLabelFontSize(float size) {
    m_dataLabelFontSize = size;
}

void CReportChartsCtrl::SetLegendLabelFontSize(float size) {
    m_legendLabelFontSize = size;
}

void CReportChartsCtrl::SetAxisLabelsFontSize(float size) {
    m_axisLabelsFontSize = size;
}

void CReportChartsCtrl::SetXAxisRange(double start, double end, double intervals) {
    m_xStart = start;
    m_xEnd = end;
    m_xIntervals = intervals;
}

// Both texts are converted and stored before the result is known, so a return of 0 does not mean
// that the old range is still in force.
int CReportChartsCtrl::SetXAxisRange(const std::string& start, const std::string& end, double intervals) {
    bool startParsed = false;
    bool endParsed = false;
    const double startDate = CChartDate::FromText(start, &startParsed);
    const double endDate = CChartDate::FromText(end, &endParsed);
    SetXAxisRange(startDate, endDate, intervals);
    return startParsed && endParsed ? 1 : 0;
}

void CReportChartsCtrl::SetXAxisDateFormat(const std::string& format) {
    m_xDateFormat = format;
}

// Returns a null image without a view, and a plain white one when the view has no chart or the
// chart has no scene. Otherwise the scene is laid out at the view's size and painted directly,
// without the window being shown.
QImage CReportChartsCtrl::RenderChart() const {
    QChartView* ctrl = GetCtrl();
    if (ctrl == nullptr) {
        return QImage();
    }
    // A hidden view never gets its resize and layout events delivered by an
    // event loop, so size the chart and run its layout here before drawing.
    QChart* chart = GetChart();
    const QRectF area(QPointF(0.0, 0.0), QSizeF(ctrl->size()));
    QImage image(ctrl->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (chart == nullptr || chart->scene() == nullptr) {
        return image;
    }
    chart->setGeometry(area);
    chart->scene()->setSceneRect(area);
    // Delivers the pending resize and layout events now. The second call below handles those that
    // activating the layout has posted in turn; without them the picture could show an outdated
    // arrangement.
    QCoreApplication::sendPostedEvents();
    if (chart->layout() != nullptr) {
        chart->layout()->activate();
    }
    QCoreApplication::sendPostedEvents();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Source and target are the same rectangle, so the scene is painted one to one without
    // scaling.
    chart->scene()->render(&painter, area, area);
    painter.end();
    return image;
}

int CReportChartsCtrl::CopyChart() {
    if (GetCtrl() == nullptr) {
        return 0;
    }
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr) {
        return 0;
    }
    clipboard->setImage(RenderChart());
    return 1;
}

// Checks the extension first, then draws, encodes into memory and only then writes the file. A
// failure in an earlier step therefore leaves an existing picture untouched.
int CReportChartsCtrl::ExportChart(const std::filesystem::path& path) {
    if (GetCtrl() == nullptr) {
        return 0;
    }
    const QString fileName = QFile::decodeName(QByteArray(path.c_str()));
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    // The suffix was turned to lower case above, so "PNG" is matched as "png".
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        QEL_LOG_ERROR("chart export: no picture format for '%s'", path.c_str());
        return 0;
    }
    const QImage image = RenderChart();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Quality is set for JPEG only; other formats keep the writer's default.
    if (format == "jpg" || format == "jpeg") {
        writer.setQuality(95);
    }
    if (!writer.write(image)) {
        QEL_LOG_ERROR("chart export to '%s' failed: %s", path.c_str(),
                      writer.errorString().toUtf8().constData());
        return 0;
    }
    // The picture folder may be shared: written under a fresh name and
    // renamed into place, never through a link put there.
    std::string why;
    if (!QEL::Util::CNoFollowFile::Save(
            path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        QEL_LOG_ERROR("chart export failed: %s", why.c_str());
        return 0;
    }
    return 1;
}

void CReportChartsCtrl::PlaceCtrl(QChartView* ctrl, int widthPx, int heightPx) {
    ctrl->setObjectName(QStringLiteral("ctrl%1").arg(kCtrlId));
    ctrl->setRenderHint(QPainter::Antialiasing);
    ctrl->setFrameShape(QFrame::NoFrame);
    ctrl->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ctrl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ctrl->setGeometry(0, 0, widthPx, heightPx);
    // The window takes the view's size too, so that the view fits it exactly.
    resize(widthPx, heightPx);
}

void CReportChartsCtrl::GrowCtrl(int extraHeightPx) {
    QChartView* ctrl = GetCtrl();
    if (ctrl == nullptr) {
        return;
    }
    ctrl->resize(ctrl->width(), ctrl->height() + extraHeightPx);
    // The window only grows: with a height of 480 and a view now 520 high it becomes 520, but a
    // smaller view does not shrink it.
    resize(width(), std::max(height(), ctrl->height()));
}

// Stores the black text count that StyleAxis reads, so it has to run before any axis is made. The
// legend font uses the size in force at this moment.
void CReportChartsCtrl::SetUpChart(QChart* chart, const std::string& title, float titleFontSize,
                                   int blackTextCount) {
    m_titleFontSize = titleFontSize;
    m_blackTextCount = blackTextCount;
    CChartOptionMap::ApplyTheme(chart, CChartOptionMap::kThemeReport, blackTextCount);
    chart->setTitle(QString::fromStdString(title));
    chart->setTitleFont(CChartOptionMap::Font(titleFontSize, true));
    chart->legend()->setFont(CChartOptionMap::Font(m_legendLabelFontSize));
    chart->setMargins(QMargins(8, 4, 8, 4));
}

void CReportChartsCtrl::StyleAxis(QAbstractAxis* axis) const {
    CChartOptionMap::StyleAxis(axis, m_blackTextCount, m_axisLabelsFontSize);
}

// The caller receives an axis that belongs to no chart yet and has to hand it on, as ReplaceAxis
// does. A range of 8 hours is a third of a day, so its end lies 28,800,000 ms after its start,
// plus the padding.
QDateTimeAxis* CReportChartsCtrl::MakeDateAxis(double endPaddingDays, bool gridVisible) const {
    auto* axis = new QDateTimeAxis();
    const double fromMs = AxisMsOf(m_xStart);
    double toMs = fromMs + (QEL::Util::COleDate::ToLinearDays(m_xEnd) -
                            QEL::Util::COleDate::ToLinearDays(m_xStart) + endPaddingDays) *
                               kMsPerDay;
    // The negated comparison also catches an end that is not a number, which a plain `toMs <=
    // fromMs` would let through.
    if (!(toMs > fromMs)) {
        // A range without length still needs an axis that can be drawn.
        toMs = fromMs + 1000.0;
    }
    axis->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(fromMs))),
                   QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(toMs))));
    axis->setFormat(CDateFormat::ToQtFormat(m_xDateFormat));
    // n steps need n + 1 ticks: 8 intervals give 9. The count is kept within 1 to 100, and a value
    // that is not finite counts as 1.
    const long intervals = std::isfinite(m_xIntervals) ? std::lround(m_xIntervals) : 1;
    axis->setTickCount(static_cast<int>(std::clamp(intervals, 1L, 100L)) + 1);
    StyleAxis(axis);
    axis->setGridLineVisible(gridVisible);
    return axis;
}

// Removes only the axes of the same direction, so the time axis survives a change of the value
// axis. Add the series first: one added later is not attached to this axis.
void CReportChartsCtrl::ReplaceAxis(QChart* chart, QAbstractAxis* axis, Qt::Alignment side) {
    const auto old =
        chart->axes(side == Qt::AlignLeft || side == Qt::AlignRight ? Qt::Vertical : Qt::Horizontal);
    for (QAbstractAxis* previous : old) {
        chart->removeAxis(previous);
        // removeAxis gives ownership back to the caller, so the old axis has to be deleted here.
        delete previous;
    }
    chart->addAxis(axis, side);
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(axis);
    }
}

// 12,345 ms counts as 12,000 and -1,500 ms as -1,000, because integer division drops the fraction.
double CReportChartsCtrl::DateOfMs(std::int64_t elapsedMs) const {
    // Chart points sit on whole seconds: the milliseconds are cut toward zero.
    return QEL::Util::COleDate::AddMs(m_xStart, elapsedMs / 1000 * 1000);
}

// At the range start the second term is zero, so the start falls exactly on ToAxisMs(m_xStart). A
// date half a day later lies 43,200,000 ms further on.
double CReportChartsCtrl::AxisMsOf(double oleDate) const {
    // Elapsed time from the range start, so a clock change in the night does not
    // tear the data apart.
    return CChartDate::ToAxisMs(m_xStart) +
           (QEL::Util::COleDate::ToLinearDays(oleDate) - QEL::Util::COleDate::ToLinearDays(m_xStart)) *
               kMsPerDay;
}

} // namespace QEL::VY7::ReportCharts
