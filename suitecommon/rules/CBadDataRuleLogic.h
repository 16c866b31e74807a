#pragma once
// Logic of the bad-data page: the display of the bad-data sub-types and the
// lower and upper limit per channel. Limit rows are bound to their channel
// name, so Add and Delete never shift an edit onto another channel. The
// channels offered are those of the open study's channel table whose bad-data
// flag is 0; Add and Delete write at once and change only that channel's flag.

#include "suitecommon/rules/CChannelChoice.h"
#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common::Rules {

struct LimitRow {
    // The key of the row: the channel's WaveName.
    std::string channel;
    std::string lower;
    std::string upper;
};

class SUITECOMMON_EXPORT CBadDataRuleLogic : public CRulePageLogic {
public:
    static constexpr int kSubTypeGrid = 7200;
    static constexpr int kLimitGrid = 7201;
    static constexpr int kChannelCombo = 7205;
    static constexpr int kLowerEdit = 7206;
    static constexpr int kUpperEdit = 7207;
    static constexpr int kLowerColumn = 1;
    static constexpr int kUpperColumn = 2;
    static constexpr unsigned kDisplayCode = 0x100;

    enum class AddResult { Added, NoChannel, BadLimits, WriteFailed };

    using CRulePageLogic::CRulePageLogic;

    // Reads the sub-types and limits from the shared rules and the channel
    // list from the analysis database.
    void Load();

    CSubTypeGrid& Grid() { return m_grid; }
    const std::vector<LimitRow>& Limits() const { return m_limits; }
    void SetLimit(int row, const std::string& lower, const std::string& upper);
    bool LimitsChanged() const { return m_limitsChanged; }
    // Channels without a limit, in the order of the combo.
    const std::vector<ChannelItem>& Channels() const { return m_channels; }

    // Add with the combo item `channel` and the two edit texts (blank reads 0).
    AddResult Add(int channel, const std::string& lowerText, const std::string& upperText);
    // Delete of limit row `row`; false when nothing was removed.
    bool Delete(int row);

    bool Check() override;
    bool HasChanged() const override { return m_grid.Changed() || m_limitsChanged; }
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    void FillLimits();
    // Writes the channel's bad-data flag only; false when it failed.
    bool WriteChannelFlag(WriteChain& chain, const std::string& name, int flag, int& wave);

    CSubTypeGrid m_grid;
    std::vector<LimitRow> m_limits;
    std::vector<ChannelItem> m_channels;
    bool m_limitsChanged = false;
};

} // namespace QEL::VY7::Common::Rules
