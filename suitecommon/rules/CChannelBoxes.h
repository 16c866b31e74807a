#pragma once
// The channel check boxes of a rule page: one box per row of a
// channel-selection list, bound by channel code, set when the row is a
// current main channel. Any number may be set; the page writes the whole list.

#include "studystore/entity/CharacteristicWaveSelect.h"
#include "suitecommon/suitecommon_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common::Rules {

struct ChannelBox {
    std::string name;
    int wave = 0;
    bool checked = false;
    // The state of the row in the shared rules.
    bool saved = false;
    // Position inside the channel group, pixels.
    int x = 0;
    int y = 0;
};

class SUITECOMMON_EXPORT CChannelBoxes {
public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 15;

    enum class Layout {
        // Flow channels (codes 6, 26, 65) on the first line, the others on
        // the second, three to a line 200 pixels apart (a fourth wraps).
        FlowFirst,
        // Two columns, one line per pair.
        Pairs
    };

    void Fill(const std::vector<Entity::CharacteristicWaveSelect>& rows, Layout layout);
    const std::vector<ChannelBox>& Boxes() const { return m_boxes; }
    int Count() const { return static_cast<int>(m_boxes.size()); }
    void SetChecked(int index, bool checked);
    // A box differs from its row.
    bool Changed() const;
    // A copy of `rows` with the boxes' states as CurrentMainWaveFlag.
    std::vector<Entity::CharacteristicWaveSelect>
    Applied(const std::vector<Entity::CharacteristicWaveSelect>& rows) const;
    // After a successful write: the boxes' states are the saved ones.
    void Commit();

private:
    std::vector<ChannelBox> m_boxes;
};

} // namespace QEL::VY7::Common::Rules
