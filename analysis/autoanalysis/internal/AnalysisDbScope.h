#pragma once
// Opens the analysis database on the worker's accessor for one pass and
// closes it on every way out.

#include "analysis/autoanalysis/PassSteps.h"

#include "analysis/shell/CStudyDatabase.h"

namespace QEL::VY7::Analysis::Auto {

class AnalysisDbScope {
public:
    AnalysisDbScope(CStudyDatabase& db, const PassContext& context)
        : m_db(db), m_open(db.OpenAnalysisDb(context.analysisFolder) == 1) {}
    ~AnalysisDbScope() { m_db.CloseAnalysisDb(); }
    AnalysisDbScope(const AnalysisDbScope&) = delete;
    AnalysisDbScope& operator=(const AnalysisDbScope&) = delete;
    bool IsOpen() const { return m_open; }

private:
    CStudyDatabase& m_db;
    bool m_open;
};

} // namespace QEL::VY7::Analysis::Auto
