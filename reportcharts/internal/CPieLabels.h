#pragma once
// Where the pie's outside labels stand. Qt puts each at the end of a radial
// arm, whatever already lies there, so two thin neighbouring slices (a short
// stage beside an empty one) print their values over each other. Each label's
// arm here grows, in steps, until its text is clear of the labels before it.
//
// Geometry as Qt draws it: angles in degrees clockwise from 12 o'clock; the
// arm starts on the slice's (exploded) rim, and the text stands on a line
// that runs right from the arm's end on the right half, left on the left.

#include "reportcharts/reportcharts_export.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <vector>

namespace QEL::VY7::ReportCharts {

struct PieLabel {
    double angle = 0;   // the slice's middle
    double explode = 0; // how far the slice stands out, px
    QSizeF text;        // the label's size, px
};

class REPORTCHARTS_EXPORT CPieLabels {
public:
    CPieLabels(QPointF centre, double radius) : m_centre(centre), m_radius(radius) {}

    // The label's box with an arm of `arm` px.
    QRectF Box(const PieLabel& label, double arm) const;
    // The arm of every label, in order: `shortest` at first, `step` longer
    // until the box is clear of the boxes placed before, at most `longest`.
    std::vector<double> Arms(const std::vector<PieLabel>& labels, double shortest, double step,
                             double longest) const;

private:
    QPointF m_centre;
    double m_radius;
};

} // namespace QEL::VY7::ReportCharts
