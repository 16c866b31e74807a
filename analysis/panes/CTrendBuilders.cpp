/*
 * Builds the curves of the trend pane, one function per kind of trend: each adds a curve to the
 * container, sets its titles, colour and value range, and feeds it from the recording buffers or
 * the study database. A null return means that no usable curve could be made, for instance because
 * the channel is not recorded or the curve id is refused. Channel trends share ForEachSecond or
 * AddVentilatorSeconds, which read in chunks and take one value per second; event trends share
 * FillCounts. The last argument of AddPoint is 1 to join a point to the one before and 0 to start
 * a new piece.
 */
#include "analysis/panes/CTrendBuilders.h"

#include "analysis/shell/CNumericText.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "comm/devproto/vtlt/VtltDeviceBlocks.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurveBar.h"
#include "curve/CKXCurveDiscrete.h"
#include "curve/CKXCurveStage.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace QEL::VY7::Analysis::Panes {

using Buffer::CKXBuffer;
using Curve::CKXContainer;
using Curve::CKXCurve;

namespace {

// Falls back to the key itself when no language pack is current, so a label is still shown.
std::string Text(const char* key) {
    const auto* lang = LANGPACK::CQelLangPack::Current();
    return lang ? (*lang)[key] : std::string(key);
}

int Int(const std::string& text) {
    return CNumericText::LeadingInt(text);
}

unsigned Id(const TrendInfoRow& row) {
    return static_cast<unsigned>(Int(row.WaveIndex));
}

// Common start for every trend here: events, zoom and tooltips are switched off, and a builder
// that wants one of them turns it on again afterwards, as AddVtltLeakTrend does with zoom. Null
// when the container refuses the id.
CKXCurve* NewCurve(CKXContainer& area, unsigned id, CKXCurve::CurveTypes type) {
    CKXCurve* curve = area.AddCurve(id, type, 1);
    if (!curve) {
        QEL_LOG_ERROR("Trend curve %u not added: the id is taken or out of range", id);
        return nullptr;
    }
    curve->EnableAddEvent(0);
    curve->EnableChangeEvent(0);
    curve->EnableZoom(0);
    curve->EnableTooltip(0);
    return curve;
}

// The ventilator's seconds, each connected to the one before, piece by piece
// where the computer's clock puts them on the recording's time line and read
// as its record describes them; the line ends one second after the last.
void AddVentilatorSeconds(CKXCurve& curve, CKXBuffer& main, CKXBuffer& vtlt,
                          const QEL::Vtlt::Device::VtltSeries& series, const TrendSpan& span) {
    const int bytesPerSecond = vtlt.GetChannelDataBytesPerSecond(series.channel);
    if (bytesPerSecond <= 0)
        return;
    // Samples are 16 bits wide, hence the division by 2. The lower bound of 1 matters for a rate
    // of one byte, where the division gives 0 and `got / perSecond` would divide by zero.
    const int perSecond = std::max(1, bytesPerSecond / 2);
    const long long chunkMs = std::max(1, span.chunkSeconds) * 1000LL;
    bool started = false;
    // Lower than any real time, so the first second always passes the `t <= lastMs` test.
    long long lastMs = std::numeric_limits<long long>::min();
    int lastValue = 0;
    // The sum is formed in 64 bits and capped at the largest int, because a span ending near that
    // limit would overflow. The extra second lets the mapping take in the one that begins at
    // span.last.
    const long long last = std::min<long long>(span.last + 1000LL, 0x7FFFFFFF);
    if (span.first > last)
        return;
    // One mapping for the whole span; the reads go chunk by chunk within each piece.
    for (const CVY7ChannelHistory::SecondSpan& piece :
         CVY7ChannelHistory::MapSecond(main, vtlt, static_cast<int>(span.first), static_cast<int>(last))) {
        // `from` and `to` are ventilator times, startMs the place of `from` in the recording. With
        // from 10000 and startMs 12500 the shift is 2500, so the ventilator's second at 11000 is
        // drawn at 13500.
        const int shift = piece.startMs - piece.from;
        // The counter is 64 bits wide, as adding a chunk near the end of the int range would
        // otherwise overflow.
        for (long long from = piece.from; from < piece.to; from += chunkMs) {
            const int to = static_cast<int>(std::min<long long>(from + chunkMs, piece.to));
            int entries = 0;
            const int* times = vtlt.GetDeviceTime(static_cast<int>(from), entries);
            int got = 0;
            const std::uint16_t* samples = vtlt.GetData(series.channel, static_cast<int>(from), to, got);
            if (times == nullptr || samples == nullptr)
                continue;
            // Three limits apply: the index entries returned, the whole seconds that the samples
            // cover, and the chunk's end. The last keeps a second that belongs to the next chunk
            // or piece from being read under this one.
            for (int i = 0; i < entries && i < got / perSecond && times[i] < to; ++i) {
                const long long t = static_cast<long long>(times[i]) + shift;
                if (t <= lastMs)
                    continue; // the line never goes back in time
                // The first sample of a second stands for all of it; the series says how the raw
                // 16 bits are to be read.
                lastValue = QEL::Vtlt::Device::VtltSampleValue(
                    series, samples[static_cast<std::size_t>(i) * perSecond]);
                // Only the very first point opens the line; later ones are joined even across a
                // skipped chunk or a change of piece.
                curve.AddPoint(span.time.DeviceToX(static_cast<int>(t)), lastValue, started ? 1 : 0);
                started = true;
                lastMs = t;
            }
        }
    }
    if (started)
        curve.AddPoint(span.time.DeviceToX(static_cast<int>(lastMs + 1000)), lastValue, 1);
}

} // namespace

// Calls `visit` with time, raw first sample and a closing flag for each second in the span. A
// closing call repeats the chunk's last value at the time of the next index entry, so at a chunk
// border a visitor can see the same time twice: first closing with the old value, then normally
// with its own. False means that the channel has no data rate; true does not promise that anything
// was visited.
bool ForEachSecond(CKXBuffer& buffer, int code, const TrendSpan& span,
                   const std::function<void(int, int, bool)>& visit) {
    const int bytesPerSecond = buffer.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(code));
    if (bytesPerSecond <= 0)
        return false;
    const int chunkMs = std::max(1, span.chunkSeconds) * 1000;
    // From one second before `first` so that the chunk's index starts at it.
    for (long long start = span.first; start <= span.last; start += chunkMs) {
        const int s = static_cast<int>(start);
        int timeCount = 0;
        const int* times = buffer.GetDeviceTime(s, timeCount);
        int sampleCount = 0;
        const std::uint16_t* samples =
            buffer.GetData(static_cast<std::uint32_t>(code), s,
                           static_cast<int>(std::min<long long>(start + chunkMs, 0x7FFFFFFF)), sampleCount);
        if (!times || !samples || timeCount <= 0)
            continue;
        const int samplesPerSecond = std::max(1, bytesPerSecond / 2);
        // Only index entries inside this chunk count.
        int inChunk = 0;
        // Stops at the first entry past the chunk or the span, which relies on the index times
        // rising.
        while (inChunk < timeCount && times[inChunk] < start + chunkMs && times[inChunk] <= span.last)
            ++inChunk;
        // Turns the sample count into whole seconds, leaving out a cut-off one. At 4 bytes per
        // second, 119 samples are 238 bytes and give 59 seconds, so the 60th, half present, is not
        // read.
        const int usable = std::min(inChunk, sampleCount * 2 / bytesPerSecond);
        for (int i = 0; i < usable; ++i)
            visit(times[i], samples[static_cast<std::size_t>(i) * samplesPerSecond], false);
        // The closing point at the next second's place; the recording's last
        // second has no next entry and gets none.
        if (usable > 0 && usable < timeCount)
            visit(times[usable], samples[static_cast<std::size_t>(usable - 1) * samplesPerSecond], true);
    }
    return true;
}

// Gives the stage curve its levels and the container the matching names and colours. `levels` is
// replaced by the rows read, for the caller to keep.
void SetStageLevels(CKXContainer& area, CStudyDatabase& db, int adultMarker,
                    std::vector<SleepStageTypeRow>& levels) {
    // Only a stage curve under id 0 receives levels and a base line. Without one the element
    // attributes and `levels` are still filled.
    auto* curve = dynamic_cast<Curve::CKXCurveStage*>(area.GetCurveByID(0));
    std::vector<SleepStageTypeRow> rows;
    // Marker 0 restricts the types; any other marker reads them all. Both queries sort by sub-type
    // number, on which the place of the gap level depends.
    const char* sql =
        adultMarker == 0
            ? "SELECT * FROM SleepStageTypeTable WHERE AdultMarker = 0 ORDER BY SleepType_SubtypeNumber ASC"
            : "SELECT * FROM SleepStageTypeTable ORDER BY SleepType_SubtypeNumber ASC";
    db.SelectSleepStageTypes(StudyDb::Analysis, sql, {}, rows);
    levels = rows;
    int n = 0;
    for (const SleepStageTypeRow& row : levels) {
        const int sub = Int(row.SleepType_SubtypeNumber);
        const auto colour = static_cast<Curve::COLORREF>(row.SleepType_SubtypeColor);
        if (curve)
            curve->AddOrUpdateScale(0x200 | (sub & 0xFF), row.SleepType_SubtypeLabel, colour);
        area.SetElementAttr(static_cast<unsigned>((Int(row.SleepType_Number) << 8) | sub), colour,
                            row.SleepType_SubtypeLabel);
        // The unnamed level 0x203 goes in straight after the second row and serves as the base
        // line below. With fewer than two rows it is not added here.
        if (++n == 2 && curve)
            curve->AddOrUpdateScale(0x203, "", 0);
    }
    if (curve)
        curve->SetBaseLine(0x203);
    area.InvalRect();
}

void LoadStages(CKXContainer& area, CStudyDatabase& db, const TrendTimeBase& time) {
    // Blanks the whole time line first, so that a reload also clears epochs whose stage has been
    // removed.
    area.AddOrUpdateStage(0, 0x7FFFFFFF, -1);
    std::vector<SleepStageLogRow> rows;
    db.SelectSleepStageLog(StudyDb::Analysis, "SELECT * FROM SleepStageLogTable", {}, rows);
    for (const SleepStageLogRow& row : rows) {
        const auto epoch = ParseWholeNumber(row.SleepLog_FrameIndex);
        const auto stage = ParseWholeNumber(row.SleepLog_SleepStage);
        // Rows whose frame or stage is not a whole number, or whose frame is below 1, are left
        // out; their time keeps the blank run set above.
        if (!epoch || !stage || *epoch < 1)
            continue;
        // An epoch ends where the next one starts, so neighbours meet without a gap: epoch 4 runs
        // from EpochStart(4) to EpochStart(5).
        area.AddOrUpdateStage(time.EpochStart(*epoch), time.EpochStart(*epoch + 1), 0x200 | (*stage & 0xFF));
    }
    area.InvalRect();
}

CKXCurve* AddStageTrend(CKXContainer& area, const TrendInfoRow& row, CStudyDatabase& db, int adultMarker,
                        const TrendTimeBase& time, std::vector<SleepStageTypeRow>& levels) {
    CKXCurve* curve = NewCurve(area, Id(row), CKXCurve::TypeStage);
    if (!curve)
        return nullptr;
    curve->SetMainTitleText("SleepStage");
    // Levels come before stages, so the codes that LoadStages draws already have their names and
    // colours.
    SetStageLevels(area, db, adultMarker, levels);
    LoadStages(area, db, time);
    return curve;
}

CKXCurve* AddPositionTrend(CKXContainer& area, const TrendInfoRow& row, CKXBuffer& buffer,
                           const TrendSpan& span) {
    // Tested before a curve is added, so a recording without this channel leaves no empty curve in
    // the area.
    if (buffer.GetChannelDataBytesPerSecond(kPositionChannel) <= 0)
        return nullptr;
    auto* curve = dynamic_cast<Curve::CKXCurveDiscrete*>(NewCurve(area, Id(row), CKXCurve::TypeDiscrete));
    if (!curve)
        return nullptr;
    // The codes drawn are 0, 1, 2, 4 and 5. The visitor below folds 3 and everything from 6 up
    // into 0, so each value drawn has a labelled level.
    curve->AddOrUpdateScale(0, Text("POSITION_UNSURE"), 0);
    curve->AddOrUpdateScale(1, Text("POSITION_PRONE"), 0);
    curve->AddOrUpdateScale(2, Text("POSITION_SUPINE"), 0);
    curve->AddOrUpdateScale(4, Text("POSITION_LEFT"), 0);
    curve->AddOrUpdateScale(5, Text("POSITION_RIGHT"), 0);
    curve->SetMainTitleText("Position");
    curve->SetCurveColorAndWidth(0x0000FF, 2);
    curve->EnableDrawBackground(1);
    // tp and vp hold the time and value last drawn. They begin as "unsure" at the start of the
    // span.
    int tp = span.first;
    int vp = 0;
    ForEachSecond(buffer, kPositionChannel, span, [&](int t, int raw, bool closing) {
        if (closing)
            return;
        const int v = (raw == 3 || raw >= 6) ? 0 : raw;
        // Seconds at most 2000 ms apart are joined as a step. Going from 2 at 10000 to 4 at 11000
        // adds (11000, 2) and then (11000, 4), a vertical edge instead of a slope. After a longer
        // pause the point starts a new piece, leaving the pause empty.
        if (t - tp <= 2000) {
            if (v != vp)
                curve->AddPoint(span.time.DeviceToX(t), vp, 1);
            curve->AddPoint(span.time.DeviceToX(t), v, 1);
        } else {
            curve->AddPoint(span.time.DeviceToX(t), v, 0);
        }
        tp = t;
        vp = v;
    });
    // Repeats the last position as the end of the line. If no second was visited, this is the only
    // point: 0 at the start of the span.
    curve->AddPoint(span.time.DeviceToX(tp), vp, 1);
    return curve;
}

CKXCurve* AddSpo2Trend(CKXContainer& area, const TrendInfoRow& row, CKXBuffer& buffer,
                       const TrendSpan& span) {
    if (buffer.GetChannelDataBytesPerSecond(kSpo2Channel) <= 0)
        return nullptr;
    CKXCurve* curve = NewCurve(area, Id(row), CKXCurve::TypeWaveform);
    if (!curve)
        return nullptr;
    curve->SetCurveTextPrecision(1);
    const ValueRange range = Spo2Range(Int(row.Zoom));
    curve->SetVAxisTitleRange(range.min, range.max);
    curve->SetMainTitleText(row.WaveName);
    curve->SetSubTitleText(row.DataUnit);
    curve->SetCurveColorAndWidth(static_cast<Curve::COLORREF>(Int(row.Color)), 1);
    bool connect = false;
    bool lastDropped = false;
    // A value above 100 is not drawn and breaks the line: of 97, 127, 96 the first is drawn, the
    // second dropped, and the third starts a new piece.
    ForEachSecond(buffer, kSpo2Channel, span, [&](int t, int v, bool closing) {
        // The closing call repeats the chunk's last value, so it is left out when that value was
        // dropped. It does not touch `connect`, and the next chunk carries on the same line.
        if (closing) {
            if (!lastDropped)
                curve->AddPoint(span.time.DeviceToX(t), v, 1);
            return;
        }
        lastDropped = v > 100;
        if (lastDropped) {
            connect = false;
            return;
        }
        curve->AddPoint(span.time.DeviceToX(t), v, connect ? 1 : 0);
        connect = true;
    });
    return curve;
}

CKXCurve* AddVtltPressureTrend(CKXContainer& area, const TrendInfoRow& row, CKXBuffer& main, CKXBuffer& vtlt,
                               const TrendSpan& span) {
    if (vtlt.GetChannelDataBytesPerSecond(kVtltPressureChannel) <= 0)
        return nullptr;
    CKXCurve* curve = NewCurve(area, Id(row), CKXCurve::TypeWaveform);
    if (!curve)
        return nullptr;
    curve->SetCurveTextPrecision(1);
    const ValueRange range = PressureRange(Int(row.Zoom));
    curve->SetVAxisTitleRange(range.min, range.max);
    curve->SetMainTitleText("Vtlt Press");
    curve->SetSubTitleText(row.DataUnit);
    curve->SetCurveColorAndWidth(static_cast<Curve::COLORREF>(Int(row.Color)), 1);
    // The points keep the integers that AddVentilatorSeconds delivers; the factor of 0.1 is handed
    // to the curve rather than applied to each value.
    curve->SetValueRatio(0.1);
    curve->SetTitlePrecision(-1);
    AddVentilatorSeconds(*curve, main, vtlt, QEL::Vtlt::Device::kVtltPressure, span);
    return curve;
}

CKXCurve* AddVtltLeakTrend(CKXContainer& area, const TrendInfoRow& row, CKXBuffer& main, CKXBuffer& vtlt,
                           const TrendSpan& span) {
    const int code = Int(row.WaveNumber);
    // The wave number picks the series, which supplies both the buffer channel and the way its
    // samples are decoded. An unknown number ends here, before a curve is added.
    const auto* series = QEL::Vtlt::Device::FindVtltSeries(static_cast<std::uint32_t>(code));
    if (series == nullptr || vtlt.GetChannelDataBytesPerSecond(series->channel) <= 0)
        return nullptr;
    bool collapsed = false;
    // A collapsed range is only logged; the curve is still built with the range returned.
    const ValueRange range = LeakRange(row, &collapsed);
    if (collapsed)
        QEL_LOG_INFO("iUpperLimit==iLowerLimit,Current channel main title is %s ", row.WaveNumber.c_str());
    CKXCurve* curve = NewCurve(area, Id(row), CKXCurve::TypeWaveform);
    if (!curve)
        return nullptr;
    const auto colour = static_cast<Curve::COLORREF>(Int(row.Color));
    curve->SetMainTitleText(row.WaveLabel);
    curve->SetMainTitleTextColor(colour);
    std::string sub =
        CNumericText::Fixed(std::strtod(row.Sensitivity.c_str(), nullptr) / 10.0, 3) + row.DataUnit;
    // Strips dashes from both ends, since a missing unit is stored as one: "2.500-" becomes
    // "2.500", and text made of dashes alone becomes empty. A leading minus sign would go as well.
    const auto from = sub.find_first_not_of('-');
    const auto to = sub.find_last_not_of('-');
    sub = from == std::string::npos ? std::string() : sub.substr(from, to - from + 1);
    curve->SetSubTitleText(sub);
    curve->SetCurveColorAndWidth(colour, 1);
    curve->EnableZoom(1);
    curve->SetTitlePrecision(-1);
    curve->SetVAxisTitleRange(range.min, range.max);
    AddVentilatorSeconds(*curve, main, vtlt, *series, span);
    return curve;
}

namespace {

// Draws one bar per counted epoch and fits the axis to the same counts. It only adds points, so a
// curve that is filled again must be emptied first.
void FillCounts(CKXCurve& curve, const std::vector<EpochEventCount>& counts, const TrendTimeBase& time) {
    for (const EpochEventCount& c : counts)
        curve.AddPoint(time.EpochBar(c.FrameIndex), c.EventCount, 1);
    const ValueRange range = CountRange(counts);
    curve.SetVAxisTitleRange(range.min, range.max);
}

} // namespace

CKXCurve* AddEventCountTrend(CKXContainer& area, const TrendInfoRow& row, CStudyDatabase& db,
                             const TrendTimeBase& time, std::vector<EpochEventCount>& counts) {
    const auto type = ParseWholeNumber(row.EventTypeNumber);
    const auto subtype = ParseWholeNumber(row.EventSubtypeNumber);
    // Event kinds start at 1; the "-" (or the 0 it is stored as) of a named
    // trend whose channel is missing names none.
    if (!type || !subtype || *type < 1) {
        // An ordinary outcome rather than an error, hence the info level; the caller gets null and
        // no curve id is used up.
        QEL_LOG_INFO("Trend %s skipped: its source is missing and it names no event kind",
                     row.WaveName.c_str());
        return nullptr;
    }
    CKXCurve* curve = NewCurve(area, Id(row), CKXCurve::TypeBar);
    if (!curve)
        return nullptr;
    curve->SetMainTitleText(row.WaveLabel);
    if (auto* bars = dynamic_cast<Curve::CKXCurveBar*>(curve))
        bars->SetBarColorAndWidth(0x00FF00, 1);
    // `counts` belongs to the caller and afterwards holds just this trend's epochs.
    counts.clear();
    db.CountEventsPerEpoch(*type, *subtype, counts);
    FillCounts(*curve, counts, time);
    return curve;
}

void ReloadEventCounts(CKXContainer& area, int trendId, int type, int subtype, CStudyDatabase& db,
                       const TrendTimeBase& time, std::vector<EpochEventCount>& counts) {
    area.InvalRect();
    // The caller's counts are renewed even when the curve turns out to be missing, so they match
    // the database either way.
    counts.clear();
    db.CountEventsPerEpoch(type, subtype, counts);
    CKXCurve* curve = area.GetCurveByID(static_cast<unsigned>(trendId));
    if (!curve)
        return;
    // Without this the new bars would be added on top of the old ones, and an epoch that lost its
    // events would keep its bar.
    curve->RemoveAllPoints();
    FillCounts(*curve, counts, time);
    area.InvalRect();
}

namespace {

// Fixed facts of a trend that has no TrendInfoRow: the curve id, the title, and the axis range
// used when the data give none.
struct ValueMember {
    unsigned id;
    const char* title;
    bool ptt;
    ValueRange fallback;
};

// The switch picks entries by position, so a change in the table's order has to be made there too.
// Null for kinds outside this group, which callers use as the test for membership.
const ValueMember* Member(TrendKind kind) {
    static const ValueMember kMembers[] = {
        {14, "PTT", true, {0, 1000}},
        {15, "BloodPressure", true, {0, 120}},
        {16, "STRatio", false, {0, 100}},
        {17, "STValue", false, {0, 100}},
    };
    switch (kind) {
        case TrendKind::Ptt:
            return &kMembers[0];
        case TrendKind::BloodPressure:
            return &kMembers[1];
        case TrendKind::StRatio:
            return &kMembers[2];
        case TrendKind::StValue:
            return &kMembers[3];
        default:
            return nullptr;
    }
}

// The member's values in Index order and sorted by value.
std::vector<int> ReadValues(TrendKind kind, CStudyDatabase& db) {
    std::vector<int> values;
    // PTT and blood pressure are two columns of one table, the two ST kinds two columns of
    // another. A study without the table gives an empty list, not an error.
    if (kind == TrendKind::Ptt || kind == TrendKind::BloodPressure) {
        if (!db.IsTableExist(StudyDb::Analysis, "PTTInfoTable"))
            return values;
        std::vector<PttInfoRow> rows;
        // Index is an SQL keyword, so the column name has to stand in double quotes.
        db.SelectPttInfo("SELECT * FROM PTTInfoTable ORDER BY \"Index\" ASC", {}, rows);
        for (const PttInfoRow& r : rows)
            values.push_back(kind == TrendKind::Ptt ? r.AvgPTT : r.MBP);
    } else {
        if (!db.IsTableExist(StudyDb::Analysis, "STInfoTable"))
            return values;
        std::vector<StInfoRow> rows;
        db.SelectStInfo("SELECT * FROM STInfoTable ORDER BY \"Index\" ASC", {}, rows);
        for (const StInfoRow& r : rows)
            values.push_back(kind == TrendKind::StRatio ? r.Slope : r.Value);
    }
    return values;
}

} // namespace

// Adds points and the axis range to an existing curve without removing what is there; a caller
// that refreshes one empties it first. Other kinds leave the curve untouched.
void FillValueTrend(CKXCurve& curve, TrendKind kind, CStudyDatabase& db, int lastDeviceMs) {
    const ValueMember* member = Member(kind);
    if (!member)
        return;
    const std::vector<int> values = ReadValues(kind, db);
    // Sorted in a copy, because the points below need the original order.
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    ValueRange range = member->fallback;
    // The data set the range only if they hold two different values. Blood pressures 95, 80, 110
    // give 80 to 110; a single value or all 95 would give an axis of no height, so the fallback of
    // 0 to 120 stays.
    if (sorted.size() >= 2 && sorted.front() != sorted.back())
        range = {sorted.front(), sorted.back()};
    curve.SetVAxisTitleRange(range.min, range.max);
    // The place on the time axis comes from the position in the list, 5 s apart, not from the
    // Index column: the fourth value (k = 3) lies at 15000.
    for (std::size_t k = 0; k < values.size(); ++k)
        curve.AddPoint(static_cast<int>(5000 * k), values[k], 1);
    // Holds the last value until 2 s before the end of the recording; with lastDeviceMs 60000 the
    // line ends at 58000. An empty list gets no point at all.
    if (!values.empty())
        curve.AddPoint(lastDeviceMs - 2000, values.back(), 1);
}

CKXCurve* AddValueTrend(CKXContainer& area, TrendKind kind, CStudyDatabase& db, int lastDeviceMs) {
    const ValueMember* member = Member(kind);
    if (!member)
        return nullptr;
    // The id is fixed per kind, so a second curve of the same kind in one area is refused and null
    // comes back.
    CKXCurve* curve = NewCurve(area, member->id, CKXCurve::TypeWaveform);
    if (!curve)
        return nullptr;
    curve->SetCurveTextPrecision(1);
    curve->SetMainTitleText(member->title);
    FillValueTrend(*curve, kind, db, lastDeviceMs);
    if (kind == TrendKind::StValue)
        area.InvalRect();
    area.HypodispersionCurves();
    area.RecalculateCurves();
    return curve;
}

} // namespace QEL::VY7::Analysis::Panes
