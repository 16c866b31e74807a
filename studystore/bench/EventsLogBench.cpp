// Stores a detection pass of 2,000 events against 5,000 stored ones through
// CEventsLogDao::AddManyEventLog (conflict tests and the insert transaction).
// Figure to beat: under 50 ms per pass.

#include "studystore/CEventsLogDao.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using QEL::VY7::DAL::CEventsLogDao;
using QEL::VY7::Entity::EventsLog;

namespace {

constexpr int kStored = 5000;
constexpr int kDetected = 2000;
// MakeEvents picks an index from 0 to 7, so its range must follow the length of this list.
constexpr int kTypes[] = {1, 3, 4, 5, 6, 8, 10, 11};

// The fixed seed makes the events repeat from run to run with the same standard library. Starts
// spread over eight hours, and IDs run upward from firstId.
std::vector<EventsLog> MakeEvents(int count, int firstId, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> startMs(0, 8 * 3600 * 1000);
    std::uniform_int_distribution<int> durationMs(0, 30000);
    std::uniform_int_distribution<int> pick(0, 7);
    std::uniform_int_distribution<int> small(1, 4);
    std::vector<EventsLog> events(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        EventsLog& e = events[static_cast<std::size_t>(i)];
        e.ID = firstId + i;
        e.StartTime = startMs(rng);
        e.Duration = durationMs(rng);
        // Frames are 30 seconds long and count from 1: a start of 65000 ms falls in frame 3.
        e.FrameIndex = e.StartTime / 30000 + 1;
        e.EventTypeNum = kTypes[pick(rng)];
        e.EventSubtypeNum = small(rng);
        e.WaveNumber = small(rng);
        e.Detail = "auto";
    }
    return events;
}

void BM_AddManyEventLog(benchmark::State& state) {
    const fs::path db = fs::temp_directory_path() / ("studystore-bench-" + std::to_string(::getpid()));
    fs::remove(db);
    CEventsLogDao dao(db);
    dao.CreateTable();
    const auto stored = MakeEvents(kStored, 1, 7);
    dao.AddManyEventLog(stored.data(), kStored);
    // IDs continue at 5001, clear of the stored 1 to 5000.
    const auto detected = MakeEvents(kDetected, kStored + 1, 11);
    for (auto _ : state) {
        if (!dao.AddManyEventLog(detected.data(), kDetected))
            state.SkipWithError("AddManyEventLog failed");
        // The reset is kept out of the measured time. Without it, the next pass would meet the
        // events added by this one. Clearing by type reaches every row because MakeEvents draws
        // types only from kTypes.
        state.PauseTiming();
        // Back to the stored events only (they are never tested against each other).
        for (int type : kTypes)
            dao.BatchDeleteEvent(type, -1, -1);
        dao.AddManyEventLog(stored.data(), kStored);
        state.ResumeTiming();
    }
    state.counters["stored"] = kStored;
    state.counters["detected"] = kDetected;
    fs::remove(db);
}

BENCHMARK(BM_AddManyEventLog)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
