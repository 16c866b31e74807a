/*
 * Translates option numbers into Qt Charts colours, brushes, fonts, positions and visibility. The
 * functions keep no state, and numbers without a case of their own fall to a default instead of
 * failing. Styling a chart takes two steps: ApplyTheme sets the chart-wide look, then StyleAxis
 * treats each axis with the same blackTextCount, because that count covers brushes on both.
 */
#include "reportcharts/internal/CChartOptionMap.h"

#include <QAbstractAxis>
#include <QChart>
#include <QLegend>
#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>

namespace QEL::VY7::ReportCharts {

namespace {

// Strong, distinct colours that survive printing; the order keeps neighbours apart.
constexpr std::array<QRgb, 10> kPalette = {
    0x2E6FB7, // blue
    0xE07B24, // orange
    0x3A9E4F, // green
    0xC0392B, // red
    0x7D5BA6, // violet
    0x1E9EA8, // teal
    0xB8860B, // ochre
    0xD35D9E, // pink
    0x5D6D7E, // slate
    0x8E5B2E, // brown
};

} // namespace

bool CChartOptionMap::IsDoughnut(int category) {
    return category == kCategoryDoughnut || category == kCategoryDoughnut3D || category == kCategoryTorus3D;
}

// The count is cumulative: 1 blackens the title, 2 also the axis labels, 3 also the legend, 4 also
// the axis lines. With 3, this method does title and legend, and StyleAxis does the labels.
void CChartOptionMap::ApplyTheme(QChart* chart, int theme, int blackTextCount) {
    // Only the report theme exists; any other number draws the same way.
    (void)theme;
    // The theme goes first because setting it overwrites colours and brushes already applied; the
    // settings below would be lost if it came after them.
    chart->setTheme(QChart::ChartThemeLight);
    chart->setBackgroundBrush(QBrush(Qt::white));
    chart->setBackgroundRoundness(0.0);
    chart->setDropShadowEnabled(false);
    const QBrush black(QColor(0, 0, 0));
    if (blackTextCount > 0) {
        chart->setTitleBrush(black);
    }
    if (blackTextCount > 2 && chart->legend() != nullptr) {
        chart->legend()->setLabelBrush(black);
    }
    // Axis labels (the second) and axis lines (the fourth) are coloured on each
    // axis as it is made, see StyleAxis.
}

void CChartOptionMap::StyleAxis(QAbstractAxis* axis, int blackTextCount, float labelPixelSize) {
    axis->setLabelsFont(Font(labelPixelSize));
    if (blackTextCount > 1) {
        axis->setLabelsBrush(QBrush(QColor(0, 0, 0)));
    }
    if (blackTextCount > 3) {
        axis->setLinePenColor(QColor(0, 0, 0));
    }
    // The grid stays light grey whatever the count, so it remains fainter than the black axis
    // lines.
    QPen grid(QColor(0xC8, 0xC8, 0xC8));
    grid.setWidthF(1.0);
    axis->setGridLinePen(grid);
    axis->setMinorGridLineVisible(false);
}

QColor CChartOptionMap::SeriesColour(int index) {
    const auto n = static_cast<int>(kPalette.size());
    // Wraps any index into the palette. Index 12 gives slot 2; -1 leaves remainder -1 in C++, and
    // adding 10 makes it slot 9 instead of a negative subscript.
    const int slot = ((index % n) + n) % n;
    return QColor::fromRgb(kPalette[static_cast<std::size_t>(slot)]);
}

QColor CChartOptionMap::ColourOf(std::uint32_t colorRef, int seriesIndex) {
    // Since 0 is also the COLORREF of pure black, a caller cannot ask for exact black this way.
    if (colorRef == 0) {
        return SeriesColour(seriesIndex);
    }
    // Red sits in the lowest byte, the reverse of QRgb: 0x000000FF becomes (255, 0, 0). The top
    // byte is ignored.
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}

QBrush CChartOptionMap::GradientBrush(int gradientKind, const QColor& colour) {
    const QColor light = colour.lighter(150);
    const QColor dark = colour.darker(120);
    switch (gradientKind) {
        case kGradientBevel: {
            QRadialGradient gradient(0.5, 0.5, 0.7);
            // In this mode coordinates run from 0 to 1 across the painted shape, so one brush fits
            // bars of any size. A radius of 0.7 from the centre nearly reaches the corners, which
            // lie about 0.707 away.
            gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
            gradient.setColorAt(0.0, light);
            gradient.setColorAt(0.6, colour);
            gradient.setColorAt(1.0, dark);
            return QBrush(gradient);
        }
        case kGradientPipeVertical:
        case kGradientPipeHorizontal: {
            // A pipe is lit along its middle; a vertical pipe shades left to right.
            QLinearGradient gradient = gradientKind == kGradientPipeVertical
                                           ? QLinearGradient(0.0, 0.0, 1.0, 0.0)
                                           : QLinearGradient(0.0, 0.0, 0.0, 1.0);
            gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
            gradient.setColorAt(0.0, dark);
            // The highlight sits slightly before the middle, at 0.45, with the same dark shade at
            // both edges.
            gradient.setColorAt(0.45, light);
            gradient.setColorAt(1.0, dark);
            return QBrush(gradient);
        }
        // Any other kind gives a plain fill in the unchanged colour.
        default:
            return QBrush(colour);
    }
}

void CChartOptionMap::ApplyLegendPosition(QChart* chart, int position) {
    QLegend* legend = chart->legend();
    switch (position) {
        case kLegendTop:
            legend->setAlignment(Qt::AlignTop);
            break;
        case kLegendBottom:
            legend->setAlignment(Qt::AlignBottom);
            break;
        case kLegendLeft:
            legend->setAlignment(Qt::AlignLeft);
            break;
        case kLegendRight:
            legend->setAlignment(Qt::AlignRight);
            break;
        // Position 0 and unknown numbers hide the legend and return early, so the call after the
        // switch cannot show it again. That call also brings back a legend hidden earlier.
        default:
            legend->setVisible(false);
            return;
    }
    legend->setVisible(true);
}

// Unknown positions share the centre with 1, so a label is never left without a place.
QAbstractBarSeries::LabelsPosition CChartOptionMap::BarLabelPosition(int position) {
    switch (position) {
        case 1:
            return QAbstractBarSeries::LabelsCenter;
        case 2:
            return QAbstractBarSeries::LabelsInsideEnd;
        case 3:
            return QAbstractBarSeries::LabelsInsideBase;
        case kLabelOutsideEnd:
            return QAbstractBarSeries::LabelsOutsideEnd;
        default:
            return QAbstractBarSeries::LabelsCenter;
    }
}

// Only 1 to 3 put the label inside the slice; everything else, including kLabelOutsideEnd, puts it
// outside.
QPieSlice::LabelPosition CChartOptionMap::PieLabelPosition(int position) {
    switch (position) {
        case 1:
            return QPieSlice::LabelInsideNormal;
        case 2:
            return QPieSlice::LabelInsideHorizontal;
        case 3:
            return QPieSlice::LabelInsideTangential;
        default:
            return QPieSlice::LabelOutside;
    }
}

// Feature numbers are not curve types: feature 1 means steps and becomes 4, while curve type 1 is
// the straight line that feature 0 gives.
int CChartOptionMap::CurveTypeOfFeature(int feature) {
    switch (feature) {
        case 0:
            return kCurveLine;
        case 1:
            return kCurveStep;
        default:
            return kCurveNone;
    }
}

QFont CChartOptionMap::Font(float pixelSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // The hint steers Qt to another sans-serif face where the named one is not installed.
    font.setStyleHint(QFont::SansSerif);
    // Rounds to the nearest pixel, 11.5 to 12, and keeps at least 1 because Qt rejects a pixel
    // size of 0 or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    return font;
}

} // namespace QEL::VY7::ReportCharts
