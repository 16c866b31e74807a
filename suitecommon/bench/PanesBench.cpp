// The event list pane on a long night, each beside a plain reference timed in
// the same run (medians of several rounds). Printed, not enforced:
//   filling the pane with 5000 events (database read, rows, grid): target
//   under 100 ms and at most 2 x the reference: the same texts put into a
//   plain QTableWidget;
//   unticking the largest type in the filter and ticking it again: target
//   under 50 ms and at most 2 x the reference: hiding and showing those rows
//   of the plain table;
//   exporting the 5000 listed rows to Events.txt: target under 100 ms;
//   reference: the same bytes written with one plain ofstream.
// The J8 Pro analysis lives in a folder under /tmp that is deleted at exit.

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CModelGrid.h"
#include "studystore/CEventsLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/panes/CCheckComboBox.h"
#include "suitecommon/panes/CEventListBar.h"
#include "suitecommon/panes/CEventsTxtWriter.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using QEL::VY7::Common::CEventList;
using QEL::VY7::Common::CEventsTxtWriter;

// The sizes checked at the end of the benchmarks derive from this count: half of it, 2500, is the
// largest type.
constexpr int kEvents = 5000;
constexpr int kRounds = 7;

double Milliseconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy, so the caller's list keeps its order. An even count gives the upper of the
// two middle values, and an empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The night: 5000 events of three types over about 21 hours, every 15 s.
struct Night {
    // The steps depend on each other: the folders come before the database created in them, the
    // database before the events are stored and the rules read, and paths goes to the common
    // module last, once it is fully set up.
    Night()
        : root(fs::temp_directory_path() / ("panes-bench-" + std::to_string(::getpid()))),
          paths(root / "app", "Analysis", root / "data", root / "documents", true) {
        fs::create_directories(root / "record");
        paths.SetUsrDataDir(root / "record");
        paths.SetAnalysisName("Default");
        fs::create_directories(paths.GetAnalysisDir());
        QEL::VY7::Common::CInitDatabase::InitSingleAnalysisDB(paths.GetAnalysisDBPath(), kDeviceJ8Pro);
        std::vector<QEL::VY7::Entity::EventsLog> events;
        for (int i = 0; i < kEvents; ++i) {
            QEL::VY7::Entity::EventsLog e;
            e.ID = i + 1;
            e.ConfirmedFlag = i % 7 == 0 ? 0 : 1;
            e.StartTime = 2000 + i * 15000;
            // Counts 30-second spans from 1, starting at the 2000 ms offset: events 0 and 1 fall
            // into span 1, events 2 and 3 into span 2.
            e.FrameIndex = (e.StartTime - 2000) / 30000 + 1;
            e.Duration = 10000 + (i % 20) * 100;
            // Even i gives type 5 (2500 events); of the odd ones, i % 4 == 1 gives type 4 and the
            // rest type 3, 1250 each.
            e.EventTypeNum = i % 2 == 0 ? 5 : (i % 4 == 1 ? 4 : 3);
            // Type 5 occurs at even i, where i % 4 is 0 or 2, so its subtypes here are 1 and 3.
            e.EventSubtypeNum = e.EventTypeNum == 5 ? 1 + i % 4 : 1;
            e.WaveNumber = 6;
            if (e.EventTypeNum == 4)
                e.Detail = "96|" + std::to_string(80 + i % 10) + "|0";
            events.push_back(e);
        }
        QEL::VY7::DAL::CEventsLogDao(paths.GetAnalysisDBPath()).AddManyEventLog(events.data(), kEvents);
        rules.Load(paths.GetAnalysisDBPath());
        QEL::Util::COleDate::Fields fields;
        fields.year = 2024;
        fields.month = 3;
        fields.day = 1;
        fields.hour = 22;
        QEL::Util::COleDate::FromFields(fields, start);
        // The module gets a bare pointer to paths, which is why the destructor withdraws it before
        // the members go.
        QEL::VY7::Common::InitCommonModule(QEL::LANGPACK::CQelLangPack::Current(), &paths);
    }
    ~Night() {
        QEL::VY7::Common::InitCommonModule(nullptr, nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // root must stay declared before paths, whose initializer already uses it.
    fs::path root;
    QEL::VY7::Common::CAppPath paths;
    QEL::VY7::Common::CAnalysisRules rules;
    double start = 0;
};

// Built at the first call, which comes from a benchmark body outside the timed work and after main
// has dealt with the language pack; destroyed at exit.
Night& TheNight() {
    static Night night;
    return night;
}

// The pane's rows as plain texts, for the references.
std::vector<std::array<std::string, 7>> PlainRows(const CEventListBar& pane) {
    std::vector<std::array<std::string, 7>> rows;
    for (int row = 0; row < pane.GetGrid().GetRowCount(); ++row) {
        std::array<std::string, 7> texts;
        for (int column = 0; column < 7; ++column)
            texts[static_cast<std::size_t>(column)] = pane.GetGrid().GetText(row, column);
        rows.push_back(texts);
    }
    return rows;
}

void FillPlain(QTableWidget& table, const std::vector<std::array<std::string, 7>>& rows) {
    // Dropping the rows first deletes the old items, so each call builds every cell anew.
    table.setRowCount(0);
    table.setColumnCount(7);
    table.setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row)
        for (int column = 0; column < 7; ++column)
            table.setItem(
                row, column,
                new QTableWidgetItem(QString::fromStdString(rows[static_cast<std::size_t>(row)][column])));
}

void Report(benchmark::State& state, const char* what, double ms, double ref, double target,
            double targetRatio = 0) {
    state.counters["ms"] = ms;
    state.counters["plain_ms"] = ref;
    state.counters["ratio_to_plain"] = ref > 0 ? ms / ref : 0;
    state.counters["target_ms"] = target;
    // Zero means that there is no ratio target, as for the export; the printed line then leaves it
    // out too.
    if (targetRatio > 0)
        state.counters["target_ratio"] = targetRatio;
    // to_string gives "2.000000", cut to "2.0". The temporary string lives until printf returns,
    // so its c_str stays valid.
    std::printf("%s: %.2f ms (target under %.0f ms), %.2f x the plain reference (%.2f ms%s)\n", what, ms,
                target, ref > 0 ? ms / ref : 0, ref,
                targetRatio > 0
                    ? (", target at most " + std::to_string(targetRatio).substr(0, 3) + " x").c_str()
                    : "");
}

void BM_FillTheEventList(benchmark::State& state) {
    Night& night = TheNight();
    QTableWidget plain;
    std::vector<double> work;
    std::vector<double> reference;
    int listed = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // A new pane each round: the first fill makes every cell.
            auto pane = std::make_unique<CEventListBar>();
            pane->resize(600, 800);
            pane->SetRule(night.start, 2000, &night.rules);
            // Size and rule are set before, and the pane is built and destroyed outside the timer,
            // so it covers Init alone.
            work.push_back(Milliseconds([&] { pane->Init(); }));
            listed = pane->GetGrid().GetRowCount();
            const auto rows = PlainRows(*pane);
            // Deletes the last round's cells before the timer starts, so that FillPlain is not
            // charged for them.
            plain.clear();
            plain.setRowCount(0);
            reference.push_back(Milliseconds([&] { FillPlain(plain, rows); }));
        }
        state.SetIterationTime(Median(work) / 1000.0);
    }
    // Marks the result as failed if rows are missing, because a short list would look fast. The
    // figures are still printed.
    if (listed != kEvents)
        state.SkipWithError("the pane did not list every event");
    Report(state, "Filling a new event list with 5000 events (database read, rows, grid)", Median(work),
           Median(reference), 100, 2.0);
}
// The rounds run inside the single iteration, and the manual time makes the framework show their
// median instead of the whole loop.
BENCHMARK(BM_FillTheEventList)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToggleOneTypeOffAndOn(benchmark::State& state) {
    Night& night = TheNight();
    CEventListBar pane;
    pane.resize(600, 800);
    pane.SetRule(night.start, 2000, &night.rules);
    pane.Init();
    const int resp = pane.GetFilterBox().findText(
        QString::fromStdString(CEventList::MainTypeText({"RespirationEvent", 5, true, true})));
    QTableWidget plain;
    FillPlain(plain, PlainRows(pane));
    std::vector<int> respRows;
    // The type sits above the low eight bits of a row's code, so 0x0503 counts as type 5. Grid
    // rows and list rows must run in the same order here, or the collected row numbers would not
    // match the plain table.
    for (int row = 0; row < pane.GetGrid().GetRowCount(); ++row)
        if (pane.GetList().Rows()[static_cast<std::size_t>(row)].code >> 8 == 5)
            respRows.push_back(row);
    std::vector<double> work;
    std::vector<double> reference;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            // One measurement covers both toggles, off and on, so each round starts with the type
            // ticked again.
            work.push_back(Milliseconds([&] {
                pane.GetFilterBox().ToggleItem(resp);
                pane.GetFilterBox().ToggleItem(resp);
            }));
            reference.push_back(Milliseconds([&] {
                for (const int row : respRows)
                    plain.setRowHidden(row, true);
                for (const int row : respRows)
                    plain.setRowHidden(row, false);
            }));
        }
        state.SetIterationTime(Median(work) / 1000.0);
    }
    // The rows alone, without the grid.
    CEventList list;
    // A second list with no grid attached shows what the change of rows costs by itself; it is
    // printed but is not part of the result.
    list.SetRule(night.start, 2000, &night.rules);
    list.Init(night.paths.GetAnalysisDBPath());
    std::vector<bool> checks(list.GetMainTypes().size(), true);
    std::vector<double> rowsOnly;
    for (int round = 0; round < kRounds; ++round)
        rowsOnly.push_back(Milliseconds([&] {
            // The position in the filter box serves as an index here too, so the box must list the
            // types in the order of GetMainTypes.
            checks[static_cast<std::size_t>(resp)] = false;
            list.SetChecks(checks);
            checks[static_cast<std::size_t>(resp)] = true;
            list.SetChecks(checks);
        }));
    std::printf("  (the rows alone: %.2f ms)\n", Median(rowsOnly));
    // The events with even i have type 5, so 2500 rows are expected; the grid must list all 5000
    // again after the last round.
    if (pane.GetGrid().GetRowCount() != kEvents || respRows.size() != kEvents / 2)
        state.SkipWithError("the filter lost rows");
    Report(state, "Unticking 2500 respiratory events and ticking them again in a list of 5000", Median(work),
           Median(reference), 50, 2.0);
}
BENCHMARK(BM_ToggleOneTypeOffAndOn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportTheEvents(benchmark::State& state) {
    Night& night = TheNight();
    CEventListBar pane;
    pane.SetRule(night.start, 2000, &night.rules);
    pane.Init();
    const fs::path target = night.paths.GetAnalysisDir() / "Events.txt";
    const fs::path plainTarget = night.root / "plain.txt";
    std::vector<double> work;
    std::vector<double> reference;
    std::string bytes;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::string error;
            work.push_back(Milliseconds([&] {
                if (!pane.ExportEvents(target, error))
                    state.SkipWithError(error.c_str());
            }));
            // The reference needs the exact bytes of the export, read after the first round and
            // outside the timer.
            if (bytes.empty()) {
                std::ifstream in(target, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
            // The stream closes at the end of the lambda, so handing its buffer to the system
            // counts in the time; nothing here forces the bytes to disk.
            reference.push_back(Milliseconds([&] {
                std::ofstream out(plainTarget, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            }));
        }
        state.SetIterationTime(Median(work) / 1000.0);
    }
    Report(state, "Exporting 5000 rows to Events.txt (temporary file, flushed to disk, renamed)",
           Median(work), Median(reference), 100);
}
BENCHMARK(BM_ExportTheEvents)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the variable when the application is created, so it is set before that. A value
    // from the caller wins; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QEL::LANGPACK::CQelLangPack english;
    if (english.LoadFile(QCoreApplication::applicationDirPath().toStdString() + "/lang/English.lang"))
        QEL::LANGPACK::CQelLangPack::SetCurrent(&english);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The pack is a local of main, while the static Night lives on until exit, so the pointer is
    // cleared first.
    QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr);
    return 0;
}
