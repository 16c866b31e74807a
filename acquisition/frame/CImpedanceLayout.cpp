/*
 * Turns plain numbers into the impedance pane's geometry, colours and text; it keeps no state, and
 * Place takes its row count from Measured, so drawing and layout agree on the rows.
 */
#include "acquisition/frame/CImpedanceLayout.h"

#include <algorithm>

namespace QEL::DAq::Frame {

CImpedanceLayout::Colors CImpedanceLayout::ColorsOf(int kOhm) {
    if (kOhm <= 10)
        return {0x00FF00, 0x008000};
    if (kOhm <= 90)
        return {0x00FFFF, 0x008080};
    return {0x0000FF, 0x000080};
}

int CImpedanceLayout::FillWidth(int width, int kOhm) {
    return width * std::clamp(kOhm, 0, 100) / 100;
}

std::string CImpedanceLayout::ValueText(int kOhm) {
    return std::to_string(kOhm) + " KOhm";
}

std::vector<int> CImpedanceLayout::Measured(std::uint64_t mask) {
    std::vector<int> out;
    for (int i = 0; i < kElectrodes; ++i) {
        if ((mask >> i) & 1u)
            out.push_back(i);
    }
    return out;
}

CImpedanceLayout::Layout CImpedanceLayout::Place(int clientWidth, std::uint64_t mask, int widestLabel,
                                                 int valueTextWidth) {
    Layout l;
    l.rows = static_cast<int>(Measured(mask).size());
    l.left = kLeft;
    l.top = kTop;
    l.right = clientWidth - kLeft;
    l.bottom = kTop + kRowHeight * l.rows;
    l.saveY = l.bottom + 15;
    // With a client width of 300, labels of 40 and values of 60, 130 is compared with 280, so the
    // values fit and the bar runs from 60 to 220.
    l.values = !(l.left + valueTextWidth + widestLabel + 20 > l.right - l.left);
    l.barLeft = l.left + widestLabel + 10;
    l.barRight = l.right - valueTextWidth - 10;
    return l;
}

} // namespace QEL::DAq::Frame
