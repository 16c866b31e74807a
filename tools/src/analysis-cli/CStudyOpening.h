#pragma once
// What context, open-analysis and new-analysis share: choose the case as the
// case dialog's OK does, then open or create the analysis NAME as the
// analysis dialog's OK does, split the study's times as the program does
// after the dialogs, and print the context.

#include "tools/src/analysis-cli/CCliArguments.h"

#include <string>

namespace QEL::Tools::AnalysisCli {

class CCaseSession;

class CStudyOpening {
public:
    enum class Way {
        OpenOrCreate, // an existing analysis of that name is opened, else a new one is made
        Open,
        Create,
    };

    // The usage line of one of the three commands.
    static std::string Usage(const char* command, const char* what);
    static const std::set<std::string>& Options();
    // 0 done, 1 refused or failed (the message key on standard error), 2 usage.
    static int Run(Way way, const CliArguments& args, std::string& output, std::string& error);
    // Opens the existing analysis --name of --case in `session` as
    // open-analysis does (times split); 0 done, 1 failed with `error`.
    static int OpenExisting(const CliArguments& args, CCaseSession& session, std::string& error);
};

} // namespace QEL::Tools::AnalysisCli
