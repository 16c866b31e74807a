/*
 * Loads one page's sub-type rows, channel choices and snore sensitivity from the shared rules,
 * checks the edits and writes them to a database. Load fills the working state and Check turns the
 * typed sensitivity into a number, so Check has to succeed before SetInfoToSignalDB can save that
 * number. All writes of one save go through a single WriteChain, and each successful write
 * registers the step that undoes it. The shared rules are changed only after the last write has
 * succeeded, and the handler is told after that, so a failed save leaves the rules and the pending
 * edits as they were.
 */
#include "suitecommon/rules/CSubTypeRuleLogic.h"

#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CRuleSnoreEventDao.h"
#include "studystore/CTechnicianMarkerDao.h"
#include "suitecommon/review/CAnalysisRules.h"

namespace QEL::VY7::Common::Rules {

namespace {

// Returns copies, so the grid and the undo data never point into the shared marker list.
std::vector<Entity::TechnMarker> TechnicianMarkersOf(const std::vector<Entity::TechnMarker>& all) {
    std::vector<Entity::TechnMarker> out;
    for (const auto& marker : all)
        if (marker.Property == 4)
            out.push_back(marker);
    return out;
}

} // namespace

CSubTypeRuleLogic::CSubTypeRuleLogic(RulePage page, unsigned model, std::filesystem::path dbPath,
                                     CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                     CRulePageSurface* surface)
    : CRulePageLogic(model, std::move(dbPath), rules, handler, surface), m_page(page) {}

int CSubTypeRuleLogic::GridId() const {
    switch (m_page) {
        case RulePage::Arousal:
            return 7095;
        case RulePage::EyeMovement:
            return 7097;
        case RulePage::Character:
            return 7121;
        case RulePage::Snore:
            return 7140;
        default:
            return 7203;
    }
}

// The number selects the sub-type list and, shifted left by 8, forms the change code: snore gives
// 6 << 8 = 0x600. Technician notes fall to the default 9, which this class uses only for that
// code, because their rows come from the marker list instead.
unsigned CSubTypeRuleLogic::MainType() const {
    switch (m_page) {
        case RulePage::Arousal:
            return 3;
        case RulePage::EyeMovement:
            return 11;
        case RulePage::Character:
            return 10;
        case RulePage::Snore:
            return 6;
        default:
            return 9;
    }
}

// The loops over channel lists stop at this count, so a page without a second list never touches
// m_second, and eye movement and technician notes touch neither.
int CSubTypeRuleLogic::ChannelListCount() const {
    switch (m_page) {
        case RulePage::Arousal:
        case RulePage::Snore:
            return 1;
        case RulePage::Character:
            return 2;
        default:
            return 0;
    }
}

// Needs non-null shared rules. Where no sub-type list exists for the main type, the grid keeps its
// current rows.
void CSubTypeRuleLogic::Load() {
    CAnalysisRules& rules = *Rules();
    if (m_page == RulePage::TechnicianNotes)
        m_grid.Fill(TechnicianMarkersOf(rules.m_technMarkers));
    else if (const auto* list = rules.SubTypesOf(static_cast<int>(MainType())))
        m_grid.Fill(*list);
    switch (m_page) {
        case RulePage::Arousal:
            m_first.Fill(rules.m_arousalWaveSelect);
            break;
        case RulePage::Snore:
            m_first.Fill(rules.m_snoreWaveSelect);
            break;
        case RulePage::Character:
            m_first.Fill(rules.m_kComplexWaveSelect);
            m_second.Fill(rules.m_spindleWaveSelect);
            break;
        default:
            break;
    }
    // Read on every page, but HasSensitivity() keeps it out of checks and writes everywhere except
    // on the snore page.
    m_sensitivity = rules.m_ruleSnore.Sensibility;
    m_sensitivityText = std::to_string(m_sensitivity);
}

// Stops at the first fault, so at most one balloon is shown per call. The surface may be null; the
// result is the same without it.
bool CSubTypeRuleLogic::Check() {
    if (m_grid.Changed()) {
        const int row = m_grid.FirstEmptyLabel();
        if (row >= 0) {
            if (Surface() != nullptr)
                Surface()->ShowCellBalloon(GridId(), row, CSubTypeGrid::kLabelColumn,
                                           "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY");
            return false;
        }
    }
    if (HasSensitivity()) {
        int value = 0;
        // The range is tested only once the text has parsed. 0 and 101 are refused, 1 and 100
        // pass.
        if (!ParseInt(m_sensitivityText, value) || value < kSensitivityMin || value > kSensitivityMax) {
            if (Surface() != nullptr)
                Surface()->ShowControlBalloon(kSensitivityEdit, "PublicText_Filter_Sensitivity",
                                              "ANALYSIS_EFFECTIVE_INTERVAL", kSensitivityMin,
                                              kSensitivityMax);
            return false;
        }
        // SetInfoToSignalDB compares and writes this number, not the text.
        m_sensitivity = value;
    }
    return true;
}

// The grid reports a change after any edit, even one that restores the old value. The sensitivity
// is compared by value instead: going from 50 to 60 and back to 50 is no change, while text that
// does not parse counts as one.
bool CSubTypeRuleLogic::HasChanged() const {
    if (m_grid.Changed())
        return true;
    for (int i = 0; i < ChannelListCount(); ++i)
        if ((i == 0 ? m_first : m_second).Changed())
            return true;
    if (HasSensitivity()) {
        int value = 0;
        return !ParseInt(m_sensitivityText, value) || value != Rules()->m_ruleSnore.Sensibility;
    }
    return false;
}

// Returns true when there is nothing to write. The shared rules are only read here;
// SetInfoToSignalDB updates them later.
bool CSubTypeRuleLogic::WriteSubTypes(WriteChain& chain) {
    if (!m_grid.Changed())
        return true;
    CAnalysisRules& rules = *Rules();
    if (m_page == RulePage::TechnicianNotes) {
        const auto before = TechnicianMarkersOf(rules.m_technMarkers);
        auto* dao = chain.Next<DAL::CTechnicianMarkerDao>();
        if (dao == nullptr || dao->UpdateMarkerInfo(m_grid.Applied(before)) != 1)
            return false;
        // The undo step owns its copy of the old rows but holds the chain by reference, so it may
        // run only while the chain exists.
        chain.OnFailure([&chain, before] {
            if (auto* undo = chain.Next<DAL::CTechnicianMarkerDao>())
                undo->UpdateMarkerInfo(before);
        });
        return true;
    }
    const auto* list = rules.SubTypesOf(static_cast<int>(MainType()));
    if (list == nullptr)
        return true;
    // Copied before the update, so the same rows serve as the base for the edits and as the undo
    // data.
    const auto before = *list;
    auto* dao = chain.Next<DAL::CEventTypeToSubTypeDao>();
    if (dao == nullptr || dao->UpdateEventDetailInfo(m_grid.Applied(before)) != 1)
        return false;
    chain.OnFailure([&chain, before] {
        if (auto* undo = chain.Next<DAL::CEventTypeToSubTypeDao>())
            undo->UpdateEventDetailInfo(before);
    });
    return true;
}

// Writes only the lists whose choice changed and collects one code for each. After a failure the
// codes may be incomplete; the caller returns without using them.
bool CSubTypeRuleLogic::WriteChannels(WriteChain& chain, std::vector<unsigned>& codes) {
    for (int i = 0; i < ChannelListCount(); ++i) {
        CChannelChoice& list = i == 0 ? m_first : m_second;
        if (!list.Changed())
            continue;
        const int wave = list.SelectedWave();
        const int old = list.SavedWave();
        if (m_page == RulePage::Character) {
            // List 0 (K-complex) becomes sub-type 1 with code 0xA01, and list 1 (spindle) becomes
            // sub-type 2 with code 0xA02.
            const int subType = i + 1;
            auto* dao = chain.Next<DAL::CCharacteristicWaveSelectDao>();
            if (dao == nullptr || dao->SetNewMainWave(subType, wave) != 1)
                return false;
            chain.OnFailure([&chain, subType, old] {
                if (auto* undo = chain.Next<DAL::CCharacteristicWaveSelectDao>())
                    undo->SetNewMainWave(subType, old);
            });
            codes.push_back(0xA00u | static_cast<unsigned>(subType));
        } else {
            const int type = static_cast<int>(MainType());
            auto* dao = chain.Next<DAL::CEventWaveSelectDao>();
            if (dao == nullptr || dao->SetNewMainWave(type, wave) != 1)
                return false;
            chain.OnFailure([&chain, type, old] {
                if (auto* undo = chain.Next<DAL::CEventWaveSelectDao>())
                    undo->SetNewMainWave(type, old);
            });
            // Arousal gives 0x300 and snore 0x600; no sub-type is added, since these pages have a
            // single list.
            codes.push_back(MainType() << 8);
        }
    }
    return true;
}

bool CSubTypeRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    CAnalysisRules& rules = *Rules();
    WriteChain chain(path);
    // Remembered now because the changed flag is cleared before the handler is told.
    const bool display = m_grid.Changed();
    if (!WriteSubTypes(chain)) {
        chain.Rollback();
        return false;
    }
    const bool sensitivity = HasSensitivity() && m_sensitivity != rules.m_ruleSnore.Sensibility;
    if (sensitivity) {
        // The update takes a whole record, so the other snore settings are carried over from the
        // shared rule.
        Entity::RuleSnore rule = rules.m_ruleSnore;
        rule.Sensibility = m_sensitivity;
        auto* dao = chain.Next<DAL::CRuleSnoreEventDao>();
        if (dao == nullptr || dao->UpdateInfo(rule) != 1) {
            chain.Rollback();
            return false;
        }
        // Still the old record, because the shared rule is not touched until every write is done.
        const Entity::RuleSnore before = rules.m_ruleSnore;
        chain.OnFailure([&chain, before] {
            if (auto* undo = chain.Next<DAL::CRuleSnoreEventDao>())
                undo->UpdateInfo(before);
        });
    }
    std::vector<unsigned> waveCodes;
    if (!WriteChannels(chain, waveCodes)) {
        chain.Rollback();
        return false;
    }

    // Everything is written: the shared rules follow, then the handler.
    if (display) {
        if (m_page == RulePage::TechnicianNotes) {
            rules.m_technMarkers = m_grid.Applied(rules.m_technMarkers);
        } else if (auto* list = rules.SubTypesOf(static_cast<int>(MainType()))) {
            *list = m_grid.Applied(*list);
            // The full catalogue holds every main type; only this one's rows follow.
            for (auto& row : rules.m_allSubTypes)
                for (const auto& changed : *list)
                    if (row.EventType_Number == changed.EventType_Number &&
                        row.EventType_SubtypeNumber == changed.EventType_SubtypeNumber)
                        row = changed;
        }
    }
    if (sensitivity)
        rules.m_ruleSnore.Sensibility = m_sensitivity;
    // The same Changed() test as in WriteChannels, so exactly the lists that were written are
    // committed.
    for (int i = 0; i < ChannelListCount(); ++i) {
        CChannelChoice& list = i == 0 ? m_first : m_second;
        if (!list.Changed())
            continue;
        switch (m_page) {
            case RulePage::Arousal:
                list.Commit(rules.m_arousalWaveSelect);
                break;
            case RulePage::Snore:
                list.Commit(rules.m_snoreWaveSelect);
                break;
            default:
                list.Commit(i == 0 ? rules.m_kComplexWaveSelect : rules.m_spindleWaveSelect);
                break;
        }
    }
    // Cleared explicitly because the refill, which also clears the flag, is skipped when there is
    // no list. Refilling shows labels as stored: trimmed, or the default text where the label was
    // saved empty.
    m_grid.ClearChanged();
    if (m_page == RulePage::TechnicianNotes)
        m_grid.Fill(TechnicianMarkersOf(rules.m_technMarkers));
    else if (const auto* list = rules.SubTypesOf(static_cast<int>(MainType())))
        m_grid.Fill(*list);
    // Sent last, so a handler that reads the shared rules sees the new values. A change of
    // sensitivity alone sends neither kind of notice.
    if (display)
        DisplayChanged(MainType() << 8);
    for (const unsigned code : waveCodes)
        WaveChanged(code);
    return true;
}

} // namespace QEL::VY7::Common::Rules
