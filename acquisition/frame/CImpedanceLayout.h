#pragma once
// The electrode impedance pane's drawing rules, without a window: which
// electrodes a model measures, the rows and their places, the bar colours by
// value, the filled width and the value text.

#include "acquisition/frame/acquisitionframe_export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CImpedanceLayout {
public:
    static constexpr int kElectrodes = 28;
    static constexpr int kRowHeight = 26;
    static constexpr int kLeft = 10;
    static constexpr int kTop = 20;

    struct Colors {
        unsigned bright; // COLORREF
        unsigned dark;
    };

    // Green up to 10 kOhm, yellow up to 90, red above.
    static Colors ColorsOf(int kOhm);
    // The filled part of a bar `width` pixels wide.
    static int FillWidth(int width, int kOhm);
    static std::string ValueText(int kOhm);
    // Electrodes (0-based) of the mask's low 28 bits, in order.
    static std::vector<int> Measured(std::uint64_t mask);

    struct Layout {
        int left = 0, top = 0, right = 0, bottom = 0;
        int rows = 0;
        bool values = false; // false: too narrow, labels only
        int barLeft = 0, barRight = 0;
        int saveY = 0; // where the (hidden) Save button would go
    };
    static Layout Place(int clientWidth, std::uint64_t mask, int widestLabel, int valueTextWidth);
};

} // namespace QEL::DAq::Frame
