// Every figure of an 8-hour night with about 1,000 scored events (target under
// 1 s) and the eight chart pictures of the same night (target under 1.5 s),
// each beside a plain reference in the same run: one pass over the same
// tables and channels, and eight plain pictures drawn with QPainter. The PDF
// report and the Word report of the all-markers template of the same night
// (each target under 3 s), beside the figures and pictures they are made of
// (PDF) or the figures and an untouched rewrite of the template (Word).

#include "buffer/CKXBuffer.h"
#include "reportkit/CExportCurves.h"
#include "reportkit/CReportStatistics.h"
#include "reportkit/documents/COoxmlPackage.h"
#include "reportkit/documents/CReportExport.h"
#include "reportkit/documents/CmyWord.h"
#include "reportkit/tests/ReportStudyFixture.h"
#include "studystore/sqlite/SQLiteDatabase.h"
#include "studystore/sqlite/SQLiteStatement.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

using namespace QEL::VY7::Report;
using namespace ReportKitTest;
namespace fs = std::filesystem;

// 28800 s: the signals get one value per second and the hypnogram 960 epochs of 30 s.
constexpr int kSeconds = 8 * 3600;

struct Night {
    fs::path root;
    CReportInfo info;
    std::size_t events = 0;
};

void RemoveNight();

const Night& TheNight() {
    // A function-local static: the first caller pays for building the study and the benchmarks
    // share it. They therefore fetch it before their timed loops.
    static const Night night = [] {
        Night n;
        // The process id keeps two runs at the same time out of each other's folder; the removal
        // clears what an earlier process with that id may have left.
        n.root = fs::temp_directory_path() / ("reportkit-bench-" + std::to_string(::getpid()));
        fs::remove_all(n.root);
        StudySpec spec;
        spec.seconds = kSeconds;
        // A cycling hypnogram: wake, N1, N2, N3, N2, REM in 90-minute cycles.
        static const int kCycle[] = {2, 6, 7, 7, 8, 8, 8, 7, 7, 4, 4, 4};
        // An entry of kCycle covers 15 epochs, or 7.5 minutes. Epoch 200 gives 200 / 15 = 13, then
        // 13 % 12 = 1 and thus the value 6.
        for (int epoch = 0; epoch < kSeconds / 30; ++epoch)
            spec.stages.push_back(kCycle[(epoch / 15) % 12]);
        int event = 0;
        // One event starts every 28 s from 20 s on, 1026 in all; the last starts at 28720000 ms,
        // and the margin of 60 s keeps it inside the night.
        for (int ms = 20000; ms < kSeconds * 1000 - 60000; ms += 28000, ++event) {
            static const int kTypes[][2] = {{5, 1}, {5, 4}, {4, 1}, {3, 1}, {8, 1}, {6, 1}, {7, 1}, {5, 8}};
            // The pair repeats after 8 events and the last value after 7, so a combination comes
            // back only after 56 events.
            const auto& t = kTypes[event % 8];
            spec.events.push_back({t[0], t[1], ms, 10000 + (event % 7) * 1000});
        }
        for (int s = 0; s < kSeconds; ++s)
            spec.spo2.push_back(90 + (s / 37) % 9);
        spec.pressure.assign(kSeconds, 16);
        // Sixteen runs of 30 minutes cover the 28800000 ms without a gap, alternating between 2,
        // which the titration table counts as supine, and 4.
        for (int p = 0; p < 16; ++p)
            spec.positions.push_back({(p % 2 == 0) ? 2 : 4, p * 1800000, (p + 1) * 1800000});
        // Eight settings an hour apart; the second value differs in each, so no two of them are
        // equal.
        for (int v = 0; v < 8; ++v) {
            char time[32];
            std::snprintf(time, sizeof(time), "2024-03-02 %02d:00:00", v);
            spec.vtlt.push_back({v % 2 == 0 ? 0 : 5, 10 + v, 4, time});
        }
        n.info = MakeStudy(n.root, spec);
        n.events = spec.events.size();
        std::atexit(RemoveNight);
        return n;
    }();
    return night;
}

void RemoveNight() {
    std::error_code error;
    fs::remove_all(TheNight().root, error);
}

// Qt needs an application object before pictures are drawn, and a process may have only one, so
// the benchmarks that draw call this first and share it.
QApplication& App() {
    // QApplication keeps references to argc and argv, so both must live as long as it does; argv
    // ends with a null pointer as main's does.
    static int argc = 1;
    static char name[] = "ReportKitBench";
    static char* argv[] = {name, nullptr};
    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Runs the figures once and returns the seconds taken. A new CReportStatistics per call makes each
// run pay for the stage runs and the lost time again, which one object would keep.
double AllFigures(const Night& night) {
    const auto begin = std::chrono::steady_clock::now();
    CReportStatistics stats(&night.info);
    stats.m_nStartTime = 0;
    stats.m_nEndTime = kSeconds * 1000u;
    ReportPatientInfo patient;
    stats.GetPatientInfo(patient);
    ReportStageTable stages;
    ReportSleepSummary summary;
    stats.GetSleepSummary(stages, summary);
    ReportArousalStatistics arousals;
    stats.GetArousalStatistics(arousals);
    std::vector<ReportEventRow10> rows;
    stats.GetRespiratoryStatistics(rows);
    std::vector<ReportPositionRow19> positions;
    stats.GetRespiratoryByPosition(positions);
    std::vector<ReportTextPair> desat;
    stats.GetDesaturationStatistics(desat);
    stats.GetSpO2Statistics(rows);
    std::vector<ReportEcgRow4> ecg;
    stats.GetEcgStatistics(ecg);
    std::vector<ReportLegRow8> legs;
    stats.GetLegMovementStatistics(legs);
    std::int64_t seconds = 0, snores = 0;
    stats.GetSnoreCount(seconds, snores);
    std::vector<ReportPressureRow4> pressure;
    stats.GetPressureDistribution(pressure);
    std::vector<ReportTitrationRow11> titration;
    stats.GetTitrationStatistics(titration, night.root / "VtltDB");
    // Gives the result a use, so the optimiser cannot drop it.
    benchmark::DoNotOptimize(titration.size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// One plain pass over what the figures read: both tables and both channels.
double PlainPass(const Night& night) {
    const auto begin = std::chrono::steady_clock::now();
    Kompex::SQLiteDatabase db(night.root / "Auto" / "SingleAnalysis");
    Kompex::SQLiteStatement st(&db);
    std::int64_t sum = 0;
    for (const char* sql : {"SELECT SleepLog_FrameIndex, SleepLog_SleepStage FROM SleepStageLogTable",
                            "SELECT EventsLog_EventTypeNum, StartTime FROM EventsLogTable"}) {
        st.Prepare(sql);
        while (st.FetchRow())
            sum += st.GetColumnInt64(0) + st.GetColumnInt64(1);
        st.FinalizeQuery();
    }
    QEL::VY7::Buffer::CKXBuffer recording(3600, 1, 0);
    recording.Open(night.info.GetRawDataPath(), QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0);
    for (std::uint32_t channel : {21u, 16u}) {
        // Reads hour by hour, eight chunks per channel; a null result is skipped.
        for (int p = 0; p < kSeconds * 1000; p += 3600000) {
            int count = 0;
            const std::uint16_t* s = recording.GetData(channel, p, p + 3600000, count);
            for (int i = 0; s != nullptr && i < count; ++i)
                sum += s[i];
        }
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Both passes run in the same iteration, so a slow machine affects both and the ratio stays
// comparable. They are timed by hand because the framework's own time covers the two together.
void BM_AllFigures(benchmark::State& state) {
    const Night& night = TheNight();
    double figures = 0.0, plain = 0.0;
    for (auto _ : state) {
        figures += AllFigures(night);
        plain += PlainPass(night);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["figures_s"] = figures / n;
    state.counters["plain_s"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? figures / plain : 0.0;
    // Printed beside the measured time for the reader; missing it fails nothing.
    state.counters["target_s"] = 1.0;
    state.counters["events"] = static_cast<double>(night.events);
}
// A fixed count keeps the run short; the averages above are over 3 rounds.
BENCHMARK(BM_AllFigures)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChartPictures(benchmark::State& state) {
    App();
    const Night& night = TheNight();
    CReportStatistics stats(&night.info);
    stats.m_nStartTime = 0;
    stats.m_nEndTime = kSeconds * 1000u;
    ReportStageTable stages;
    ReportSleepSummary summary;
    // The stage table is worked out once before the loop, so charts_s holds the export alone.
    stats.GetSleepSummary(stages, summary);
    const fs::path tmp = night.root / "tmp";
    double charts = 0.0, plain = 0.0;
    for (auto _ : state) {
        auto begin = std::chrono::steady_clock::now();
        const auto written = ExportReportPictures(night.info, stages, tmp);
        charts += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // SkipWithError marks the benchmark as failed but does not leave the function; the rest of
        // this iteration still runs.
        if (written.size() != 8)
            state.SkipWithError("not every picture was written");
        begin = std::chrono::steady_clock::now();
        for (int picture = 0; picture < 8; ++picture) {
            QImage image(picture < 2 ? 720 : 1440, picture < 2 ? 480 : 360, QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            // A zigzag over the full width with y between 100 and 189, which fits both picture
            // heights.
            for (int x = 1; x < image.width(); ++x)
                painter.drawLine(x - 1, 100 + (x * 7) % 90, x, 100 + ((x + 1) * 7) % 90);
            // Painting must end before the image is saved, while the painter still exists in this
            // scope.
            painter.end();
            // Saving is inside the timing, so the reference pays for PNG encoding and disk writes
            // too.
            image.save(
                QString::fromStdString((tmp / ("plain-" + std::to_string(picture) + ".png")).string()));
        }
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["charts_s"] = charts / n;
    state.counters["plain_s"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? charts / plain : 0.0;
    state.counters["target_s"] = 1.5;
}
BENCHMARK(BM_ChartPictures)->Unit(benchmark::kMillisecond)->Iterations(3);

// Where the pictures' time goes, kind by kind.
void BM_ChartPictureKinds(benchmark::State& state) {
    App();
    const Night& night = TheNight();
    std::map<std::string, double> seconds;
    for (auto _ : state) {
        CExportCurves curves(night.info, night.root / "tmp", "2024-03-02 06:00:00", "2024-03-01 22:00:00");
        const std::vector<QEL::VY7::ReportCharts::_ReportChartsInfo> values = {{"W", 30.0, 0, 0},
                                                                               {"R", 90.0, 0, 0}};
        // Times a single export by itself, so the counters show which kind costs most.
        // Constructing curves is outside these times.
        const auto time = [&](const char* name, auto export_) {
            const auto begin = std::chrono::steady_clock::now();
            export_();
            seconds[name] += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        };
        time("bar_s", [&] { curves.ExportSummaryBar(31, values); });
        time("pie_s", [&] { curves.ExportSummaryPie(32, values); });
        time("desat_s", [&] { curves.ExportEventHistogram(4); });
        time("snore_s", [&] { curves.ExportEventHistogram(5); });
        time("position_s", [&] { curves.ExportPositionChart(); });
        time("spo2_s", [&] { curves.ExportSpO2Chart(3); });
        time("stages_s", [&] { curves.ExportStageChart(0); });
        time("respiratory_s", [&] { curves.ExportRespiratoryChart(6); });
    }
    for (const auto& [name, total] : seconds)
        state.counters[name] = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChartPictureKinds)->Unit(benchmark::kMillisecond)->Iterations(2);

// The folder of the running binary, read from Linux's /proc; the working directory takes its place
// when the link cannot be read. The report's application folder and the Word template are located
// from it.
fs::path ProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

// The result points at night.info without owning it, so the night must outlive the exporter;
// TheNight's static does so for the benchmarks.
ReportExportFields FieldsFor(const Night& night, const fs::path& out) {
    ReportExportFields fields;
    fields.analysisDir = out;
    fields.appDir = ProgramFolder();
    fields.tmpDir = night.root / "tmp";
    fields.startTime = 0;
    fields.endTime = kSeconds * 1000u;
    fields.reportInfo = &night.info;
    return fields;
}

void BM_PdfReport(benchmark::State& state) {
    App();
    const Night& night = TheNight();
    // This opener only reports success, so no viewer is started for the finished document.
    SetDocumentOpener([](const fs::path&) { return true; });
    const fs::path out = night.root / "pdf";
    double report = 0.0, plain = 0.0;
    for (auto _ : state) {
        // Empties the output folder before the clock starts, so no iteration finds the files of
        // the one before and the clean-up is not measured.
        fs::remove_all(out);
        fs::create_directories(out);
        auto begin = std::chrono::steady_clock::now();
        CReportExport exporter(FieldsFor(night, out), nullptr, nullptr);
        if (exporter.ExportPDF().empty())
            state.SkipWithError("no PDF written");
        report += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        begin = std::chrono::steady_clock::now();
        AllFigures(night);
        // AllFigures keeps its stage table to itself, so the table is worked out once more for the
        // pictures; plain_s includes that extra cost.
        CReportStatistics stats(&night.info);
        stats.m_nEndTime = kSeconds * 1000u;
        ReportStageTable stages;
        ReportSleepSummary summary;
        stats.GetSleepSummary(stages, summary);
        ExportReportPictures(night.info, stages, night.root / "tmp");
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pdf_s"] = report / n;
    state.counters["plain_s"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? report / plain : 0.0;
    state.counters["target_s"] = 3.0;
}
BENCHMARK(BM_PdfReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WordReport(benchmark::State& state) {
    App();
    const Night& night = TheNight();
    SetDocumentOpener([](const fs::path&) { return true; });
    const fs::path templates = ProgramFolder().parent_path() / "testdata" / "reporttemplates";
    if (!fs::exists(templates / "all-markers.docx")) {
        // The template comes from another build target. Without it this benchmark reports an error
        // and returns before its loop, while the others still run.
        state.SkipWithError("build SuiteResources first: no all-markers.docx");
        return;
    }
    const fs::path out = night.root / "word";
    double report = 0.0, plain = 0.0;
    for (auto _ : state) {
        fs::remove_all(out);
        fs::create_directories(out);
        ReportExportFields fields = FieldsFor(night, out);
        fields.templateDir = templates;
        auto begin = std::chrono::steady_clock::now();
        CReportExport exporter(fields, nullptr, nullptr);
        exporter.ExportReport("all-markers.docx", "VY7Data");
        if (exporter.LastDocument().empty())
            state.SkipWithError("no document written");
        report += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        // The reference is the figures plus reading and writing the template unchanged, so what
        // word_s has above it is roughly the cost of filling the template in.
        begin = std::chrono::steady_clock::now();
        AllFigures(night);
        COoxmlPackage package;
        package.Open(templates / "all-markers.docx");
        package.Save(out / "plain.docx");
        plain += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["word_s"] = report / n;
    state.counters["plain_s"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? report / plain : 0.0;
    state.counters["target_s"] = 3.0;
}
BENCHMARK(BM_WordReport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
