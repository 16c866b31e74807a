/*
 * Computes where each pie label's text rectangle falls and picks arm lengths that keep the
 * rectangles apart. Box turns an angle and an arm into a rectangle, and Arms calls it again for
 * each longer arm it tries. Labels are placed greedily in list order, so an earlier label never
 * moves for a later one.
 */
#include "reportcharts/internal/CPieLabels.h"

#include <cmath>
#include <numbers>

namespace QEL::VY7::ReportCharts {

namespace {

QPointF Offset(double angle, double length) {
    const double radians = angle * std::numbers::pi / 180.0;
    return {std::sin(radians) * length, -std::cos(radians) * length};
}

} // namespace

QRectF CPieLabels::Box(const PieLabel& label, double arm) const {
    // Qt keeps an arm from pointing straight down.
    double angle = std::fmod(std::fmod(label.angle, 360.0) + 360.0, 360.0);
    if (angle > 170 && angle < 180)
        angle = 170;
    else if (angle > 180 && angle < 190)
        angle = 190;
    // Only the arm is bent away from the vertical. The rim point keeps the slice's true angle, so
    // a label at 175 starts at 175 but runs on at 170.
    const QPointF end = m_centre + Offset(label.angle, m_radius + label.explode) + Offset(angle, arm);
    const double left = angle < 180 ? end.x() : end.x() - label.text.width();
    return {left, end.y() - label.text.height(), label.text.width(), label.text.height()};
}

std::vector<double> CPieLabels::Arms(const std::vector<PieLabel>& labels, double shortest, double step,
                                     double longest) const {
    std::vector<double> arms;
    std::vector<QRectF> placed;
    for (const PieLabel& label : labels) {
        double arm = shortest;
        QRectF box = Box(label, arm);
        const auto clear = [&placed](const QRectF& candidate) {
            for (const QRectF& other : placed)
                if (candidate.intersects(other))
                    return false;
            return true;
        };
        // A label that cannot get clear within `longest` keeps its last arm and still counts as
        // placed. The step must be positive for this loop to end.
        while (!clear(box) && arm + step <= longest) {
            arm += step;
            box = Box(label, arm);
        }
        arms.push_back(arm);
        placed.push_back(box);
    }
    return arms;
}

} // namespace QEL::VY7::ReportCharts
