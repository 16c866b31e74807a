// Opening an 8-hour synthetic J8 Pro study with its full montage (every
// channel shown) into the signal view's window: from the analysis dialog's
// OK (the analysis opened, the context filled) through the view's study
// load to the first page drawn off screen. Target under 2 s ("open_ms").
//
// The plain reference in the same run opens the recording and reads the
// first page of every channel of the montage with the channel table, with
// no curve, filter or drawing: "of_plain_open" is the open's time over the
// reference's. The study is written once per run by the make-study program
// beside the benchmark into a temporary folder.

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CAnalysisChoice.h"
#include "analysis/shell/CCaseList.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/view/window/CAnalysisView.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXCurveControl.h"
#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/CAppPath.h"

#include "analysis/view/bench/BenchNight.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace QEL::VY7::Analysis;
using QEL::VY7::Buffer::CKXBuffer;

namespace {

using Clock = std::chrono::steady_clock;

// Message boxes of the dialogs answered Cancel.
class CancelSink : public CIStudyMessageSink {
public:
    StudyMessageAnswer Ask(const StudyMessage&) override { return StudyMessageAnswer::Cancel; }
};

// The folders make-study --root lays out.
QEL::VY7::Common::CAppPath AppPathOf(const fs::path& root) {
    return QEL::VY7::Common::CAppPath(root / "program", "Analysis", root / "data", root / "documents", true);
}

struct Study : Bench::BenchNight {
    Study() : BenchNight("analysis-view-open-bench") {
        if (!made)
            return;
        // The full montage: every channel shown.
        CStudyDatabase db;
        db.OpenAnalysisDb(record / "Default");
        db.ExecuteSql("UPDATE ChannelInfoTable SET ShowFlag = 1");
        db.CloseAnalysisDb();
    }
};

const Study& TheStudy() {
    static const Study study;
    return study;
}

QApplication& App() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "AnalysisViewOpenBench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// The plain reference: the recording opened, the channel table read and the
// first 30 s of every channel summed.
long long PlainOpen(const Study& study) {
    CStudyDatabase db;
    std::vector<ChannelInfoRow> rows;
    db.OpenAnalysisDb(study.record / "Default");
    db.SelectChannelInfo("SELECT * FROM ChannelInfoTable", {}, rows);
    db.CloseAnalysisDb();
    CKXBuffer signals(3605, 1, 0);
    signals.Open(study.recording, CKXBuffer::kModeRead, nullptr, 0);
    long long sum = 0;
    for (const ChannelInfoRow& row : rows) {
        int count = 0;
        const std::uint16_t* samples =
            signals.GetData(static_cast<std::uint32_t>(row.WaveNumber), 2000, 32000, count);
        for (int i = 0; samples != nullptr && i < count; ++i)
            sum += samples[i];
    }
    return sum;
}

void OpenStudy(benchmark::State& state) {
    App();
    const Study& study = TheStudy();
    if (study.guid.empty()) {
        state.SkipWithError("the study could not be written");
        return;
    }
    double openSeconds = 0;
    double plainSeconds = 0;
    int curves = 0;
    for (auto _ : state) {
        // The case and analysis dialogs up to their OK.
        QEL::VY7::Common::CAppPath appPath = AppPathOf(study.root);
        CancelSink sink;
        QEL::LANGPACK::CQelLangPack lang;
        CCaseList cases(appPath, sink, lang);
        if (!cases.Load() || cases.Choose(cases.FindRow(study.guid)) != CCaseList::ChooseResult::Chosen) {
            state.SkipWithError("the case cannot be chosen");
            return;
        }
        AnalysisContext context;
        context.m_db.OpenSystemDb(appPath.GetSysDBPath());
        CAnalysisChoice choice(context, appPath, sink, lang, *cases.GetChosen());
        choice.Init();
        choice.ClickAnalysisList(choice.FindAnalysis("Default"));

        const auto t0 = Clock::now();
        choice.Ok({});
        context.SplitOpenedStudyTimes();
        {
            View::CAnalysisView view(context);
            view.resize(1920, 1000);
            view.OnInitialUpdate();
            const QImage page = view.CurveWindow().grab().toImage();
            benchmark::DoNotOptimize(page.constBits());
            curves = view.CurveWindow().GetCurveCount();
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(PlainOpen(study));
            const auto t2 = Clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
            openSeconds += std::chrono::duration<double>(t1 - t0).count();
            plainSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["open_ms"] = openSeconds / n * 1000.0;
    state.counters["plain_open_ms"] = plainSeconds / n * 1000.0;
    state.counters["of_plain_open"] = plainSeconds > 0 ? openSeconds / plainSeconds : 0;
    state.counters["curves"] = curves;
    state.counters["target_ms"] = 2000;
}

BENCHMARK(OpenStudy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
