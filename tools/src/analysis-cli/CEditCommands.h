#pragma once
// Scoring by hand from the command line, as the signal view does it:
//   score --root OUT --case GUID --name NAME --pos S --screen S --stage CODE
//   add-event ... --channel CODE --from MS --to MS [--type T --sub S]
//   marker ... --kind lights-off|lights-on|user --at MS [--text TEXT]
//   set-property ... --channel CODE --label NAME --value TEXT
// Times are on the review axis. A refused edit prints its message key and
// exits 1.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CEditCommands {
public:
    static const char* Usage();
    static const std::set<std::string>& ScoreOptions();
    static const std::set<std::string>& AddEventOptions();
    static const std::set<std::string>& MarkerOptions();
    static const std::set<std::string>& SetPropertyOptions();
    // 0 stored, 1 refused or the study cannot be used, 2 usage.
    static int Score(const CliArguments& args, std::string& output, std::string& error);
    static int AddEvent(const CliArguments& args, std::string& output, std::string& error);
    static int Marker(const CliArguments& args, std::string& output, std::string& error);
    static int SetProperty(const CliArguments& args, std::string& output, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
