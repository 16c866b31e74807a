/*
 * Keeps one check box per channel row, with its position and both its current and its saved state.
 * Fill builds the boxes, SetChecked alters them, Applied gives the rows to write, and Commit
 * follows a successful write so that Changed compares with the new state.
 */
#include "suitecommon/rules/CChannelBoxes.h"

namespace QEL::VY7::Common::Rules {

namespace {

bool IsFlow(int wave) {
    return wave == 6 || wave == 26 || wave == 65;
}

} // namespace

void CChannelBoxes::Fill(const std::vector<Entity::CharacteristicWaveSelect>& rows, Layout layout) {
    m_boxes.clear();
    int flows = 0;
    int others = 0;
    // Flows are counted beforehand because the others start below them: four flows take (4 + 2) /
    // 3 = 2 lines, so the other channels begin at y = 60.
    int flowCount = 0;
    for (const auto& row : rows)
        flowCount += IsFlow(row.WaveNameNumber) ? 1 : 0;
    // More than three to a line wrap onto a further line instead of covering
    // the first box of the line.
    const int flowLines = flowCount <= 3 ? 1 : (flowCount + 2) / 3;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        ChannelBox box{row.WaveName, row.WaveNameNumber, row.CurrentMainWaveFlag == 1,
                       row.CurrentMainWaveFlag == 1};
        if (layout == Layout::FlowFirst) {
            const bool flow = IsFlow(row.WaveNameNumber);
            const int k = flow ? flows++ : others++;
            // The fifth box of a group has k = 4, which gives column 1 at x = 210, one line down.
            box.x = 10 + (k % 3) * 200;
            box.y = (flow ? 20 : 20 + flowLines * 20) + k / 3 * 20;
        } else {
            const int index = static_cast<int>(i);
            box.x = index % 2 == 0 ? 10 : 210;
            box.y = index / 2 * 20 + 20;
        }
        m_boxes.push_back(box);
    }
}

void CChannelBoxes::SetChecked(int index, bool checked) {
    if (index >= 0 && index < Count())
        m_boxes[static_cast<std::size_t>(index)].checked = checked;
}

bool CChannelBoxes::Changed() const {
    for (const auto& box : m_boxes)
        if (box.checked != box.saved)
            return true;
    return false;
}

std::vector<Entity::CharacteristicWaveSelect>
CChannelBoxes::Applied(const std::vector<Entity::CharacteristicWaveSelect>& rows) const {
    // Position and channel code must both match; a row with another code keeps its flag.
    auto out = rows;
    for (std::size_t i = 0; i < out.size() && i < m_boxes.size(); ++i)
        if (out[i].WaveNameNumber == m_boxes[i].wave)
            out[i].CurrentMainWaveFlag = m_boxes[i].checked ? 1 : 0;
    return out;
}

void CChannelBoxes::Commit() {
    for (auto& box : m_boxes)
        box.saved = box.checked;
}

} // namespace QEL::VY7::Common::Rules
