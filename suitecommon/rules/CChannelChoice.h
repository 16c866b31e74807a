#pragma once
// A drop-down list of the channels that may feed a detection pass: the rows of
// a channel-selection list with MainWaveFlag 1, bound by channel code. The
// saved index is the current main channel (the last flagged one; the first
// item when none is flagged).

#include "studystore/entity/CharacteristicWaveSelect.h"
#include "suitecommon/suitecommon_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common::Rules {

struct ChannelItem {
    std::string name;
    int wave = 0;
};

class SUITECOMMON_EXPORT CChannelChoice {
public:
    void Fill(const std::vector<Entity::CharacteristicWaveSelect>& rows);
    const std::vector<ChannelItem>& Items() const { return m_items; }
    int Selection() const { return m_selection; }
    int Saved() const { return m_saved; }
    void Select(int index) { m_selection = index; }
    // A channel other than the current one is selected.
    bool Changed() const;
    // The selected channel code; -1 when nothing is selected.
    int SelectedWave() const;
    int SavedWave() const;
    // After a successful write: the selection becomes the current channel of
    // `rows` (flag 1 for its code, 0 for the others).
    void Commit(std::vector<Entity::CharacteristicWaveSelect>& rows);

private:
    std::vector<ChannelItem> m_items;
    int m_selection = -1;
    int m_saved = 0;
};

} // namespace QEL::VY7::Common::Rules
