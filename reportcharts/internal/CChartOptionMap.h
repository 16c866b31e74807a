#pragma once
// The one place where the chart option numbers the report code passes (chart
// categories and types, theme, gradient kinds, legend and label positions, curve
// types) become Qt Charts settings. The numbers are those of the chart control the
// reports were first written for; callers pass them through unchanged.

#include <QAbstractBarSeries>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPieSlice>

#include <cstdint>

QT_BEGIN_NAMESPACE
class QAbstractAxis;
class QChart;
QT_END_NAMESPACE

namespace QEL::VY7::ReportCharts {

class CChartOptionMap {
public:
    // Chart categories and types.
    static constexpr int kCategoryLine = 1;
    static constexpr int kCategoryArea = 2;
    static constexpr int kCategoryPie = 3;
    static constexpr int kCategoryPie3D = 4;
    static constexpr int kCategoryDoughnut = 5;
    static constexpr int kCategoryDoughnut3D = 6;
    static constexpr int kCategoryTorus3D = 7;
    static constexpr int kCategoryColumn = 8;
    static constexpr int kCategoryBar = 9;
    static constexpr int kTypeSimple = 1;
    static constexpr int kTypeRange = 4;
    // Colour theme, gradient kinds, legend and data-label positions.
    static constexpr int kThemeReport = 25;
    static constexpr int kGradientBevel = 16;
    static constexpr int kGradientPipeVertical = 17;
    static constexpr int kGradientPipeHorizontal = 18;
    static constexpr int kLegendNone = 0;
    static constexpr int kLegendTop = 1;
    static constexpr int kLegendBottom = 2;
    static constexpr int kLegendLeft = 3;
    static constexpr int kLegendRight = 4;
    static constexpr int kLabelOutsideEnd = 4;
    // Curve types of a line series.
    static constexpr int kCurveNone = 0;
    static constexpr int kCurveLine = 1;
    static constexpr int kCurveStep = 4;

    // Horizontal bars (rows) rather than vertical columns.
    static bool IsHorizontalBar(int category) { return category == kCategoryBar; }
    // A pie with a hole.
    static bool IsDoughnut(int category);

    // Applies a colour theme and turns the first `blackTextCount` of its text
    // brushes (title, axis labels, legend, axis lines) opaque black.
    static void ApplyTheme(QChart* chart, int theme, int blackTextCount);
    // Axis label font and the colours of the theme's axis texts and lines.
    static void StyleAxis(QAbstractAxis* axis, int blackTextCount, float labelPixelSize);
    // The colour of the n-th series when the caller gives none.
    static QColor SeriesColour(int index);
    // A COLORREF (0x00BBGGRR); 0 means none, so the series colour is used.
    static QColor ColourOf(std::uint32_t colorRef, int seriesIndex);
    // A fill of the given gradient kind in the given colour.
    static QBrush GradientBrush(int gradientKind, const QColor& colour);

    static void ApplyLegendPosition(QChart* chart, int position);
    static QAbstractBarSeries::LabelsPosition BarLabelPosition(int position);
    static QPieSlice::LabelPosition PieLabelPosition(int position);

    // The curve type of a line form (0 straight, 1 steps, other no line).
    static int CurveTypeOfFeature(int feature);

    // Font sizes of the chart options are pixel heights.
    static QFont Font(float pixelSize, bool bold = false);
};

} // namespace QEL::VY7::ReportCharts
