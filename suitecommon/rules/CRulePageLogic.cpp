/*
 * Holds the steps shared by the rule logics: checking entries, writing sub-types and carrying the
 * result into the shared rules. Apply runs Check, HasChanged and SetInfoToSignalDB in that order
 * and stops at the first one that settles the outcome. Writes go through a WriteChain, whose data
 * access objects hand one connection along, and which keeps undo steps for a later failure. The
 * shared lists change only in CommitSubTypes, meant to be called once everything is written.
 */
#include "suitecommon/rules/CRulePageLogic.h"

#include "studystore/CEventTypeToSubTypeDao.h"
#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/review/CIAnalysisRuleHandler.h"
#include "suitecommon/rules/CSubTypeGrid.h"

namespace QEL::VY7::Common::Rules {

// Surface and handler may be null and are tested before use; `rules` is used without a test, so it
// must be valid.
CRulePageLogic::CRulePageLogic(unsigned model, std::filesystem::path dbPath, CAnalysisRules* rules,
                               CIAnalysisRuleHandler* handler, CRulePageSurface* surface)
    : m_model(model), m_dbPath(std::move(dbPath)), m_rules(rules), m_handler(handler), m_surface(surface) {}

CRulePageLogic::~CRulePageLogic() = default;

bool CRulePageLogic::Apply() {
    if (!Check())
        return false;
    // Nothing to write counts as success, and the database is not opened.
    if (!HasChanged())
        return true;
    if (SetInfoToSignalDB(m_dbPath))
        return true;
    if (m_surface != nullptr)
        m_surface->ShowWriteError(kWriteFailedKey);
    return false;
}

bool CRulePageLogic::CheckInt(const std::string& text, int edit, const char* caption, int low, int high,
                              int& value) const {
    int parsed = 0;
    // Both bounds are included: with 1 to 90, "90" passes and "91" is refused. On refusal `value`
    // keeps what it had.
    if (ParseInt(text, parsed) && parsed >= low && parsed <= high) {
        value = parsed;
        return true;
    }
    if (m_surface != nullptr)
        m_surface->ShowControlBalloon(edit, caption, "ANALYSIS_EFFECTIVE_INTERVAL", low, high);
    return false;
}

bool CRulePageLogic::CheckLabels(const CSubTypeGrid& grid, int gridId) const {
    // Only an edited grid is checked, so an empty label that was already stored does not block the
    // page.
    if (!grid.Changed())
        return true;
    const int row = grid.FirstEmptyLabel();
    if (row < 0)
        return true;
    if (m_surface != nullptr)
        m_surface->ShowCellBalloon(gridId, row, CSubTypeGrid::kLabelColumn,
                                   "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY");
    return false;
}

bool CRulePageLogic::WriteSubTypes(WriteChain& chain, const CSubTypeGrid& grid, int mainType, bool& display) {
    display = false;
    const auto* list = m_rules->SubTypesOf(mainType);
    if (!grid.Changed() || list == nullptr)
        return true;
    // A copy, because the undo step below must still hold the old rows when it runs.
    const auto before = *list;
    auto* dao = chain.Next<DAL::CEventTypeToSubTypeDao>();
    if (dao == nullptr || dao->UpdateEventDetailInfo(grid.Applied(before)) != 1)
        return false;
    // Registered only after the update succeeded, so Rollback restores just what was really
    // written. The step keeps a reference to the chain and must run while it exists.
    chain.OnFailure([&chain, before] {
        if (auto* undo = chain.Next<DAL::CEventTypeToSubTypeDao>())
            undo->UpdateEventDetailInfo(before);
    });
    display = true;
    return true;
}

void CRulePageLogic::CommitSubTypes(CSubTypeGrid& grid, int mainType) {
    auto* list = m_rules->SubTypesOf(mainType);
    if (list == nullptr)
        return;
    if (grid.Changed()) {
        *list = grid.Applied(*list);
        // The full catalogue holds every main type; only this one's rows follow.
        for (auto& row : m_rules->m_allSubTypes)
            for (const auto& changed : *list)
                if (row.EventType_Number == changed.EventType_Number &&
                    row.EventType_SubtypeNumber == changed.EventType_SubtypeNumber)
                    row = changed;
    }
    // Done for an unchanged grid too, so the model starts again from the shared list.
    grid.Fill(*list);
}

void CRulePageLogic::DisplayChanged(unsigned code) const {
    if (m_handler != nullptr)
        m_handler->OnEventDisplayChange(code);
}

void CRulePageLogic::WaveChanged(unsigned code) const {
    if (m_handler != nullptr)
        m_handler->OnEventWaveSelectChange(code);
}

CRulePageLogic::WriteChain::WriteChain(std::filesystem::path path) : m_path(std::move(path)) {}

bool CRulePageLogic::WriteChain::Attach(std::unique_ptr<DAL::CBaseDao> dao) {
    // A missing database is not created by a write.
    if (m_daos.empty() && !std::filesystem::exists(m_path))
        return false;
    // The first object opens the file and each later one takes over from the one before, so the
    // chain has to keep them in order.
    const int ok = m_daos.empty() ? dao->Open(m_path) : dao->OpenAndTakeover(m_daos.back().get());
    m_daos.push_back(std::move(dao));
    return ok == 1;
}

void CRulePageLogic::WriteChain::Rollback() {
    // Newest first, so each step meets the state its write left behind. Clearing the list
    // afterwards makes a second Rollback do nothing.
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        (*it)();
    m_undo.clear();
}

} // namespace QEL::VY7::Common::Rules
