#include "suitecommon/rules/CRulePageLogic.h"

#include "suitecommon/review/CIAnalysisRuleHandler.h"

namespace QEL::VY7::Common::Rules {

CRulePageLogic::CRulePageLogic(unsigned model, std::filesystem::path dbPath, CAnalysisRules* rules,
                               CIAnalysisRuleHandler* handler, CRulePageSurface* surface)
    : m_model(model), m_dbPath(std::move(dbPath)), m_rules(rules), m_handler(handler), m_surface(surface) {}

CRulePageLogic::~CRulePageLogic() = default;

bool CRulePageLogic::Apply() {
    if (!Check())
        return false;
    if (!HasChanged())
        return true;
    if (SetInfoToSignalDB(m_dbPath))
        return true;
    if (m_surface != nullptr)
        m_surface->ShowWriteError(kWriteFailedKey);
    return false;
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
    const int ok = m_daos.empty() ? dao->Open(m_path) : dao->OpenAndTakeover(m_daos.back().get());
    m_daos.push_back(std::move(dao));
    return ok == 1;
}

void CRulePageLogic::WriteChain::Rollback() {
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        (*it)();
    m_undo.clear();
}

} // namespace QEL::VY7::Common::Rules
