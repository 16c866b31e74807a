#pragma once
// The queries analysis-cli sql offers: each runs one query function of the
// study-database accessor with a fixed statement of the kind its callers use,
// the command's arguments bound, and prints the rows ("|" between fields).

#include "analysis/shell/CStudyDatabase.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace QEL::Tools::AnalysisCli {

// The databases a query may run on.
constexpr unsigned kSystem = 1;
constexpr unsigned kPatient = 2;
constexpr unsigned kAnalysis = 4;
constexpr unsigned kAny = kSystem | kPatient | kAnalysis;

// One run of a query: the open accessor, the database chosen, the arguments
// after the query name, the printed rows and the reason of a failure.
struct QueryCall {
    VY7::Analysis::CStudyDatabase& db;
    VY7::Analysis::StudyDb which;
    const std::vector<std::string>& args;
    std::string& out;
    std::string& error;

    // The argument `i` as a whole number; false (with `error`) when it is none.
    bool Int(std::size_t i, int& value) const;
    std::string Text(std::size_t i, const char* fallback) const {
        return i < args.size() ? args[i] : fallback;
    }
};

struct SqlQuery {
    const char* name;
    const char* arguments;
    unsigned dbs;
    std::size_t minArgs;
    std::size_t maxArgs;
    // 0 done, 1 failed, 2 wrong arguments.
    std::function<int(QueryCall&)> run;
};

class CSqlQueries {
public:
    static const std::vector<SqlQuery>& All();
};

} // namespace QEL::Tools::AnalysisCli
