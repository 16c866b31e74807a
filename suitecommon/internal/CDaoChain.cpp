/*
 * Owns a row of table objects, starting with the config table, and lets each new one take the
 * connection from the last. The first failure makes Result 0 for good.
 */
#include "suitecommon/internal/CDaoChain.h"

#include "studystore/CConfigDao.h"

namespace QEL::VY7::Common::internal {

CDaoChain::CDaoChain(const std::filesystem::path& path) {
    auto config = std::make_unique<QEL::VY7::DAL::CConfigDao>();
    m_open = config->Open(path) == 1;
    if (m_open && !config->IsTableExist(config->GetTableName()))
        m_ok = config->CreateTable() == 1;
    m_daos.push_back(std::move(config));
}

CDaoChain::~CDaoChain() {
    // Reverse order: the last holder closes the connection.
    while (!m_daos.empty())
        m_daos.pop_back();
}

QEL::VY7::DAL::CBaseDao* CDaoChain::Join(std::unique_ptr<QEL::VY7::DAL::CBaseDao> dao) {
    if (!m_open)
        return nullptr;
    // A failed object is destroyed on return and not added, so back() stays the last one that
    // joined.
    if (!dao->OpenAndTakeover(m_daos.back().get())) {
        m_ok = false;
        return nullptr;
    }
    m_daos.push_back(std::move(dao));
    return m_daos.back().get();
}

void CDaoChain::Create(std::unique_ptr<QEL::VY7::DAL::CBaseDao> dao, When when) {
    QEL::VY7::DAL::CBaseDao* joined = Join(std::move(dao));
    if (joined == nullptr)
        return;
    // CreateTable stands left of && so that it still runs after an earlier failure.
    if (when == When::Always || !joined->IsTableExist(joined->GetTableName()))
        m_ok = joined->CreateTable() == 1 && m_ok;
}

} // namespace QEL::VY7::Common::internal
