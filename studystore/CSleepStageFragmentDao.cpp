/*
 * Condenses the per-epoch stages of SleepStageLogTable into runs of equal stage and keeps them in
 * SleepStageFragmentTable. Update empties the table, reads the epochs in order, lets BuildRuns
 * merge them and inserts the result; GetStages then returns the runs in insertion order. The
 * fragments are derived data, so Update has to be called again after the log or the window
 * changes.
 */
#include "studystore/CSleepStageFragmentDao.h"

#include "studystore/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace QEL::VY7::DAL {

using Entity::StageInfo;
using Kompex::SQLiteStatement;

namespace {

constexpr const char* kTableName = "SleepStageFragmentTable";
constexpr std::int64_t kEpochMs = 30000;

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS SleepStageFragmentTable ('ID' INTEGER PRIMARY KEY AUTOINCREMENT,"
    "'SleepStageSubType' INTEGER NOT NULL ,'StartTime' INTEGER NOT NULL,'EndTime' INTEGER NOT NULL);";

// Run bounds are computed in 64 bits and stored in 32, which holds times up to 2147483647 ms, a
// little under 25 days.
StageInfo Run(std::int64_t stage, std::int64_t startMs, std::int64_t endMs) {
    return StageInfo{static_cast<std::int32_t>(stage), static_cast<std::int32_t>(startMs),
                     static_cast<std::int32_t>(endMs)};
}

// Epochs (number, stage) in epoch order -> runs covering the window.
std::vector<StageInfo> BuildRuns(const std::vector<std::pair<int, int>>& epochs, std::int64_t windowStart,
                                 std::int64_t windowEnd, int defaultStage) {
    // Without a usable epoch these starting values yield a single run of the default stage over
    // the whole window.
    std::vector<StageInfo> runs;
    std::int64_t runStage = defaultStage;
    std::int64_t runStart = windowStart;
    std::int64_t runEnd = windowEnd;
    bool taken = false;
    for (const auto& [epoch, stage] : epochs) {
        // Epochs count from 1, so epoch 3 spans 60000 to 90000 ms.
        const std::int64_t end = epoch * kEpochMs;
        const std::int64_t start = end - kEpochMs;
        if (!taken) {
            // Epochs that end at or before the window start are skipped; one that straddles it is
            // cut to the window start below.
            if (end <= runStart)
                continue;
            taken = true;
            runStage = stage;
            runStart = std::max(runStart, start);
        }
        // With a window of 45000 to 100000 and stages 0, 0, 2, 2 for epochs 1 to 4, epoch 1 is
        // skipped, epoch 3 closes the run 0 from 45000 to 60000, and the last run is 2 from 60000
        // to 120000.
        if (stage != runStage && start < windowEnd) {
            runs.push_back(Run(runStage, runStart, start));
            runStage = stage;
            runStart = start;
        }
        // A change at or after the window end closes no run: the epoch is absorbed.
        runEnd = end;
    }
    runs.push_back(Run(runStage, runStart, runEnd));
    return runs;
}

} // namespace

CSleepStageFragmentDao::CSleepStageFragmentDao(const std::filesystem::path& path)
    : CBaseDao("SleepStageFragmentDao", path) {
    // The table exists once a database has been opened; IF NOT EXISTS makes this harmless on later
    // openings.
    if (IsOpen())
        CreateTable();
}

int CSleepStageFragmentDao::CreateTable() {
    return ExecBound(kCreateSql);
}

const char* CSleepStageFragmentDao::GetTableName() const {
    return kTableName;
}

int CSleepStageFragmentDao::ClearAndReset() {
    if (!ClearTable())
        return 0;
    // AUTOINCREMENT continues from the number kept in sqlite_sequence even after all rows are
    // deleted, so it is set back to let IDs start at 1 again.
    return ExecBound("UPDATE sqlite_sequence SET seq = 0 WHERE name = ?1;",
                     [&](SQLiteStatement& st) { st.BindString(1, GetTableName()); });
}

int CSleepStageFragmentDao::Update(int windowStartMs, int windowEndMs, int defaultStage) {
    // The old runs are deleted before the log is read, so a failed read below returns 0 with them
    // already gone.
    if (!ClearAndReset())
        return 0;
    std::vector<std::pair<int, int>> epochs;
    if (!ReadRows("select SleepLog_FrameIndex, SleepLog_SleepStage from SleepStageLogTable "
                  "order by SleepLog_FrameIndex asc",
                  {},
                  [&](SQLiteStatement& st) { epochs.emplace_back(st.GetColumnInt(0), st.GetColumnInt(1)); }))
        return 0;
    const std::vector<StageInfo> runs = BuildRuns(epochs, windowStartMs, windowEndMs, defaultStage);
    return RunBatch(
        "insert into SleepStageFragmentTable (SleepStageSubType, StartTime, EndTime) values (?, ?, ?);",
        runs.size(), [&](SQLiteStatement& st, std::size_t i) {
            st.BindInt(1, runs[i].SleepStageSubType);
            st.BindInt(2, runs[i].StartTime);
            st.BindInt(3, runs[i].EndTime);
            return true;
        });
}

int CSleepStageFragmentDao::GetStages(std::vector<StageInfo>& out, int stage) {
    std::string sql = "select SleepStageSubType, StartTime, EndTime from SleepStageFragmentTable";
    // A stage of -1 selects all stages. The statement then has no parameter, so the binder below
    // tests the same condition.
    if (stage != -1)
        sql += " where SleepStageSubType = ?1";
    sql += " order by ID;";
    return ReadRows(
        sql,
        [&](SQLiteStatement& st) {
            if (stage != -1)
                st.BindInt(1, stage);
        },
        [&](SQLiteStatement& st) {
            out.push_back(StageInfo{st.GetColumnInt(0), st.GetColumnInt(1), st.GetColumnInt(2)});
        });
}

} // namespace QEL::VY7::DAL
