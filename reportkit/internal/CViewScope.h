#pragma once
// A view of one report operation: dropped before it is made (a crash of an
// earlier report may have left it) and dropped again on every way out of the
// operation, also when a query failed half-way.

#include "studystore/sqlite/SQLiteException.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <string>

namespace QEL::VY7::Report::internal {

class CViewScope {
public:
    // `definition` is the SELECT after "CREATE VIEW <name> AS ".
    CViewScope(Kompex::SQLiteStatement& statement, std::string name, const std::string& definition)
        : m_statement(statement), m_name(std::move(name)) {
        m_statement.ExecuteSql("DROP VIEW IF EXISTS " + m_name);
        m_statement.ExecuteSql("CREATE VIEW " + m_name + " AS " + definition);
    }
    ~CViewScope() {
        try {
            m_statement.ExecuteSql("DROP VIEW IF EXISTS " + m_name);
        } catch (const Kompex::SQLiteException&) {
            // The next report drops it before making it again.
        }
    }
    CViewScope(const CViewScope&) = delete;
    CViewScope& operator=(const CViewScope&) = delete;

private:
    Kompex::SQLiteStatement& m_statement;
    std::string m_name;
};

} // namespace QEL::VY7::Report::internal
