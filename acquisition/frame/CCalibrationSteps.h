#pragma once
// The rows of the biological calibration pane and their states, without a
// window: waiting, passed (green) or failed (red); Start marks a step as
// running until Pass or Fail, which then select the next row (the first after
// the last). No selection: nothing happens.

#include "acquisition/frame/acquisitionframe_export.h"

#include <string>
#include <vector>

namespace QEL::DAq::Frame {

class ACQUISITIONFRAME_EXPORT CCalibrationSteps {
public:
    enum State { Waiting = 0, Passed = 1, Failed = 2 };
    // COLORREF values of the state column's text.
    static constexpr unsigned kBlack = 0x000000;
    static constexpr unsigned kGreen = 0x00FF00;
    static constexpr unsigned kRed = 0x0000FF;

    struct Row {
        int step = 0;        // catalogue sub-type - 1, handed to the view
        std::string textKey; // the instruction's language key
        int state = Waiting;
        std::string stateKey = "daq_biological_calibration_wait";
        unsigned color = kBlack;
    };

    void AddRow(int subType, const std::string& textKey);
    const std::vector<Row>& GetRows() const { return m_rows; }
    int GetSelection() const { return m_selection; }
    void Select(int row);
    bool IsStepRunning() const { return m_running; }

    static const char* StateKey(int state);

    // The step number started, or -1 when nothing is selected.
    int Start();
    // The step number ended, or -1; the selection moves on.
    int End(bool passed);

private:
    std::vector<Row> m_rows;
    int m_selection = -1;
    bool m_running = false;
};

} // namespace QEL::DAq::Frame
