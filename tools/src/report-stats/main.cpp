// report-stats: prints the report figures of one study, one line per text, for
// outside checks of the report library (not shipped).
//
//   report-stats --study DIR [--analysis NAME] [--start MS] [--end MS] [--tmp DIR] WHAT
//
// WHAT: patient, summary, arousal, respiratory, position, desat, spo2, ecg,
// legs, snore, pressure, titration, all (every figure) or charts (the eight
// pictures of the PDF report, their paths printed). Lines: NAME[i]=TEXT or
// NAME[row][i]=TEXT. The study, its analysis and its window are taken as the
// review program takes them (see the report test aids' ReportToolStudy).
// Exit 0; 3 with "nostages" when no stage is scored in the window (figures
// that need the sleep summary); 1 when a figure failed or the study cannot be
// read; 2 for a wrong command line.

#include "platform/langpack/CQelLangPack.h"
#include "reportkit/CExportCurves.h"
#include "reportkit/CReportStatistics.h"
#include "reportkit/ReportModule.h"
#include "reportkit/ReportTexts.h"
#include "suitecommon/CAppPath.h"
#include "tools/src/report-docs/ReportToolStudy.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace QEL::VY7::Report;

namespace {

const std::string kUsage =
    std::string("usage: report-stats --study DIR [--analysis NAME] [--start MS] [--end MS] [--tmp DIR] WHAT\n"
                "  WHAT: patient summary arousal respiratory position desat spo2 ecg legs snore pressure\n"
                "        titration all charts\n") +
    ReportTool::kStudyOptionsUsage;

// Works for any row with size() and operator[] whose cells can be streamed. Cells count from 0,
// and an empty cell still prints its line, so the numbering has no gaps.
template <typename Row>
void PrintRow(const std::string& name, const Row& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
        std::cout << name << "[" << i << "]=" << row[i] << "\n";
}

// The row number becomes part of the name before PrintRow adds the cell number: the first cell of
// the third legs row prints as legs[2][0]=TEXT. No rows means no lines.
template <typename Row>
void PrintRows(const std::string& name, const std::vector<Row>& rows) {
    for (std::size_t r = 0; r < rows.size(); ++r)
        PrintRow(name + "[" + std::to_string(r) + "]", rows[r]);
}

} // namespace

// Parses the command line, loads the study and its window, then asks one CReportStatistics for the
// chosen figures. The blocks run in a fixed order, so `all` prints its figures in the same order
// each time.
int main(int argc, char** argv) {
    ReportTool::StudyOptions options;
    fs::path tmp;
    std::string what;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool error = false;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // This must come before the test for WHAT, because it also consumes the option's value;
        // otherwise the name after --analysis would be taken as WHAT.
        if (ReportTool::ParseStudyOption(argc, argv, i, options, error)) {
            if (error) {
                std::cerr << "report-stats: " << arg << " takes milliseconds\n" << kUsage;
                return 2;
            }
        } else if (arg == "--tmp" && i + 1 < argc) {
            // The first word without a leading dash is WHAT. A second one finds `what` already
            // filled and is refused as unexpected, as is an empty argument.
            tmp = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && what.empty()) {
            what = arg;
        } else {
            std::cerr << "report-stats: unexpected argument \"" << arg << "\"\n" << kUsage;
            return 2;
        }
    }
    static const std::set<std::string> kWhats = {
        "patient", "summary", "arousal", "respiratory", "position",  "desat", "spo2",
        "ecg",     "legs",    "snore",   "pressure",    "titration", "all",   "charts"};
    // A missing WHAT is still the empty string, which is not in the set, so it ends here like an
    // unknown one.
    if (options.study.empty() || !kWhats.count(what)) {
        std::cerr << kUsage;
        return 2;
    }
    ReportTool::LogWhereTheReviewProgramDoes(options.study);

    const fs::path programFolder = ReportTool::ProgramFolder();
    QEL::LANGPACK::CQelLangPack lang;
    lang.LoadFile(programFolder / "lang" / "English.lang");
    QEL::LANGPACK::CQelLangPack::SetCurrent(&lang);
    QEL::VY7::Common::CAppPath appPath;
    InitReportModule(&lang, &appPath);

    // The study as the review program describes it to the report library.
    CReportInfo info;
    if (!ReportTool::LoadStudy(options, info, "report-stats"))
        return 1;
    // Taken after LoadStudy, which replaces a start or end that was not given with the report
    // window's.
    const fs::path& study = options.study;
    const std::uint32_t start = options.start;
    const std::uint32_t end = options.end;

    try {
        CReportStatistics stats(&info);
        // The window must be set before the first figure is asked for, since the calls below do
        // not pass it.
        stats.m_nStartTime = start;
        stats.m_nEndTime = end;
        const bool all = what == "all";
        if (what == "patient" || all) {
            ReportPatientInfo p;
            stats.GetPatientInfo(p);
            for (std::size_t i = 0; i < p.text.size(); ++i) {
                // Texts 13 and 14 are left out, but the others keep their own index, so the
                // printed numbers go from 12 straight to 15.
                if (i != 13 && i != 14)
                    std::cout << "patient[" << i << "]=" << p.text[i] << "\n";
            }
        }
        // Leaves before the sleep summary is asked for, so a study without scored stages still
        // exits 0 for `patient`.
        if (what == "patient")
            return 0;
        ReportStageTable stages;
        ReportSleepSummary summary;
        // Run for every WHAT except `patient`: the count decides about "nostages", `stages` feeds
        // the charts, and both tables are printed for `summary`.
        const int scored = stats.GetSleepSummary(stages, summary);
        if (what == "charts") {
            // Only the charts create a QApplication; the text figures are printed without one.
            QApplication* app = nullptr;
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            // QApplication refers to this variable, so `app` is deleted before the block ends. The
            // 1 hides the tool's own options from Qt.
            int qtArgc = 1;
            app = new QApplication(qtArgc, argv);
            const fs::path tmpDir = tmp.empty() ? appPath.GetTmpDir() : tmp;
            const auto written = ExportReportPictures(info, stages, tmpDir);
            for (const fs::path& path : written)
                std::cout << path.string() << "\n";
            delete app;
            // The paths that were written are printed even when there are fewer than eight, but
            // the exit code is then 1. The charts return before the "nostages" test, so they do
            // not exit with 3.
            return written.size() == 8 ? 0 : 1;
        }
        // `all` counts as needing stages. Without any scored stage it prints the patient texts,
        // summary[0] to summary[3] and "nostages", then exits 3, so snore, pressure and titration
        // do not appear. Asked for by name, those three are printed all the same.
        const bool needsStages = what != "snore" && what != "pressure" && what != "titration";
        if (scored == 0 && needsStages) {
            if (what == "summary" || all) {
                // Only the first four summary texts are printed when no stage is scored; the stage
                // table is left out as well.
                for (int i = 0; i < 4; ++i)
                    std::cout << "summary[" << i << "]=" << summary.text[static_cast<std::size_t>(i)] << "\n";
            }
            std::cout << "nostages\n";
            return 3;
        }
        if (what == "summary" || all) {
            // `summary` prints two groups of lines, the second under the name "stages", which is
            // not a WHAT of its own.
            PrintRow("summary", summary.text);
            PrintRow("stages", stages.text);
        }
        if (what == "arousal" || all) {
            ReportArousalStatistics out;
            stats.GetArousalStatistics(out);
            PrintRow("arousal", out);
        }
        if (what == "respiratory" || all) {
            std::vector<ReportEventRow10> rows;
            stats.GetRespiratoryStatistics(rows);
            PrintRows("respiratory", rows);
        }
        if (what == "position" || all) {
            std::vector<ReportPositionRow19> rows;
            stats.GetRespiratoryByPosition(rows);
            PrintRows("position", rows);
        }
        if (what == "desat" || all) {
            std::vector<ReportTextPair> rows;
            stats.GetDesaturationStatistics(rows);
            PrintRows("desat", rows);
        }
        if (what == "spo2" || all) {
            std::vector<ReportEventRow10> rows;
            stats.GetSpO2Statistics(rows);
            PrintRows("spo2", rows);
        }
        if (what == "ecg" || all) {
            std::vector<ReportEcgRow4> rows;
            stats.GetEcgStatistics(rows);
            PrintRows("ecg", rows);
        }
        if (what == "legs" || all) {
            std::vector<ReportLegRow8> rows;
            stats.GetLegMovementStatistics(rows);
            PrintRows("legs", rows);
        }
        if (what == "snore" || all) {
            // GetSnoreCount fills both numbers by reference. The third line is the index text made
            // from the same two, so a reader can check it against them.
            std::int64_t windowSeconds = 0, count = 0;
            stats.GetSnoreCount(windowSeconds, count);
            std::cout << "snore[0]=" << windowSeconds << "\nsnore[1]=" << count
                      << "\nsnore[2]=" << SnoreIndexText(windowSeconds, count) << "\n";
        }
        if (what == "pressure" || all) {
            std::vector<ReportPressureRow4> rows;
            stats.GetPressureDistribution(rows);
            PrintRows("pressure", rows);
        }
        if (what == "titration" || all) {
            std::vector<ReportTitrationRow11> rows;
            // The titration database belongs to the study folder, not to the analysis. LoadStudy
            // has already refused a study whose VtltDB is not a plain file.
            stats.GetTitrationStatistics(rows, study / "VtltDB");
            PrintRows("titration", rows);
        }
    } catch (const CReportStatisticsError& e) {
        std::cerr << "report-stats: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
