#pragma once
// Internal: the band of the time axis, a strip of its own above the first
// curve row, so that neither the signal nor an event caption ever lies under
// a time label. Its font and height follow the window height; its labels
// stand over the major ticks, read "%H:%M:%S" when the major ticks are less
// than a minute apart (else "%H:%M"), and are left out where they would
// overprint the label before them or leave the plot.

#include "curve/curve_export.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QFontMetrics;

namespace QEL::VY7::Curve {

class CURVE_EXPORT CTimeAxisBand {
public:
    struct Major {
        int x;                // pixel column of the tick
        std::int64_t clockMs; // ms since the OLE epoch 1899-12-30
    };
    struct Label {
        QString text;
        QRect box;
    };

    static QFont Font(int drawHeight);
    static int Height(int drawHeight);
    // "%H:%M:%S", or "%H:%M" without seconds.
    static QString Text(std::int64_t clockMs, bool withSeconds);
    // "%Y-%m-%d" of a clock time.
    static QString DateText(std::int64_t clockMs);
    // The labels of the major ticks (in column order) with their boxes, the
    // boxes' tops at `top`, each kept within [plotLeft, plotRight) and apart
    // from the one before it.
    static std::vector<Label> LayLabels(const std::vector<Major>& majors, bool withSeconds,
                                        const QFontMetrics& metrics, int plotLeft, int plotRight, int top);
};

} // namespace QEL::VY7::Curve
