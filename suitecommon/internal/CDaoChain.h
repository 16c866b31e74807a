#pragma once
// Creates the tables of one database file over one shared connection: each
// table object takes the connection over from the previous one.

#include "studystore/CBaseDao.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace QEL::VY7::Common::internal {

class CDaoChain {
public:
    enum class When { Always, IfMissing };

    // Opens (and so creates) the file with the first object, the config table,
    // which is created when missing.
    explicit CDaoChain(const std::filesystem::path& path);
    ~CDaoChain();
    CDaoChain(const CDaoChain&) = delete;
    CDaoChain& operator=(const CDaoChain&) = delete;

    bool IsOpen() const { return m_open; }
    // Creates the table of `dao` (now or when missing); the result is kept.
    void Create(std::unique_ptr<QEL::VY7::DAL::CBaseDao> dao, When when);
    template <typename Dao>
    void Create(When when) {
        Create(std::make_unique<Dao>(), when);
    }
    // Chains `dao` on the connection without creating anything.
    QEL::VY7::DAL::CBaseDao* Join(std::unique_ptr<QEL::VY7::DAL::CBaseDao> dao);
    // 1 when the file opened and every creation that ran succeeded.
    int Result() const { return m_open && m_ok ? 1 : 0; }

private:
    std::vector<std::unique_ptr<QEL::VY7::DAL::CBaseDao>> m_daos;
    bool m_open = false;
    bool m_ok = true;
};

} // namespace QEL::VY7::Common::internal
