// The channel models on a shared machine, each beside the bare SignalPrep
// filters over the same samples, timed in alternating slices of the same run
// (the median slice of each counts). Printed, not enforced:
//   live chain of 30 channels at 250 Hz (compensation, DC removal, 16-bit
//   conversion, 50 Hz notch, 0.3-35 Hz band-pass, curve points) per second of
//   data: target under 1 ms;
//   a 30-s page of every channel of an 8-hour J8 Pro night from synth-night,
//   notch and display filters on, warm read cache: target under 20 ms;
//   a 2-hour page of the same night: target at most 1.3 x the bare filters.
// The night (SUITECOMMON_BENCH_HOURS for another length) and a system
// database live in a folder under /tmp that is deleted at exit.

#include "foundation/devicemodels/DeviceModels.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "signalprep/CDealParaHandle.h"
#include "signalprep/SignalPrep.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/channels/CVY7ChannelRealtime.h"
#include "tools/src/synth-night/CNightGenerator.h"
#include "tools/src/synth-night/CRecordingWriter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
using QEL::VY7::Entity::ChannelInfo;

constexpr unsigned kJ8Pro = kDeviceJ8Pro;
constexpr int kSlices = 9;

// Uses the steady clock, so a change of the system time during a slice cannot distort it.
double Milliseconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy and takes the middle element, index 20 of 41; for an even count that is the
// upper of the two middle ones. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `work` and `reference` in alternating slices; medians in ms.
std::pair<double, double> Alternate(int slices, const std::function<void()>& work,
                                    const std::function<void()>& reference) {
    // Work and reference take turns, so a spell of load from other processes falls on both lists,
    // and the median drops the few slices it hits.
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < slices; ++i) {
        a.push_back(Milliseconds(work));
        b.push_back(Milliseconds(reference));
    }
    return {Median(a), Median(b)};
}

double NightHours() {
    const char* hours = std::getenv("SUITECOMMON_BENCH_HOURS");
    // Text that is no number gives 0 here and so falls back to 8 hours, as does any value below
    // 3.5.
    const double h = hours != nullptr ? std::atof(hours) : 8.0;
    return h >= 3.5 ? h : 8.0; // the 2-hour page starts 1 hour in
}

// The process id in the name keeps two benchmark runs on one machine out of each other's folder.
struct Scratch {
    fs::path root = fs::temp_directory_path() / ("suitecommon-bench-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(root); }
    ~Scratch() {
        // The error_code form reports a failed deletion without throwing, which a destructor must
        // not do.
        std::error_code error;
        fs::remove_all(root, error);
    }
};

// Created at first use and deleted after main returns. Statics that call this while they are being
// built are destroyed before it, so the reviewed night lets go of its files before the folder
// goes.
Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

// The system database the channel sets read the J8 Pro definitions from.
void RegisterSystemDatabase() {
    // Static because InitCommonModule keeps the bare pointer, which has to stay valid until the
    // process ends.
    static QEL::VY7::Common::CAppPath appPath(TheScratch().root / "app", "Analysis",
                                              TheScratch().root / "data", TheScratch().root / "documents",
                                              true);
    static const bool ready = [] {
        fs::create_directories(appPath.GetSysDBPath().parent_path());
        return QEL::VY7::Common::CInitDatabase::InitSysDB(appPath.GetSysDBPath()) == 1;
    }();
    if (!ready)
        std::abort();
    // Only the folder layout is registered; GetCommonLangPack gives null in this process.
    QEL::VY7::Common::InitCommonModule(nullptr, &appPath);
}

// Renders the synthetic night on the first call and returns the same folder afterwards, so the
// costly generation happens once per process.
const fs::path& Night() {
    static const fs::path folder = [] {
        const fs::path f = TheScratch().root / "night";
        QEL::Tools::SynthNight::SynthOptions options;
        options.hours = NightHours();
        QEL::Tools::SynthNight::CNightGenerator generator(options);
        QEL::Tools::SynthNight::CRecordingWriter writer;
        // The short-circuit fixes the order: prepare the generator, open the writer with its
        // channels, then render. A second that WriteSecond refuses makes the callback return false
        // to Render.
        if (!generator.Prepare() || !writer.Open(f, generator.GetChannels(), options) ||
            !generator.Render(
                [&](int second, const auto& samples) { return writer.WriteSecond(second, samples) != 0; }))
            std::abort();
        // The recording is closed before its path is handed out, since the callers open it for
        // reading straight away.
        writer.Close();
        return f;
    }();
    return folder;
}

// --- Live chain ---

void BM_LiveChain30Channels250Hz(benchmark::State& state) {
    constexpr int kChannels = 30;
    constexpr int kRate = 250;
    std::vector<ChannelInfo> definitions;
    for (int i = 0; i < kChannels; ++i) {
        ChannelInfo info;
        // Gives 0x1C01 to 0x1C1E for the 30 channels; the first of them is replaced by 1025 below.
        info.WaveNumber = 0x1C00 + i + 1; // electrode pairs of group 0
        info.WaveSampleFrequency = kRate;
        info.LowPassFrequencyCurrent = 35.0;
        info.HighPassFrequencyCurrent = 0.3;
        info.NotchFilterFlagCurrent = 1;
        definitions.push_back(info);
    }
    definitions[0].WaveNumber = 1025; // one EEG channel with its companding
    CVY7ChannelRealtime set;
    set.LoadChannels(definitions);
    CKXContainer window;
    std::vector<CVY7ChannelRealtime::Buffer*> buffers;
    for (int i = 0; i < kChannels; ++i) {
        auto* buffer = set.GetChannelByID(static_cast<std::uint32_t>(definitions[i].WaveNumber));
        CKXCurve* curve = window.AddCurve(static_cast<unsigned>(i), CKXCurve::TypeWaveform, 1);
        // 7500 points, that is 30 s at 250 samples per second.
        curve->SetMaxPoints(30 * kRate, 10 * kRate); // a 30-s sweep
        buffer->handler.SetCurve(curve);
        buffers.push_back(buffer);
    }
    set.EnableDisplay(1);
    // One minute of input, 15000 samples, shared by all channels. At 250 Hz a step of 0.25 rad is
    // a wave of about 10 Hz and 1.2566 rad one of 50 Hz, so the notch has something to remove.
    std::vector<int> raw(kRate * 60);
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] =
            static_cast<int>(2000000 + 400 * std::sin(i * 0.25) + 150 * std::sin(i * 1.2566) + 3 * (i % 11));

    // The same work on bare SignalPrep calls, one block per channel and second.
    const auto& handler = buffers[0]->handler;
    // The coefficients come from the first channel's handler and serve all 30 channels in the bare
    // run. The lengths 33, 71 and 101 are written out here and again in the calls below, so they
    // must be changed together with the handler's filters.
    std::vector<double> compensation(handler.GetCompensation().GetCoefficients(),
                                     handler.GetCompensation().GetCoefficients() + 33);
    std::vector<double> notch(handler.GetNotch().GetCoefficients(),
                              handler.GetNotch().GetCoefficients() + 71);
    std::vector<double> display(handler.GetDisplayFilter().GetCoefficients(),
                                handler.GetDisplayFilter().GetCoefficients() + 101);
    // One handle per channel, kept between calls of `bare`, because the DC removal carries its
    // state from one second to the next.
    std::vector<QEL::SignalPrep::CDealParaHandle> states(kChannels);
    std::vector<int> compensated(kRate), baseFree(kRate);
    // Each buffer leaves room for the filters still to come: 250 + 71 + 101 = 422 values before
    // the notch, 351 before the display filter, 250 at the end. The first 172 of `converted` are
    // never filled and stay 0.
    std::vector<unsigned short> converted(kRate + 172), notched(kRate + 101), shown(kRate);

    // Runs on through all slices: 5 warm-up seconds and 3 times 41 timed ones use 32000 numbers,
    // so the 16-bit counter does not wrap in one run.
    std::uint16_t sequence = 0;
    int second = 0;
    const auto chain = [&] {
        // Walks through the minute of input second by second and starts over after 60.
        const int* block = raw.data() + (second++ % 60) * kRate;
        // Feeds sample by sample across the channels, as live data arrives: 7500 calls per second
        // of data, with one sequence number for all channels at the same instant.
        for (int i = 0; i < kRate; ++i, ++sequence)
            for (auto* buffer : buffers)
                buffer->AppendWithSequence(sequence, block[i]);
    };
    const auto bare = [&] {
        int n = 0;
        for (int c = 0; c < kChannels; ++c) {
            // Reads 283 samples for 250 results, the extra 33 being the filter's lead-in.
            DataPrep_Filter_Int(raw.data(), kRate + 33, compensation.data(), 33, compensated.data(), &n);
            DataPrep_RemoveDCNew(definitions[c].WaveNumber, compensated.data(), baseFree.data(), kRate,
                                 states[c].get());
            DataPrep_IntConvertUnShort(definitions[c].WaveNumber, baseFree.data(), converted.data() + 172,
                                       kRate);
            DataPrep_Filter_UnShortFine(converted.data(), kRate + 172, notch.data(), 71, notched.data(), &n,
                                        1, 32768);
            DataPrep_Filter_UnShortFine(notched.data(), kRate + 101, display.data(), 101, shown.data(), &n, 1,
                                        32768);
            // Makes the result count as used, so the compiler cannot drop the filter calls.
            benchmark::DoNotOptimize(shown.data());
        }
    };
    for (int i = 0; i < 5; ++i)
        chain(); // past the first hand-overs and the display buffer's start
    double chainMs = 0.0;
    double bareMs = 0.0;
    for (auto _ : state) {
        // Each iteration overwrites both medians; the counters and the printed line show the last
        // one.
        std::tie(chainMs, bareMs) = Alternate(41, chain, bare);
        state.SetIterationTime(chainMs / 1000.0);
    }
    state.counters["ms_per_s_of_data"] = chainMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio_to_bare"] = chainMs / bareMs;
    state.counters["target_ms"] = 1.0;
    std::printf("Live chain, 30 channels at 250 Hz: %.3f ms per second of data (target under 1 ms), "
                "%.2f x the bare SignalPrep calls (%.3f ms)\n",
                chainMs, chainMs / bareMs, bareMs);
}
// Manual time makes the library report the median set in the loop, not the loop's whole duration,
// which also holds the bare slices.
BENCHMARK(BM_LiveChain30Channels250Hz)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Recorded pages ---

// The J8 Pro night read back: every channel on a curve, notch and display filters on.
struct ReviewedNight {
    CKXBuffer recording{1806, 0, 0};
    CVY7ChannelHistory set;
    CKXContainer window;
    std::vector<std::uint32_t> codes;

    // The system database has to be registered before LoadAllChannel, which reads the channel
    // definitions from it. A night that cannot be opened or defined ends the process, as there
    // would be nothing to measure.
    ReviewedNight() {
        RegisterSystemDatabase();
        if (!recording.Open(Night(), CKXBuffer::kModeRead, nullptr, 0) || !set.LoadAllChannel(kJ8Pro))
            std::abort();
        set.SetScreenWidth(1920);
        int count = 0;
        const std::uint32_t* config = recording.GetChannelConfig(count);
        for (int i = 0; i < count; ++i) {
            // The low 16 bits are the channel code: an entry 0x10042 gives 0x42, channel 66.
            const std::uint32_t code = config[i] & 0xFFFF;
            ChannelInfo* info = set.GetChannelInfo(code);
            // A recorded channel without a definition gets no curve and is not counted in `codes`.
            if (info == nullptr)
                continue;
            // Channels below 50 Hz keep the filter setting they were loaded with. For the others a
            // negative limit is passed as null, so that side of the band is not given.
            if (info->WaveSampleFrequency >= 50) {
                const double low = info->LowPassFrequencyCurrent;
                const double high = info->HighPassFrequencyCurrent;
                set.OnViewFilterChange(code, low >= 0 ? &low : nullptr, high >= 0 ? &high : nullptr, 1, 50);
            }
            CKXCurve* curve = window.AddCurve(static_cast<unsigned>(codes.size()), CKXCurve::TypeWaveform, 1);
            // The curve carries the address of the channel's definition, so `set` must not reload
            // its channels while this window is in use.
            curve->SetUserData(reinterpret_cast<std::uintptr_t>(info));
            codes.push_back(code);
        }
    }

    // The bare notch and display filters over the samples each piece of the
    // last FillData handed to them.
    std::function<void()> BareFilters() {
        // One filled piece: its input samples, room for both results, and pointers to the
        // handler's coefficients. Those are not copied, so the filters in `set` must stay
        // unchanged while the returned function is in use.
        struct Run {
            std::vector<unsigned short> in;
            std::vector<unsigned short> mid;
            std::vector<unsigned short> out;
            const double* notch = nullptr;
            const double* display = nullptr;
            int notchOrder = 0;
            int displayOrder = 0;
        };
        // Shared, because the returned function outlives this call and std::function may copy it;
        // the copies then work on the same buffers.
        auto runs = std::make_shared<std::vector<Run>>();
        // Reads through a buffer object of its own, so `recording` stays as the last FillData left
        // it.
        CKXBuffer source(1806, 0, 0);
        source.Open(Night(), CKXBuffer::kModeRead, nullptr, 0);
        // Needs a FillData before it; without one there are no pieces to take.
        for (const auto& piece : set.GetLastFill()) {
            const auto& handler = set.GetChannelByID(piece.code)->handler;
            Run run;
            int got = 0;
            const std::uint16_t* data = source.GetData(piece.code, piece.readFrom, piece.readTo, got);
            // Takes at most the number of samples the chain was given and fills up the rest with
            // 32768, the middle of the 16-bit range. With 900 read and 1000 passed, the last 100
            // are filler, so both sides filter equally many values.
            run.in.assign(data, data + std::min(got, piece.passed));
            run.in.resize(static_cast<std::size_t>(piece.passed), 32768);
            run.mid.resize(run.in.size());
            run.out.resize(run.in.size());
            if (handler.IsNotchOn()) {
                run.notch = handler.GetNotch().GetCoefficients();
                run.notchOrder = handler.GetNotch().GetOrder();
            }
            if (handler.IsDisplayFilterOn()) {
                run.display = handler.GetDisplayFilter().GetCoefficients();
                run.displayOrder = handler.GetDisplayFilter().GetOrder();
            }
            runs->push_back(std::move(run));
        }
        return [runs] {
            for (Run& run : *runs) {
                // Goes in as the input length and comes back as the number of results, so the
                // display filter runs over just what the notch produced.
                int n = static_cast<int>(run.in.size());
                const unsigned short* values = run.in.data();
                if (run.notch != nullptr) {
                    DataPrep_Filter_UnShortFine(values, n, run.notch, run.notchOrder, run.mid.data(), &n, 1,
                                                32768);
                    // The display filter continues on the notch's output; with the notch off it
                    // reads the input directly.
                    values = run.mid.data();
                }
                if (run.display != nullptr)
                    DataPrep_Filter_UnShortFine(values, n, run.display, run.displayOrder, run.out.data(), &n,
                                                1, 32768);
                benchmark::DoNotOptimize(run.out.data());
            }
        };
    }
};

// Shared by both page benchmarks. It is built at the first call, before any slice is timed.
ReviewedNight& TheNight() {
    static ReviewedNight night;
    return night;
}

void BM_Page30sOfEveryChannel(benchmark::State& state) {
    ReviewedNight& night = TheNight();
    night.window.SetHAxisRange(0, 30000);
    // Ten pages in a row halfway through the night, all inside the read cache.
    const int kFirst = static_cast<int>(NightHours() / 2 * 3600) * 1000;
    int page = 0;
    const auto load = [&] {
        // The pages start 30000 ms apart and repeat after ten, so they cover 5 minutes of the
        // night.
        const int from = kFirst + (page++ % 10) * 30000;
        night.set.FillData(from, from + 30000, &night.window, nullptr, &night.recording, nullptr, 0);
    };
    // One untimed round visits all ten pages, so the timed slices find them read already. It also
    // leaves the pieces of the tenth page for BareFilters.
    for (int i = 0; i < 10; ++i)
        load();
    const auto bare = night.BareFilters();
    double pageMs = 0.0;
    double bareMs = 0.0;
    for (auto _ : state) {
        std::tie(pageMs, bareMs) = Alternate(31, load, bare);
        state.SetIterationTime(pageMs / 1000.0);
    }
    state.counters["page_ms"] = pageMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio_to_bare"] = pageMs / bareMs;
    state.counters["target_ms"] = 20.0;
    std::printf(
        "30-s page of %zu channels of a %.1f-hour J8 Pro night, warm cache: %.2f ms (target under 20 ms), "
        "%.2f x the bare notch and display filters (%.2f ms)\n",
        night.codes.size(), NightHours(), pageMs, pageMs / bareMs, bareMs);
}
BENCHMARK(BM_Page30sOfEveryChannel)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Page2HoursOfEveryChannel(benchmark::State& state) {
    ReviewedNight& night = TheNight();
    night.window.SetHAxisRange(0, 2 * 3600 * 1000);
    // The page runs from hour 1 to hour 3, which is why NightHours refuses very short nights.
    constexpr int kFrom = 3600 * 1000;
    const auto load = [&] {
        night.set.FillData(kFrom, kFrom + 2 * 3600 * 1000, &night.window, nullptr, &night.recording, nullptr,
                           0);
    };
    // Warms the cache and supplies the pieces BareFilters takes its samples from; it has to come
    // first.
    load();
    const auto bare = night.BareFilters();
    double pageMs = 0.0;
    double bareMs = 0.0;
    for (auto _ : state) {
        // Loads the same two hours in each slice, so page and bare filters cover the same samples;
        // five slices do for a page this long.
        std::tie(pageMs, bareMs) = Alternate(5, load, bare);
        state.SetIterationTime(pageMs / 1000.0);
    }
    state.counters["page_ms"] = pageMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio_to_bare"] = pageMs / bareMs;
    state.counters["target_ratio"] = 1.3;
    std::printf(
        "2-hour page of %zu channels: %.1f ms, %.3f x the bare notch and display filters over the same "
        "samples (%.1f ms; target at most 1.3 x)\n",
        night.codes.size(), pageMs, pageMs / bareMs, bareMs);
}
BENCHMARK(BM_Page2HoursOfEveryChannel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Curves hold fonts, which need a GUI application; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt is told of the program name alone and leaves the benchmark options in argv.
    // QGuiApplication keeps a reference to this count, so it must live as long as `app`.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // Takes the options it knows out of argv; anything left over is reported and ends the program
    // with 1 before a night is rendered.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
