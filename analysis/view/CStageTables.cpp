/*
 * Fills the body-position and sleep-stage tables of an analysis from the recording or the
 * patient's database, and draws stored stages into the curve window. Preparation starts from the
 * recording's time span, walks the signals in one-hour reads and writes only into tables found
 * empty, so repeating it leaves existing rows alone. Position runs go through a connection of
 * their own, while the stage log uses the context's connection, which must be open by then.
 * Drawing is a separate step that reads back whatever the stage log holds.
 */
#include "analysis/view/CStageTables.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace QEL::VY7::Analysis::View {

using Buffer::CKXBuffer;

namespace {
constexpr int kHourMs = 3600000;
constexpr int kStageElement = 0x200;
// An hour of channel 19 per read and its edges, as the view's reader holds.
constexpr int kReadCacheSeconds = 3605;
} // namespace

// Both ends come from one index. With a single entry first equals last, and the hourly loop over
// the span then reads nothing.
std::optional<LoadSpan> CStageTables::SpanOf(CKXBuffer& signals) {
    int count = 0;
    const int* index = signals.GetDeviceTime(2000, count);
    if (index == nullptr || count <= 0)
        return std::nullopt;
    return LoadSpan{index[0], index[count - 1]};
}

void CStageTables::PrepareAtLoad(const LoadSpan& span) {
    if (m_sources.signals->HasChannel(19))
        BuildPositionFragments(span.first, span.last);
    AnalysisContext& context = *m_sources.context;
    const auto type = static_cast<unsigned>(GetDeviceType(context.m_strDeviceModel.c_str()));
    if (!IsRQ600A(type) && !IsRQ600B(type))
        return;
    // A connection the caller already holds open stays open; only one opened here is closed again.
    const bool wasOpen = context.m_db.IsOpen(StudyDb::Analysis);
    if (!wasOpen && context.m_db.OpenAnalysisDb(AnalysisFolderOf(context)) != 1)
        return;
    FillEmptySleepStageLog();
    if (!wasOpen)
        context.m_db.CloseAnalysisDb();
}

bool PrepareStudy(AnalysisContext& context, CIStudyMessageSink* sink, std::string& error) {
    CKXBuffer signals(kReadCacheSeconds, 1, 0);
    if (signals.Open(context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0) != 1) {
        error = "the recording " + context.m_strRawDataPath.string() +
                " cannot be read: " + signals.GetErrorText();
        return false;
    }
    ViewSources sources;
    sources.context = &context;
    sources.signals = &signals;
    // A recording without a span is not an error: nothing is prepared and the result is still
    // true. Only a recording that cannot be opened gives false.
    if (const std::optional<LoadSpan> span = CStageTables::SpanOf(signals))
        CStageTables(sources, sink).PrepareAtLoad(*span);
    signals.Close();
    return true;
}

// Writes a row at each change of value and fills in its end when the next change arrives. Samples
// 1, 1, 3 at 2000, 3000 and 4000 ms give a run of 1 from 2000 to 4000 and a run of 3 from 4000,
// whose end is set after the loop.
void CStageTables::BuildPositionFragments(int first, int last) {
    CKXBuffer& signals = *m_sources.signals;
    if (signals.GetChannelDataBytesPerSecond(19) < 1)
        return;
    CStudyDatabase db;
    if (db.OpenAnalysisDb(AnalysisFolderOf(*m_sources.context)) != 1)
        return;
    // A failed query ends the work just as existing rows do, because an unreadable table cannot be
    // known to be empty.
    std::vector<PositionFragmentRow> existing;
    if (db.SelectPositionFragments("SELECT * FROM PositionFragmentTable", {}, existing) != 1 ||
        !existing.empty()) {
        db.CloseAnalysisDb();
        return;
    }
    db.BeginTransaction();
    // Starting value that matches no run yet, so a first sample other than 100 opens the first
    // row.
    int previous = 100;
    // The 64-bit counter keeps the addition of an hour from overflowing near the top of the int
    // range; the read's end is capped at INT_MAX for the same reason.
    for (long long p = first; p < last; p += kHourMs) {
        const int from = static_cast<int>(p);
        int entries = 0;
        const int* times = signals.GetDeviceTime(from, entries);
        int count = 0;
        const std::uint16_t* samples =
            signals.GetData(19, from, static_cast<int>(std::min<long long>(p + kHourMs, INT_MAX)), count);
        if (samples == nullptr || count <= 0) {
            // What was written stays; the last run keeps its empty end.
            db.CommitTransaction();
            db.CloseAnalysisDb();
            return;
        }
        // Sample i is stamped with time entry i, so the shorter of the two arrays sets the limit.
        const int n = std::min(entries, count);
        for (int i = 0; i < n; ++i) {
            const int value = samples[i];
            if (value == previous)
                continue;
            db.ExecuteSql("INSERT INTO PositionFragmentTable VALUES (NULL, ?, ?, '')", {value, times[i]});
            // The row just inserted has the highest ID, so the run before it is max(ID) - 1. This
            // relies on consecutive IDs; for the first run there is no earlier row to update.
            if (times[i] != 0)
                db.ExecuteSql("UPDATE PositionFragmentTable SET EndTime = ? WHERE ID = "
                              "((SELECT max(ID) FROM PositionFragmentTable) - 1)",
                              {times[i]});
            previous = value;
        }
    }
    db.CommitTransaction();
    // The last run has no following change to close it, so it ends at the span's end. With no rows
    // max(ID) is NULL and nothing is updated.
    db.ExecuteSql(
        "UPDATE PositionFragmentTable SET EndTime = ? WHERE ID = (SELECT max(ID) FROM PositionFragmentTable)",
        {last});
    db.CloseAnalysisDb();
}

// Reads exactly thirty samples, which the caller must provide. The 1s are tested first, so fifteen
// of each gives 2; fourteen of each and two others give 1.
int CStageTables::StageOfEpoch(const unsigned short* samples) {
    int wake = 0;
    int sleep = 0;
    for (int i = 0; i < 30; ++i) {
        wake += samples[i] == 1 ? 1 : 0;
        sleep += samples[i] == 2 ? 1 : 0;
    }
    if (wake >= 15)
        return 2;
    return sleep >= 15 ? 4 : 1;
}

void CStageTables::FillEmptySleepStageLog() {
    AnalysisContext& context = *m_sources.context;
    CStudyDatabase& db = context.m_db;
    std::vector<SleepStageLogRow> existing;
    if (db.SelectSleepStageLog(StudyDb::Analysis, "SELECT * FROM SleepStageLogTable", {}, existing) != 1 ||
        !existing.empty())
        return;
    // Only the low 16 bits select the source, so 0x10002 is handled as 2.
    switch (context.m_nDataSource & 0xFFFF) {
        case 1:
        case 4: {
            CStudyDatabase personal;
            std::vector<SleepStageLogRow> rows;
            // If the patient database does not open, rows stays empty and the size check below
            // ends the work before a transaction begins.
            if (personal.OpenPersonalDb(context.m_strPatientFolder) == 1)
                personal.SelectSleepStageLog(StudyDb::Patient, "SELECT * FROM SleepStageLogTable", {}, rows);
            personal.ClosePersonalDb();
            if (rows.size() < 2)
                return;
            db.BeginTransaction();
            // The leading 0 marks copied stages as unconfirmed, unlike those scored by hand, which
            // are stored with 1.
            for (const SleepStageLogRow& row : rows)
                db.ExecuteSql("INSERT INTO SleepStageLogTable VALUES (0, ?, ?, ?)",
                              {row.SleepLog_FrameIndex, row.SleepLog_SleepStage, row.SleepLog_MarkerType});
            db.CommitTransaction();
            return;
        }
        case 2:
        case 3: {
            CKXBuffer& signals = *m_sources.signals;
            int entries = 0;
            const int* times = signals.GetDeviceTime(2000, entries);
            if (times == nullptr || entries <= 0)
                return;
            const int first = times[0];
            const int last = times[entries - 1];
            db.BeginTransaction();
            int epoch = 0;
            for (long long d = first; d < last; d += kHourMs) {
                int count = 0;
                const std::uint16_t* samples = signals.GetData(
                    33, static_cast<int>(d), static_cast<int>(std::min<long long>(d + kHourMs, last)), count);
                // Only whole groups of thirty count: 95 samples give three epochs and the last 5
                // are dropped. The epoch number runs on from one hourly read to the next.
                for (int i = 0; samples != nullptr && i + 30 <= count; i += 30) {
                    ++epoch;
                    db.ExecuteSql("INSERT INTO SleepStageLogTable VALUES (0, ?, ?, 0)",
                                  {epoch, StageOfEpoch(samples + i)});
                }
            }
            db.CommitTransaction();
            return;
        }
        default:
            QEL_LOG_WARN("Unknown data source %d: no sleep stages prepared", context.m_nDataSource);
            if (m_sink != nullptr) {
                StudyMessage message;
                message.textKey = "PublicText_UnknownData";
                message.captionKey = "PublicText_Tips";
                m_sink->Ask(message);
            }
    }
}

void CStageTables::LoadSleepStages() {
    Curve::CKXContainer* container = m_sources.container;
    // This call spans the whole axis and so overlaps every stage drawn below; it has to come
    // first.
    if (container != nullptr)
        container->AddOrUpdateStage(0, INT_MAX, -1);
    // The rows are reloaded even without a container, so GetStages also serves callers that draw
    // nothing.
    m_vecStages.clear();
    m_sources.context->m_db.SelectSleepStageLog(
        StudyDb::Analysis, "SELECT * FROM SleepStageLogTable ORDER BY SleepLog_FrameIndex ASC", {},
        m_vecStages);
    if (container == nullptr)
        return;
    for (const SleepStageLogRow& row : m_vecStages) {
        // The columns arrive as text. Frame 3 is drawn from 60000 to 90000 ms.
        const int frame = std::atoi(row.SleepLog_FrameIndex.c_str());
        const int stage = std::atoi(row.SleepLog_SleepStage.c_str());
        container->AddOrUpdateStage((frame - 1) * 30000, frame * 30000, (stage & 0xFF) | kStageElement);
    }
    container->InvalRect();
}

} // namespace QEL::VY7::Analysis::View
