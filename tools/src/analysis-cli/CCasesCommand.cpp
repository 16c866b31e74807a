/*
 * Prints the rows of the case list as text, one case per line with fields parted by bars. The
 * options become four switches: the evaluated pair is handed to the list's own filter, while the
 * cloud and local pair is applied here as the rows are walked. Cases the list left out are named
 * on standard error, so standard output keeps to the rows.
 */
#include "tools/src/analysis-cli/CCasesCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"

#include "analysis/shell/CCaseList.h"

#include <cstdio>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

namespace {

// A 0|1 option; `fallback` when it is not given. False for any other value.
bool Flag(const CliArguments& args, const std::string& name, bool fallback, bool& value) {
    if (!args.Has(name)) {
        value = fallback;
        return true;
    }
    const std::string& text = args.Get(name);
    // The value is written even for a bad text, so it may be used only when the function returns
    // true: "2" stores false and returns false.
    value = text == "1";
    return text == "0" || text == "1";
}

} // namespace

const char* CCasesCommand::Usage() {
    return "  cases --root OUT [--cloud 0|1] [--local 0|1] [--evaluated 0|1] [--not-evaluated 0|1]\n"
           "      the rows of the case dialog: GUID|analysed|report|EDF|video|name|gender|start|\n"
           "      duration|record number|technician|protocol|model|data source|imported; --cloud and\n"
           "      --local keep cases from the cloud or from here, --evaluated and --not-evaluated are\n"
           "      the dialog's two check boxes (all 1 by default)\n";
}

const std::set<std::string>& CCasesCommand::Options() {
    static const std::set<std::string> options = {"root", "cloud", "local", "evaluated", "not-evaluated"};
    return options;
}

int CCasesCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    bool cloud = true, local = true, evaluated = true, notEvaluated = true;
    if (!args.Has("root") || !args.positional.empty() || !Flag(args, "cloud", true, cloud) ||
        !Flag(args, "local", true, local) || !Flag(args, "evaluated", true, evaluated) ||
        !Flag(args, "not-evaluated", true, notEvaluated)) {
        error = "cases takes --root OUT and the filters as 0 or 1";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    // Checked before the list is loaded, so a root without a usable system database gets its own
    // error text.
    if (!session.IsValid(error))
        return 1;
    CCaseList cases(session.AppPath(), session, session.Lang());
    if (!cases.Load()) {
        error = "the cases cannot be read";
        return 1;
    }
    // A case whose database cannot be taken is left out by the list, said why.
    for (const CCaseList::LeftOutCase& left : cases.LeftOut())
        std::fprintf(stderr, "analysis-cli: case %s is not listed: %s\n", left.guid.c_str(),
                     left.why.c_str());
    // Both parameters are plain switches and the not-evaluated one comes first; swapping them
    // would still compile. The filter has to be set before the rows are read.
    cases.SetFilter(notEvaluated, evaluated);
    const auto mark = [](bool set) { return set ? "1" : "0"; };
    for (const CaseListRow& row : cases.Rows()) {
        const VY7::Entity::Patient& patient = cases.Cases()[row.caseIndex];
        // The upper 16 bits tell the origin: 0x00010002 shifted gives 1 and counts as cloud, while
        // 0x00020000 gives 2 and counts as local, like every value but 1. The cast to unsigned
        // keeps a negative number from shifting in sign bits.
        const bool fromCloud = (static_cast<unsigned>(patient.DataSource) >> 16) == 1;
        // With both switches at 0 each row is skipped, and the command still ends with 0 and empty
        // output.
        if ((fromCloud && !cloud) || (!fromCloud && !local))
            continue;
        // The field order is the one Usage promises, so a change here needs the same change there.
        output += patient.GUID + "|" + mark(row.analysed) + "|" + mark(row.reported) + "|" + mark(row.edf) +
                  "|" + mark(row.video) + "|" + row.name + "|" + row.gender + "|" + row.startTime + "|" +
                  row.duration + "|" + row.medicalRecordNumber + "|" + row.watchKeeper + "|" +
                  row.protocolName + "|" + row.deviceModel + "|" + row.dataSource + "|" + row.downloadTime +
                  "\n";
    }
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
