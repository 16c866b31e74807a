/*
 * Keeps the bad data limits of the channels and the sub-type grid in step between the edited rows,
 * the shared CAnalysisRules and the database. Add and Delete write at once, whereas SetLimit only
 * changes row text that Check validates and SetInfoToSignalDB stores later. Database steps go
 * through a WriteChain, with an undo registered after a write that later steps may have to take
 * back. The shared rules and the rows change only after the writes have succeeded.
 * BadDataSettedFlag decides whether a channel is offered for a new rule.
 */
#include "suitecommon/rules/CBadDataRuleLogic.h"

#include "studystore/CChannelInfoDao.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CRuleBadDataDao.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <algorithm>
#include <strings.h>

namespace QEL::VY7::Common::Rules {

namespace {

// Ignores case; rules and limit rows are matched to each other by exact comparison instead.
bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Text that ParseInt refuses counts as 0. In Add a refused lower limit with an upper one of 100
// becomes 0..100, while two refused texts give 0 and 0 and fail the lower < upper test.
int ReadLimit(const std::string& text) {
    int value = 0;
    return ParseInt(text, value) ? value : 0;
}

} // namespace

// The grid and the limits come from the shared rules and are filled first, so they are there even
// if the database is missing or cannot be read. The channel list is then empty.
void CBadDataRuleLogic::Load() {
    m_grid.Fill(Rules()->m_badDataSubTypes);
    FillLimits();
    m_channels.clear();
    if (!std::filesystem::exists(DbPath()))
        return;
    DAL::CChannelInfoDao dao;
    Entity::ChannelInfoMap map;
    if (dao.Open(DbPath()) != 1 || dao.GetAllChnnelInfo(map) != 1)
        return;
    // Holds pointers into `map`, which therefore has to live until the names and numbers are
    // copied below.
    std::vector<const Entity::ChannelInfo*> free;
    for (const auto& [wave, info] : map)
        if (info && info->BadDataSettedFlag == 0)
            free.push_back(info.get());
    // The wave number settles equal orders, so the list comes out the same each time: order 2,
    // wave 9 stands before order 3, wave 1.
    std::sort(free.begin(), free.end(), [](const auto* a, const auto* b) {
        return a->WaveOrder != b->WaveOrder ? a->WaveOrder < b->WaveOrder : a->WaveNumber < b->WaveNumber;
    });
    for (const auto* info : free)
        m_channels.push_back({info->WaveName, info->WaveNumber});
}

// Limits are kept as text so that a row can hold input that is not yet a number until Check looks
// at it. Refilling drops pending edits, hence the cleared mark.
void CBadDataRuleLogic::FillLimits() {
    m_limits.clear();
    for (const auto& rule : Rules()->m_badDataRules)
        m_limits.push_back(
            {rule.ChannelName, std::to_string(rule.LowerLimit), std::to_string(rule.UpperLimit)});
    m_limitsChanged = false;
}

// Takes the text unchecked and ignores a row out of range. The mark is set even for equal text;
// SetInfoToSignalDB later skips rows whose numbers are unchanged.
void CBadDataRuleLogic::SetLimit(int row, const std::string& lower, const std::string& upper) {
    if (row < 0 || row >= static_cast<int>(m_limits.size()))
        return;
    auto& limit = m_limits[static_cast<std::size_t>(row)];
    limit.lower = lower;
    limit.upper = upper;
    m_limitsChanged = true;
}

// Returns false only when reading or writing fails. `wave` receives the channel's number, or -1 if
// no channel has the name. No undo is registered here because both callers make this their last
// write; a step added after it would need one.
bool CBadDataRuleLogic::WriteChannelFlag(WriteChain& chain, const std::string& name, int flag, int& wave) {
    // Re-read the row so that every other field is written back as stored.
    auto* dao = chain.Next<DAL::CChannelInfoDao>();
    Entity::ChannelInfoMap map;
    if (dao == nullptr || dao->GetAllChnnelInfo(map) != 1)
        return false;
    for (auto& [number, info] : map) {
        if (!info || !SameName(info->WaveName, name))
            continue;
        wave = number;
        if (info->BadDataSettedFlag == flag)
            return true;
        info->BadDataSettedFlag = flag;
        return dao->UpdateChnnelInfo(info.get()) == 1;
    }
    // No channel of that name: nothing to flag.
    wave = -1;
    return true;
}

// `channel` is a position in m_channels, not a wave number. Each early exit leaves the database
// and the lists as they were.
CBadDataRuleLogic::AddResult CBadDataRuleLogic::Add(int channel, const std::string& lowerText,
                                                    const std::string& upperText) {
    if (channel < 0 || channel >= static_cast<int>(m_channels.size())) {
        if (Surface() != nullptr)
            Surface()->ShowControlBalloon(kChannelCombo, "ANALYSIS_Dlg_Rule_BadData_Add_Channel_Name",
                                          "RA_Dlg_MessageBox_Content_ChooseChannel");
        return AddResult::NoChannel;
    }
    const int lower = ReadLimit(lowerText);
    const int upper = ReadLimit(upperText);
    if (!(lower < upper)) {
        if (Surface() != nullptr)
            Surface()->ShowControlBalloon(kUpperEdit, "ANALYSIS_Dlg_Rule_BadData_Add_Channel_Lower_Limit",
                                          "ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT");
        return AddResult::BadLimits;
    }
    const ChannelItem item = m_channels[static_cast<std::size_t>(channel)];
    Entity::RuleBadData rule;
    rule.ChannelName = item.name;
    rule.LowerLimit = lower;
    rule.UpperLimit = upper;

    WriteChain chain(DbPath());
    auto* dao = chain.Next<DAL::CRuleBadDataDao>();
    int wave = -1;
    bool ok = dao != nullptr && dao->AddInfo(rule) == 1;
    if (ok) {
        // Registered only once the insert has succeeded, so that a failed insert cannot lead to
        // deleting a row that was already stored under this name.
        chain.OnFailure([&chain, name = item.name] {
            if (auto* undo = chain.Next<DAL::CRuleBadDataDao>())
                undo->DeleteInfo(name);
        });
        ok = WriteChannelFlag(chain, item.name, 1, wave);
    }
    if (!ok) {
        chain.Rollback();
        if (Surface() != nullptr)
            Surface()->ShowWriteError(kWriteFailedKey);
        return AddResult::WriteFailed;
    }
    Rules()->m_badDataRules.push_back(rule);
    m_limits.push_back({rule.ChannelName, std::to_string(lower), std::to_string(upper)});
    // The channel now has a rule and is no longer offered. The index is still valid because
    // nothing has touched m_channels since the check at the top.
    m_channels.erase(m_channels.begin() + channel);
    return AddResult::Added;
}

bool CBadDataRuleLogic::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_limits.size()))
        return false;
    // A copy is needed: the name is still used after the row it comes from has been erased.
    const std::string name = m_limits[static_cast<std::size_t>(row)].channel;
    auto& rules = Rules()->m_badDataRules;
    // The undo has to restore the stored limits. They are taken from the shared rule because the
    // row may hold edited text that was never saved.
    const auto bound = std::find_if(rules.begin(), rules.end(),
                                    [&](const Entity::RuleBadData& r) { return r.ChannelName == name; });
    WriteChain chain(DbPath());
    auto* dao = chain.Next<DAL::CRuleBadDataDao>();
    int wave = -1;
    bool ok = dao != nullptr && dao->DeleteInfo(name) == 1;
    if (ok && bound != rules.end()) {
        chain.OnFailure([&chain, stored = *bound] {
            if (auto* undo = chain.Next<DAL::CRuleBadDataDao>())
                undo->AddInfo(stored);
        });
    }
    ok = ok && WriteChannelFlag(chain, name, 0, wave);
    if (!ok) {
        chain.Rollback();
        if (Surface() != nullptr)
            Surface()->ShowWriteError(kWriteFailedKey);
        return false;
    }
    m_limits.erase(m_limits.begin() + row);
    // A wave of -1 means the database has no such channel, so there is nothing to offer again.
    // Otherwise the channel goes to the end of the list, and the next Load puts it in order.
    if (wave >= 0)
        m_channels.push_back({name, wave});
    rules.erase(std::remove_if(rules.begin(), rules.end(),
                               [&](const Entity::RuleBadData& r) { return r.ChannelName == name; }),
                rules.end());
    return true;
}

// Stops at the first fault and points the balloon at its cell, the sub-type labels before the
// limits. A part that was not edited is not checked, but one edited limit has all rows checked.
bool CBadDataRuleLogic::Check() {
    if (m_grid.Changed()) {
        const int row = m_grid.FirstEmptyLabel();
        if (row >= 0) {
            if (Surface() != nullptr)
                Surface()->ShowCellBalloon(kSubTypeGrid, row, CSubTypeGrid::kLabelColumn,
                                           "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY");
            return false;
        }
    }
    if (!m_limitsChanged)
        return true;
    for (int i = 0; i < static_cast<int>(m_limits.size()); ++i) {
        const auto& limit = m_limits[static_cast<std::size_t>(i)];
        int lower = 0;
        int upper = 0;
        const char* fault = nullptr;
        // Stays on the lower column unless the upper text is not a number, so a crossed pair such
        // as 50 and 20 is shown at the lower cell.
        int column = kLowerColumn;
        if (!ParseInt(limit.lower, lower)) {
            fault = "ANALYSIS_LIMIT_MUST_BE_INTEGER";
        } else if (!ParseInt(limit.upper, upper)) {
            fault = "ANALYSIS_LIMIT_MUST_BE_INTEGER";
            column = kUpperColumn;
        } else if (!(lower < upper)) {
            fault = "ANALYSIS_LOWER_LIMIT_MUST_LESS_THAN_UPPER_LIMIT";
        }
        if (fault != nullptr) {
            if (Surface() != nullptr)
                Surface()->ShowCellBalloon(kLimitGrid, i, column, fault);
            return false;
        }
    }
    return true;
}

// Writes the sub-types, then every changed limit, and only then updates the shared rules. If the
// third limit fails, the rollback covers the two before it and the sub-types, and the edits remain
// pending in the rows.
bool CBadDataRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    CAnalysisRules& rules = *Rules();
    WriteChain chain(path);
    // Read once, because the grid is refilled before the last use of this value.
    const bool display = m_grid.Changed();
    if (display) {
        const auto before = rules.m_badDataSubTypes;
        auto* dao = chain.Next<DAL::CEventTypeToSubTypeDao>();
        // Can leave without a rollback, since no earlier write exists to be undone.
        if (dao == nullptr || dao->UpdateEventDetailInfo(m_grid.Applied(before)) != 1)
            return false;
        chain.OnFailure([&chain, before] {
            if (auto* undo = chain.Next<DAL::CEventTypeToSubTypeDao>())
                undo->UpdateEventDetailInfo(before);
        });
    }
    // The rules after the write, matched to the rows by channel name.
    auto limits = rules.m_badDataRules;
    if (m_limitsChanged) {
        for (const auto& row : m_limits) {
            for (auto& rule : limits) {
                if (rule.ChannelName != row.channel)
                    continue;
                int lower = 0;
                int upper = 0;
                if (!ParseInt(row.lower, lower) || !ParseInt(row.upper, upper)) {
                    chain.Rollback();
                    return false;
                }
                // Compares numbers and not text, so an edit that ends at the same values costs no
                // write. The break leaves only the inner loop.
                if (lower == rule.LowerLimit && upper == rule.UpperLimit)
                    break;
                // Copied before the new limits are set, as the undo needs the old ones.
                const Entity::RuleBadData before = rule;
                rule.LowerLimit = lower;
                rule.UpperLimit = upper;
                auto* dao = chain.Next<DAL::CRuleBadDataDao>();
                if (dao == nullptr || dao->UpdateInfo(rule) != 1) {
                    chain.Rollback();
                    return false;
                }
                chain.OnFailure([&chain, before] {
                    if (auto* undo = chain.Next<DAL::CRuleBadDataDao>())
                        undo->UpdateInfo(before);
                });
                break;
            }
        }
    }

    if (display) {
        rules.m_badDataSubTypes = m_grid.Applied(rules.m_badDataSubTypes);
        // m_allSubTypes holds these rows too. They are matched by type and sub-type number
        // together, so both lists show the same labels.
        for (auto& row : rules.m_allSubTypes)
            for (const auto& changed : rules.m_badDataSubTypes)
                if (row.EventType_Number == changed.EventType_Number &&
                    row.EventType_SubtypeNumber == changed.EventType_SubtypeNumber)
                    row = changed;
        m_grid.Fill(rules.m_badDataSubTypes);
    }
    // `limits` was a working copy until here, which is why the failure exits above leave the
    // shared rules untouched.
    rules.m_badDataRules.assign(limits.begin(), limits.end());
    m_limitsChanged = false;
    // Comes last so that whoever is told finds the new rules in place. A change of limits alone
    // sends no notice.
    if (display)
        DisplayChanged(kDisplayCode);
    return true;
}

} // namespace QEL::VY7::Common::Rules
