// chart-gallery OUT_DIR: draws one picture of each report chart kind from a
// made-up night into OUT_DIR, so a person can look at them.

#include "tools/src/chart-gallery/CNightData.h"

#include "reportcharts/CReportChartsBarCtrl.h"
#include "reportcharts/CReportChartsHistogramEvtCtrl.h"
#include "reportcharts/CReportChartsLineCtrl.h"
#include "reportcharts/CReportChartsPieCtrl.h"
#include "reportcharts/CReportChartsRangeBarSleepCtrl.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

using namespace QEL::VY7::ReportCharts;
namespace fs = std::filesystem;

namespace {

constexpr int kHours = 8;
constexpr double kDivisions = 8.0;
// Lights off at 22:30 on 5 March 2024 (OLE date).
constexpr double kLightsOff = 45356.0 + 22.5 / 24.0;
// OLE dates count days, so 8 hours add a third of a day: 45356.9375 becomes about 45357.2708.
constexpr double kLightsOn = kLightsOff + kHours / 24.0;

// Tally shared by all the drawing functions; main turns it into the summary line and the exit
// code.
struct Outcome {
    int written = 0;
    int failed = 0;
};

// Counts a failed picture and carries on, so one bad file does not stop the rest. Only a return
// value of 1 from ExportChart counts as written.
void Save(CReportChartsCtrl& chart, const fs::path& file, Outcome& outcome) {
    if (chart.ExportChart(file) == 1) {
        std::printf("wrote %s\n", file.c_str());
        ++outcome.written;
    } else {
        std::fprintf(stderr, "chart-gallery: could not write %s\n", file.c_str());
        ++outcome.failed;
    }
}

void DrawHypnogram(const CNightData& night, const fs::path& out, Outcome& outcome) {
    CReportChartsRangeBarSleepCtrl chart;
    chart.InitChartBarCtrl("Hypnogram", 0, 32.0f, 8, 1);
    chart.SetXAxisRange(kLightsOff, kLightsOn, kDivisions);
    // The codes match the stage values in CNightData's runs. Codes 1, 3 and 5 do not occur in that
    // data but still get a series, 3 and 5 with a blank name.
    const std::vector<std::pair<int, std::string>> stages = {{1, "?"}, {2, "W"},  {3, ""},   {4, "R"},
                                                             {5, ""},  {6, "N1"}, {7, "N2"}, {8, "N3"}};
    for (const auto& [code, name] : stages) {
        chart.AddVirualSeries(code, name);
    }
    chart.AddDatas(night.StageRuns());
    Save(chart, out / "hypnogram.png", outcome);
}

// Called once for each legend setting. The setting also picks the file name, so the second picture
// does not overwrite the first.
void DrawRespiratoryEvents(const CNightData& night, const fs::path& out, Outcome& outcome, int legend) {
    CReportChartsRangeBarEvtCtrl chart;
    chart.InitChartRangeBarCtrl("Respiratory events", legend, 32.0f, 8, 1);
    chart.SetXAxisRange(kLightsOff, kLightsOn, kDivisions);
    const std::vector<std::pair<int, std::string>> kinds = {{8, "*APN"}, {4, "HYP"},  {1, "OSA"}, {2, "CSA"},
                                                            {3, "MSA"},  {9, "RERA"}, {10, "CSB"}};
    // Each kind gets its own series even when it has no events. CNightData produces no subtype 9
    // or 10, so RERA and CSB are added with a count of 0.
    for (const auto& [subtype, name] : kinds) {
        std::vector<int> starts;
        std::vector<int> durations;
        for (const CNightData::Event& event : night.Events()) {
            if (event.subtype == subtype) {
                starts.push_back(event.startMs);
                durations.push_back(event.durationMs);
            }
        }
        // Durations go before starts here. Both are int pointers, so the compiler would not notice
        // a swap.
        chart.AddSeries(static_cast<int>(starts.size()), durations.data(), starts.data(), name, 1);
    }
    Save(chart, out / (legend != 0 ? "respiratory-events-legend.png" : "respiratory-events.png"), outcome);
}

void DrawSpO2(const CNightData& night, const fs::path& out, Outcome& outcome) {
    CReportChartsLineCtrl chart;
    chart.InitChartLineCtrl("SpO2 (%)", 32.0f, 1, 1);
    chart.SetLineProperty(QBrush(QColor(128, 0, 0)), 1.0, CReportChartsLineCtrl::FeatureStraight, 0);
    chart.SetXAxisRange(kLightsOff, kLightsOn, kDivisions);
    // Fed in blocks, as the report reads the recording.
    const std::vector<unsigned short>& spo2 = night.SpO2();
    constexpr int kBlockSeconds = 600;
    // An 8-hour night has 28800 samples, which makes 48 blocks of 600. The min on the count covers
    // a shorter last block when the length is not a multiple of 600.
    for (std::size_t from = 0; from < spo2.size(); from += kBlockSeconds) {
        const std::size_t count = std::min<std::size_t>(kBlockSeconds, spo2.size() - from);
        std::vector<int> timesMs(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Times count from the start of the night, not of the block: the second block starts
            // at 600000 ms. Leaving out from would lay all the blocks over the first ten minutes.
            timesMs[i] = static_cast<int>((from + i) * 1000);
        }
        chart.AddDatas(static_cast<int>(count), spo2.data() + from, timesMs.data(), 1);
    }
    chart.SetYFixedDisplayRange(70.0, 100.0, 5.0);
    chart.Redraw();
    Save(chart, out / "spo2.png", outcome);
}

// Draws the position codes as a stepped line, since a code holds until the next run starts and
// values between two codes have no meaning.
void DrawPosition(const CNightData& night, const fs::path& out, Outcome& outcome) {
    CReportChartsLineCtrl chart;
    chart.InitChartLineCtrl("Body position", 32.0f, 1, 1);
    chart.SetLineProperty(QBrush(QColor(8, 101, 169)), 2.0, CReportChartsLineCtrl::FeatureSteps, 0);
    chart.SetXAxisRange(kLightsOff, kLightsOn, kDivisions);
    chart.AddDatas(night.PositionRuns());
    // The highest code is 5, so ending the range at 5.3 leaves a little room above that line.
    chart.SetYFixedDisplayRange(0.0, 5.3, 1.0);
    const std::vector<std::pair<int, std::string>> labels = {{0, ""},       {1, "Unsure"}, {2, "Prone"},
                                                             {3, "Supine"}, {4, "Left"},   {5, "Right"}};
    for (const auto& [value, text] : labels) {
        chart.MapAxisValueToValue(value, text);
    }
    chart.Redraw();
    Save(chart, out / "position.png", outcome);
}

void DrawDesaturationHistogram(const CNightData& night, const fs::path& out, Outcome& outcome) {
    CReportChartsHistogramEvtCtrl chart;
    chart.InitChartVirtualEvtCtrl("Oxygen desaturation events (s)", 32.0f, 8, 1);
    chart.SetXAxisRange(kLightsOff, kLightsOn, kDivisions);
    std::vector<int> durations;
    std::vector<int> starts;
    for (const CNightData::Event& event : night.Events()) {
        // Derives a desaturation from each respiratory event: it starts at the event's midpoint,
        // where CNightData also starts the SpO2 dip, and lasts 8 s longer than the event. An event
        // of 30 s at 1200000 ms becomes 38 s at 1215000 ms.
        starts.push_back(event.startMs + event.durationMs / 2);
        durations.push_back(event.durationMs + 8000);
    }
    chart.AddSeries(static_cast<int>(starts.size()), durations.data(), starts.data(), 1);
    Save(chart, out / "desaturation-histogram.png", outcome);

    CReportChartsHistogramEvtCtrl empty;
    empty.InitChartVirtualEvtCtrl("Snore events (s)", 32.0f, 8, 1);
    empty.SetXAxisRange(kLightsOff, kLightsOn, kDivisions);
    // Covers a night without events: with a count of 0 there are no arrays to pass.
    empty.AddSeries(0, nullptr, nullptr, 1);
    Save(empty, out / "snore-histogram-empty.png", outcome);
}

// Tallies events by subtype and draws the same items in two bar layouts, which differ in the
// fourth argument of InitChartBarCtrl.
void DrawEventCounts(const CNightData& night, const fs::path& out, Outcome& outcome) {
    std::map<int, int> counts;
    for (const CNightData::Event& event : night.Events()) {
        ++counts[event.subtype];
    }
    // Reading a subtype that did not occur makes operator[] insert a 0, so the item list keeps its
    // five entries and their order for any night.
    const std::vector<_ReportChartsInfo> items = {{"OSA", double(counts[1]), 0, 0},
                                                  {"CSA", double(counts[2]), 0, 0},
                                                  {"MSA", double(counts[3]), 0, 0},
                                                  {"HYP", double(counts[4]), 0, 0},
                                                  {"*APN", double(counts[8]), 0x00336699, 0}};
    CReportChartsBarCtrl chart;
    chart.InitChartBarCtrl("Respiratory events", 1, 32.0f, 8, 1);
    chart.AddDataPoints(items);
    Save(chart, out / "event-counts.png", outcome);

    CReportChartsBarCtrl rows;
    rows.InitChartBarCtrl("Respiratory events", 1, 32.0f, 9, 1);
    rows.AddDataPoints(items);
    Save(rows, out / "event-counts-rows.png", outcome);
}

// The five codes are all the stages CNightData assigns and its runs cover the night, so the values
// add up to 480 minutes for 8 hours. The same items go into both pictures; only the last init
// argument differs.
void DrawStageShares(const CNightData& night, const fs::path& out, Outcome& outcome) {
    const std::vector<_ReportChartsInfo> items = {{"W", night.StageMinutes(2), 0, 0},
                                                  {"N1", night.StageMinutes(6), 0, 0},
                                                  {"N2", night.StageMinutes(7), 0, 0},
                                                  {"N3", night.StageMinutes(8), 0, 0},
                                                  {"R", night.StageMinutes(4), 0, 0}};
    CReportChartsPieCtrl pie;
    pie.InitChartPieCtrl("Sleep stages (min)", 1, 32.0f, 3);
    pie.AddDataPoints(items);
    Save(pie, out / "stage-shares.png", outcome);

    CReportChartsPieCtrl doughnut;
    doughnut.InitChartPieCtrl("Sleep stages (min)", 1, 32.0f, 5);
    doughnut.AddDataPoints(items);
    Save(doughnut, out / "stage-shares-doughnut.png", outcome);
}

constexpr const char* kUsage = "usage: chart-gallery OUT_DIR\n"
                               "Draws one picture of each report chart kind from a made-up 8-hour night\n"
                               "into OUT_DIR (made when missing). Exit codes: 0 done, 1 a picture failed,\n"
                               "2 usage.\n";

} // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        // Output to stdout may sit in a buffer, so the flush is what reveals a failed write, for
        // example on a full disk.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A folder name starting with "-" is taken for a mistyped option.
    if (argc != 2 || first.empty() || first.front() == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const fs::path out = argv[1];
    std::error_code error;
    // The overload with an error code reports failure without throwing, and a directory that
    // already exists is not an error.
    fs::create_directories(out, error);
    if (error) {
        std::fprintf(stderr, "chart-gallery: cannot make %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    // With a fixed seed each run draws the same data, so pictures from two runs differ only when
    // the code or its libraries or fonts do.
    const CNightData night(kHours, 20240305);
    Outcome outcome;
    DrawHypnogram(night, out, outcome);
    DrawRespiratoryEvents(night, out, outcome, 0);
    DrawRespiratoryEvents(night, out, outcome, 1);
    DrawSpO2(night, out, outcome);
    DrawPosition(night, out, outcome);
    DrawDesaturationHistogram(night, out, outcome);
    DrawEventCounts(night, out, outcome);
    DrawStageShares(night, out, outcome);
    std::printf("%d pictures written, %d failed\n", outcome.written, outcome.failed);
    // The flush comes after the last printf, so a lost list of written files also gives exit code
    // 1.
    return outcome.failed == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
