#pragma once
// Base of the report charts: a hidden window that hosts one chart control and
// saves it as a picture. It is never shown; the chart is drawn off screen.
//
// Use on the thread that owns the QApplication. The caller creates the object,
// initialises it through the kind's Init call, adds data and exports. Before the
// first initialisation there is no chart control: GetCtrl/GetChart give null and
// CopyChart/ExportChart do nothing and return 0.

#include "reportcharts/reportcharts_export.h"

#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <string>

QT_BEGIN_NAMESPACE
class QAbstractAxis;
class QChart;
class QChartView;
class QDateTimeAxis;
class QImage;
QT_END_NAMESPACE

namespace QEL::VY7::ReportCharts {

class REPORTCHARTS_EXPORT CReportChartsCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CReportChartsCtrl(QWidget* parent = nullptr);
    ~CReportChartsCtrl() override;

    // Font sizes in pixels; they apply to what is set up after the call.
    void SetTitleFontSize(float size);
    float GetTitleFontSize() const { return m_titleFontSize; }
    void SetDataLabelFontSize(float size);
    float GetDataLabelFontSize() const { return m_dataLabelFontSize; }
    void SetLegendLabelFontSize(float size);
    float GetLegendLabelFontSize() const { return m_legendLabelFontSize; }
    void SetAxisLabelsFontSize(float size);
    float GetAxisLabelsFontSize() const { return m_axisLabelsFontSize; }

    // The time axis: start and end as OLE dates, cut into `intervals` major steps.
    // Data times (ms) count from the start, so set the range before adding data.
    void SetXAxisRange(double start, double end, double intervals);
    // The same from date-time texts in the user's locale; a text that is no date
    // stands for 0 or -1 (see CChartDate::FromText). Returns 1 when both texts were
    // dates, else 0 (the range is set either way).
    int SetXAxisRange(const std::string& start, const std::string& end, double intervals);
    double GetXAxisStart() const { return m_xStart; }
    double GetXAxisEnd() const { return m_xEnd; }
    double GetXAxisIntervals() const { return m_xIntervals; }
    // strftime-style format of the time labels, "%H:%M" by default.
    void SetXAxisDateFormat(const std::string& format);
    const std::string& GetXAxisDateFormat() const { return m_xDateFormat; }

    // The chart to the clipboard as a picture; 1 on success.
    int CopyChart();
    // The chart to a picture file whose extension picks the format (png, jpg,
    // jpeg, bmp, ...), at the size of the chart control. 1 when the file was
    // written; 0 before initialisation, for an unknown extension or when the
    // write fails (no file is left behind then).
    int ExportChart(const std::filesystem::path& path);

    // The hosted chart control and its chart; null before initialisation.
    virtual QChartView* GetCtrl() const { return nullptr; }
    virtual QChart* GetChart() const { return nullptr; }

    // The chart drawn into a picture of the control's size (null image before
    // initialisation).
    QImage RenderChart() const;

    // Stays hidden: the window only exists to host the chart off screen.
    void setVisible(bool visible) override;

protected:
    // Gives the chart control its place and size in the hidden window.
    void PlaceCtrl(QChartView* ctrl, int widthPx, int heightPx);
    // Makes the control taller (range bars add rows).
    void GrowCtrl(int extraHeightPx);
    // The set-up every kind shares: title, theme, no shadows.
    void SetUpChart(QChart* chart, const std::string& title, float titleFontSize, int blackTextCount);
    int BlackTextCount() const { return m_blackTextCount; }
    // Axis label font and colours of the theme.
    void StyleAxis(QAbstractAxis* axis) const;
    // A date-time axis over the X range plus `endPaddingDays`, with the date
    // format and one tick per interval.
    QDateTimeAxis* MakeDateAxis(double endPaddingDays, bool gridVisible) const;
    // Swaps the axis on one side of the chart and attaches every series to it.
    static void ReplaceAxis(QChart* chart, QAbstractAxis* axis, Qt::Alignment side);
    // The date of a time in ms from the X-range start, and its place on a date axis.
    double DateOfMs(std::int64_t elapsedMs) const;
    double AxisMsOf(double oleDate) const;

private:
    float m_titleFontSize = 32.0f;
    float m_dataLabelFontSize = 22.0f;
    float m_legendLabelFontSize = 22.0f;
    float m_axisLabelsFontSize = 22.0f;
    double m_xStart = 0.0;
    double m_xEnd = 0.0;
    double m_xIntervals = 8.0;
    std::string m_xDateFormat = "%H:%M";
    int m_blackTextCount = 3;
};

} // namespace QEL::VY7::ReportCharts
