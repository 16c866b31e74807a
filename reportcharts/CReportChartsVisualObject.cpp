/*
 * Adds text labels and right-edge room to a Qt chart. MapAxisValue fills an integer-to-text map,
 * LabelOf looks ticks up in it, and MakeMappedAxis asks LabelOf at each tick while it builds an
 * axis, so texts mapped afterwards do not reach an axis already made.
 */
#include "reportcharts/CReportChartsVisualObject.h"

#include <QCategoryAxis>
#include <QSet>

#include <cmath>

namespace QEL::VY7::ReportCharts {

namespace {
constexpr int kMaxTicks = 1000;
const QChar kZeroWidthSpace(0x200B);
} // namespace

CReportChartsVisualObject::CReportChartsVisualObject(QGraphicsItem* parent) : QChart(parent) {
    SetLabelShift(m_labelShiftPx);
}

void CReportChartsVisualObject::MapAxisValue(int value, const std::string& text) {
    m_labels[value] = text;
}

std::string CReportChartsVisualObject::LabelOf(double value) const {
    // The cast cuts toward zero, so ticks at 1.0 and 1.5 both show the text of 1.
    const auto it = m_labels.find(static_cast<int>(value));
    if (it != m_labels.end()) {
        return it->second;
    }
    return QString::number(value, 'g', 6).toStdString();
}

QCategoryAxis* CReportChartsVisualObject::MakeMappedAxis(double min, double max, double unit) const {
    auto* axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(min, max);
    axis->setStartValue(min);
    // The negated test also catches NaN, which a plain unit <= 0.0 would let through.
    if (!(unit > 0.0) || !std::isfinite(unit)) {
        unit = 1.0;
    }
    // The axis keys its ticks by label, so equal texts (several empty rows) are
    // told apart by invisible zero-width spaces.
    QSet<QString> used;
    for (int i = 0; i < kMaxTicks; ++i) {
        const double value = min + unit * i;
        // The small tolerance keeps the tick at max when rounding puts min + unit * i just above
        // it.
        if (value > max + unit * 1e-9) {
            break;
        }
        QString label = QString::fromStdString(LabelOf(value));
        while (used.contains(label)) {
            label += kZeroWidthSpace;
        }
        used.insert(label);
        axis->append(label, value);
    }
    return axis;
}

void CReportChartsVisualObject::SetLabelShift(int pixels) {
    m_labelShiftPx = pixels;
    QMargins margins = this->margins();
    margins.setRight(std::max(8, pixels));
    setMargins(margins);
}

} // namespace QEL::VY7::ReportCharts
