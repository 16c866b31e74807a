/*
 * Works out which language the review program would start in and prints its name. Run settles the
 * stored name first, from --stored or from the system database under --root. It then checks the
 * language folder and passes folder, stored name and system language to the start-up code, which
 * leaves its choice in a context made just for this call.
 */
#include "tools/src/analysis-cli/CLangCommand.h"

#include "tools/src/make-study/CStudyRoot.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CStartupLanguage.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/CSystemConfigDao.h"

#include <filesystem>

namespace QEL::Tools::AnalysisCli {

namespace fs = std::filesystem;

const char* CLangCommand::Usage() {
    return "  lang --dir DIR [--stored NAME] [--root OUT]\n"
           "      the start-up language with the language folder DIR: the stored name (--stored,\n"
           "      else the one in the system database of OUT), else the system's language, else\n"
           "      the first language of DIR; prints its name\n";
}

const std::set<std::string>& CLangCommand::Options() {
    static const std::set<std::string> options = {"dir", "stored", "root"};
    return options;
}

int CLangCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("dir") || !args.positional.empty()) {
        error = "lang takes --dir DIR";
        return 2;
    }
    std::string stored = args.Get("stored");
    // An explicit --stored wins: with both options given, the database under --root is not looked
    // at. With neither, the stored name is whatever Get returns for an option not given.
    if (!args.Has("stored") && args.Has("root")) {
        const fs::path sysDb = MakeStudy::CStudyRoot::AppPathOf(args.Get("root")).GetSysDBPath();
        std::error_code code;
        // The error_code overload reports a file system error as false, so a bad path ends in the
        // message below and not in an exception.
        if (!fs::is_regular_file(sysDb, code)) {
            error = "no system database in " + args.Get("root");
            return 1;
        }
        VY7::DAL::CSystemConfigDao(sysDb, fs::path(args.Get("root")) / MakeStudy::CStudyRoot::kProgramFolder)
            .GetDefaultLanguage(stored);
    }
    const fs::path dir = args.Get("dir");
    std::error_code code;
    if (!fs::is_directory(dir, code)) {
        error = "the language folder " + dir.string() + " does not exist";
        return 1;
    }
    VY7::Analysis::AnalysisContext context;
    LANGPACK::CQelLangPack langPack;
    if (!VY7::Analysis::CStartupLanguage::InitLang(context, langPack, dir, stored,
                                                   LANGPACK::CQelLangPack::GetSystemDefaultLangType())) {
        error = "no language can be loaded from " + dir.string();
        return 1;
    }
    // The name comes from the context that InitLang was given, not from `stored`, so a fallback
    // shows up in the output.
    output = context.m_strLanguage + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
