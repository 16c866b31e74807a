/*
 * Holds the calibration sequence as a small state machine. Select picks a row, Start marks it as
 * running, and End stores the result and moves on to the next row, so a whole run needs no further
 * Select.
 */
#include "acquisition/frame/CCalibrationSteps.h"

namespace QEL::DAq::Frame {

void CCalibrationSteps::AddRow(int subType, const std::string& textKey) {
    Row row;
    row.step = subType - 1;
    row.textKey = textKey;
    m_rows.push_back(row);
}

void CCalibrationSteps::Select(int row) {
    // Out-of-range rows become -1: with 5 rows, 4 is kept and 5 is dropped.
    m_selection = row >= 0 && row < static_cast<int>(m_rows.size()) ? row : -1;
}

const char* CCalibrationSteps::StateKey(int state) {
    if (state == Waiting)
        return "daq_biological_calibration_wait";
    return state == Passed ? "daq_biological_calibration_pass" : "daq_biological_calibration_fail";
}

int CCalibrationSteps::Start() {
    if (m_selection < 0)
        return -1;
    Row& row = m_rows[static_cast<std::size_t>(m_selection)];
    // The cell keeps its text and colour until the step ends.
    row.state = Waiting;
    m_running = true;
    return row.step;
}

int CCalibrationSteps::End(bool passed) {
    if (m_selection < 0)
        return -1;
    Row& row = m_rows[static_cast<std::size_t>(m_selection)];
    row.state = passed ? Passed : Failed;
    row.stateKey = StateKey(row.state);
    row.color = passed ? kGreen : kRed;
    m_running = false;
    const int step = row.step;
    // Wraps to the first row: with 3 rows, 2 becomes (2 + 1) % 3 = 0. The size can't be zero here,
    // because a selection needs a row.
    m_selection = (m_selection + 1) % static_cast<int>(m_rows.size());
    return step;
}

} // namespace QEL::DAq::Frame
