#pragma once
// Line chart of the report over the date axis (1440 x 360 pixels): a long series
// (SpO2 by the second) or levels held over spans (body position), drawn straight
// or as steps.

#include "reportcharts/CReportChartsCtrl.h"
#include "reportcharts/CVY7VirtualLineSeries.h"
#include "reportcharts/_ReportChartsVirtualInfo.h"

#include <QBrush>

#include <vector>

namespace QEL::VY7::ReportCharts {

class CVY7VirtualChartCtrl;

class REPORTCHARTS_EXPORT CReportChartsLineCtrl : public CReportChartsCtrl {
    Q_OBJECT
public:
    // Line form of SetLineProperty; any other value draws no line.
    enum Feature { FeatureStraight = 0, FeatureSteps = 1 };

    explicit CReportChartsLineCtrl(QWidget* parent = nullptr);
    ~CReportChartsLineCtrl() override;

    // Sets the chart up; category and type are kept but the kind is always a
    // line. Returns 1.
    int InitChartLineCtrl(const std::string& title, float titleFontSize, int category, int type);

    // Samples at times in ms from the X-range start, filled to one point every
    // `stepSeconds` (see CVY7VirtualLineSeries::AppendSamples). Returns 1; 0 for
    // a step below 1 or before initialisation.
    int AddDatas(int count, const unsigned short* values, const int* timesMs, int stepSeconds);
    // Each record holds its value from its start to its end (two points).
    // Returns the number of points added; 0 before initialisation.
    int AddDatas(const std::vector<_ReportChartsVirtualInfo>& records);

    // Line colour and width, line form (Feature) and whether the major grid
    // lines of both axes show.
    void SetLineProperty(const QBrush& brush, double width, int feature, int grid);
    // A fixed value axis from `min` to `max` with a tick every `majorUnit`.
    void SetYFixedDisplayRange(double min, double max, double majorUnit);
    // The value axis shows `text` at `value`.
    void MapAxisValueToValue(int value, const std::string& text);
    // Puts the series on the chart with its axes. Returns 1; 0 before initialisation.
    int Redraw();

    const CVY7VirtualLineSeries& GetSeries() const { return m_series; }
    // Curve type of the line (see CChartOptionMap: 1 straight, 4 steps, 0 none).
    int GetCurveType() const { return m_curveType; }

    QChartView* GetCtrl() const override;
    QChart* GetChart() const override;

private:
    void ApplyValueAxis();

    CVY7VirtualChartCtrl* m_ctrl = nullptr;
    CVY7VirtualLineSeries m_series;
    QBrush m_lineBrush;
    double m_lineWidth = 2.0;
    int m_curveType = 1;
    bool m_gridVisible = true;
    bool m_yFixed = false;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
    double m_yUnit = 1.0;
    bool m_drawn = false;
};

} // namespace QEL::VY7::ReportCharts
