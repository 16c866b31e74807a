// rule-probe: the analysis rule pages' logic from the command line.
//   rule-probe pages MODEL                       page keys of the sheet's tree
//   rule-probe baddata OUT add LOWER UPPER [CHANNEL]
//   rule-probe baddata OUT delete [CHANNEL]      (the last limit row by default)
//   rule-probe baddata OUT list
//   rule-probe resp APNEA HYPOPNEA MIN MAX [OUT]  the respiration check; with OUT also Apply
//   rule-probe leg-duration TEXT                  the milliseconds a duration text is stored as
//   rule-probe st-preview R [RATE]                the ST preview's request and first sample index
// OUT is a record folder of make-study (OUT/Default/SingleAnalysis).

#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/rules/CBadDataRuleLogic.h"
#include "suitecommon/rules/CECGSTRuleLogic.h"
#include "suitecommon/rules/CPLMEventRuleLogic.h"
#include "suitecommon/rules/CRespiratoryRuleLogic.h"
#include "suitecommon/rules/CRuleSheetTree.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using namespace QEL::VY7::Common;
using namespace QEL::VY7::Common::Rules;

constexpr const char* kUsage = "usage: rule-probe pages MODEL\n"
                               "       rule-probe baddata OUT add LOWER UPPER [CHANNEL]\n"
                               "       rule-probe baddata OUT delete [CHANNEL]\n"
                               "       rule-probe baddata OUT list\n"
                               "       rule-probe resp APNEA HYPOPNEA MIN MAX [OUT]\n"
                               "       rule-probe leg-duration TEXT\n"
                               "       rule-probe st-preview R [RATE]\n";

// Prints what a page would show, in place of the window.
class PrintingSurface : public CRulePageSurface {
public:
    // The key of the last control balloon.
    std::string last;
    // Balloons and errors go to standard error, leaving standard output to the one-word results
    // and listings a script would read.
    void ShowCellBalloon(int grid, int row, int column, const std::string& key) override {
        std::cerr << "balloon " << grid << " row " << row << " column " << column << ": " << key << "\n";
    }
    void ShowControlBalloon(int control, const std::string&, const std::string& key, int, int) override {
        std::cerr << "balloon " << control << ": " << key << "\n";
        // Kept so that Respiration can name the reason on its "refused" line.
        last = key;
    }
    void ShowWriteError(const std::string& key) override { std::cerr << "error: " << key << "\n"; }
};

// Base 0 accepts the model as decimal or as hexadecimal with 0x. Empty text or trailing characters
// give the usage text and exit 2.
int Pages(const char* modelText) {
    char* end = nullptr;
    const unsigned long model = std::strtoul(modelText, &end, 0);
    if (end == modelText || *end != '\0') {
        std::cerr << kUsage;
        return 2;
    }
    for (const auto page : CRuleSheetTree::Pages(static_cast<unsigned>(model)))
        std::cout << CRuleSheetTree::PageKey(page) << "\n";
    return 0;
}

// Runs one bad-data command on the database below argv[2]. Exit 0 covers refusals and "nothing"
// too, 1 means a missing database or a failed write, and 2 a wrong command or argument count.
int BadData(int argc, char** argv) {
    const std::filesystem::path db = std::filesystem::path(argv[2]) / "Default" / "SingleAnalysis";
    // Tested before the load, so a mistyped folder is reported here and no rule page is built on
    // it.
    if (!std::filesystem::exists(db)) {
        std::cerr << "no analysis database " << db << "\n";
        return 1;
    }
    const std::string command = argv[3];
    CAnalysisRules rules;
    rules.Load(db);
    PrintingSurface surface;
    CBadDataRuleLogic page(kDeviceJ8Pro, db, &rules, nullptr, &surface);
    // Must come before the commands below, which look up rows and channels in what the page holds.
    page.Load();
    if (command == "list" && argc == 4) {
        for (const auto& row : page.Limits())
            std::cout << row.channel << " " << row.lower << " " << row.upper << "\n";
        return 0;
    }
    if (command == "add" && (argc == 6 || argc == 7)) {
        // Without CHANNEL the first channel is taken, or -1 when the page has none.
        int channel = page.Channels().empty() ? -1 : 0;
        if (argc == 7) {
            // Starts again from -1 so that an unknown name doesn't fall back to the first channel.
            // The loop has no break, so the last of several equal names wins.
            channel = -1;
            for (std::size_t i = 0; i < page.Channels().size(); ++i)
                if (page.Channels()[i].name == argv[6])
                    channel = static_cast<int>(i);
        }
        // The test for -1 guards the index, since the cast would turn -1 into a huge position.
        const std::string name = channel >= 0 ? page.Channels()[static_cast<std::size_t>(channel)].name : "";
        switch (page.Add(channel, argv[4], argv[5])) {
            case CBadDataRuleLogic::AddResult::Added:
                std::cout << "added " << name << "\n";
                return 0;
            case CBadDataRuleLogic::AddResult::WriteFailed:
                std::cout << "failed\n";
                return 1;
            // Any result other than Added or WriteFailed prints "refused" with exit 0: the page
            // turning down the limits is a valid answer, not a failure of the tool.
            default:
                std::cout << "refused\n";
                return 0;
        }
    }
    if (command == "delete" && (argc == 4 || argc == 5)) {
        // Cast before subtracting, so an empty list gives -1 and not a wrapped unsigned value.
        // Three rows give 2, the last one; -1 leads to "nothing" below.
        int row = static_cast<int>(page.Limits().size()) - 1;
        if (argc == 5) {
            // A channel without a limit row keeps -1; of several rows for one channel the last is
            // chosen.
            row = -1;
            for (std::size_t i = 0; i < page.Limits().size(); ++i)
                if (page.Limits()[i].channel == argv[4])
                    row = static_cast<int>(i);
        }
        // Copied before Delete, as the index may stand for another row, or none, afterwards.
        const std::string name = row >= 0 ? page.Limits()[static_cast<std::size_t>(row)].channel : "";
        if (row < 0) {
            std::cout << "nothing\n";
            return 0;
        }
        if (!page.Delete(row)) {
            std::cout << "failed\n";
            return 1;
        }
        std::cout << "deleted " << name << "\n";
        return 0;
    }
    // Reached by an unknown command or a wrong number of arguments. The database was looked up
    // first, so a missing one gives exit 1 even then.
    std::cerr << kUsage;
    return 2;
}

// Decimal only: "010" is 10, and "0x10" fails because parsing stops at the x. `value` is left
// alone on failure.
bool ReadInt(const char* text, int& value) {
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0')
        return false;
    value = static_cast<int>(parsed);
    return true;
}

int Respiration(int argc, char** argv) {
    CAnalysisRules rules;
    std::filesystem::path db;
    // Seven arguments mean OUT was given. Otherwise `db` stays empty and no rules are loaded,
    // which later marks the run as check only.
    if (argc == 7) {
        db = std::filesystem::path(argv[6]) / "Default" / "SingleAnalysis";
        if (!std::filesystem::exists(db)) {
            std::cerr << "no analysis database " << db << "\n";
            return 1;
        }
        rules.Load(db);
    }
    PrintingSurface surface;
    CRespiratoryRuleLogic page(kDeviceJ8Pro, db, &rules, nullptr, &surface);
    page.Load();
    // Same order as on the command line, since the loop pairs fields[i] with argv[2 + i]: argv[4],
    // for example, is MIN and goes to MinTime.
    const CRespiratoryRuleLogic::Field fields[] = {
        CRespiratoryRuleLogic::Apnea, CRespiratoryRuleLogic::Hypopnea, CRespiratoryRuleLogic::MinTime,
        CRespiratoryRuleLogic::MaxTime};
    for (int i = 0; i < 4; ++i)
        page.SetText(fields[i], argv[2 + i]);
    // The key printed is that of the last control balloon, or blank when the page showed none.
    if (!page.Check()) {
        std::cout << "refused " << surface.last << "\n";
        return 0;
    }
    if (db.empty()) {
        std::cout << "accepted\n";
        return 0;
    }
    // Asked before Apply, which could otherwise settle the difference and make every run look
    // unchanged. Apply runs in both cases.
    const bool changed = page.HasChanged();
    if (!page.Apply()) {
        std::cout << "failed\n";
        return 1;
    }
    std::cout << (changed ? "applied" : "unchanged") << "\n";
    return 0;
}

// A text that doesn't parse prints "refused" and still exits 0, so callers must read the output
// and not the exit code.
int LegDuration(const char* text) {
    int ms = 0;
    if (!ParseMilliseconds(text, ms)) {
        std::cout << "refused\n";
        return 0;
    }
    std::cout << ms << "\n";
    return 0;
}

int StPreview(int argc, char** argv) {
    int r = 0;
    int rate = 250;
    // RATE is read only when present and otherwise stays 250. Zero or negative rates are stopped
    // here and never reach PlanPreview.
    if (!ReadInt(argv[2], r) || (argc == 4 && (!ReadInt(argv[3], rate) || rate <= 0))) {
        std::cerr << kUsage;
        return 2;
    }
    const STPreviewPlan plan = CECGSTRuleLogic::PlanPreview(r, rate);
    std::cout << "request " << plan.requestStart << " " << plan.requestEnd << " first " << plan.first << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The argument counts tested here are what make the fixed argv indexes in the called functions
    // valid.
    if (argc == 3 && std::string(argv[1]) == "pages")
        return Pages(argv[2]);
    // Only a lower bound, enough for argv[2] and argv[3]; BadData checks the exact count for each
    // command itself.
    if (argc >= 4 && std::string(argv[1]) == "baddata")
        return BadData(argc, argv);
    if ((argc == 6 || argc == 7) && std::string(argv[1]) == "resp")
        return Respiration(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "leg-duration")
        return LegDuration(argv[2]);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "st-preview")
        return StPreview(argc, argv);
    std::cerr << kUsage;
    return 2;
}
