#include "analysis/autoanalysis/PassSteps.h"

#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "detection/analysiscore/CRateConverter.h"

#include <algorithm>

namespace QEL::VY7::Analysis::Auto {

bool FindAnalysisChannelByName(const PassContext& context, const std::string& name, int& channelCode,
                               int& sampleRate) {
    for (const ChannelInfoRow& row : context.channels)
        if (row.WaveName == name) {
            channelCode = row.WaveNumber;
            sampleRate = row.WaveSampleFrequency;
            return true;
        }
    return false;
}

const ChannelInfoRow* ChannelRow(const PassContext& context, int channelCode) {
    const ChannelInfoRow* found = nullptr;
    for (const ChannelInfoRow& row : context.channels)
        if (row.WaveNumber == channelCode) {
            if (found != nullptr)
                return nullptr;
            found = &row;
        }
    return found;
}

void GetChannelFilterInfo(const PassContext& context, int channelCode, std::string& lowPass,
                          std::string& highPass, bool& notch) {
    const ChannelInfoRow* row = ChannelRow(context, channelCode);
    lowPass = row != nullptr ? row->LowPassFrequencyCurrent : "-";
    highPass = row != nullptr ? row->HighPassFrequencyCurrent : "-";
    notch = row != nullptr && row->NotchFilterFlagCurrent;
}

void PrepareAnalysisFilter(const PassContext& context, int sampleRate, const std::string& lowPass,
                           const std::string& highPass, bool notch, PassFilter& filter) {
    filter.plan =
        View::PrepareChain(filter.handler, sampleRate, highPass, lowPass, notch, context.notchFrequency);
}

void PreparePassFilter(const PassContext& context, int channelCode, int sampleRate, PassFilter& filter) {
    std::string lowPass;
    std::string highPass;
    bool notch = false;
    GetChannelFilterInfo(context, channelCode, lowPass, highPass, notch);
    PrepareAnalysisFilter(context, sampleRate, lowPass, highPass, notch, filter);
}

std::vector<AnalysedRange> RawBlocks(const AnalysedRange& range) {
    std::vector<AnalysedRange> blocks;
    for (long long g = range.start; g < range.end; g += kBlockMs)
        blocks.push_back(
            {static_cast<int>(g), static_cast<int>(std::min<long long>(g + kBlockMs, range.end))});
    return blocks;
}

const std::uint16_t* ReadByTimeIndex(Buffer::CKXBuffer& recording, std::uint32_t code, int fromMs, int toMs,
                                     int& count, std::vector<std::uint16_t>& storage) {
    const std::uint16_t* samples = recording.GetData(code, fromMs, toMs, count);
    const int rate = recording.GetChannelDataBytesPerSecond(code) / 2;
    int entries = 0;
    const int* times = recording.GetDeviceTime(fromMs, entries);
    if (samples == nullptr || count <= 0 || rate <= 0 || times == nullptr)
        return samples;
    const int seconds = std::min(count / rate, entries);
    if (seconds <= 0)
        return samples;
    // The recorder path holds a level at its last value through a lost link.
    const bool level = rate == 1;
    const auto filled = [&](int entry) {
        const int second = times[entry] / 1000;
        for (const Buffer::CKXBuffer::FilledStretch& f : recording.GetFilledStretches())
            if (second >= f.firstSecond && second - f.firstSecond < f.seconds)
                return true;
        return false;
    };
    bool blank = false;
    for (int i = 0; level && !blank && i < seconds; ++i)
        blank = filled(i);
    const bool holes = times[seconds - 1] - times[0] != (seconds - 1) * 1000;
    if (!holes && !blank)
        return samples;
    // A day is the most a hole is held over: more is no recording of one night.
    constexpr long long kMaxHoleSeconds = 86400;
    storage.clear();
    storage.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < seconds; ++i) {
        if (i > 0 && !storage.empty()) {
            const long long missing = std::min<long long>(
                (static_cast<long long>(times[i]) - times[i - 1]) / 1000 - 1, kMaxHoleSeconds);
            if (missing > 0)
                storage.insert(storage.end(), static_cast<std::size_t>(missing * rate),
                               level ? std::uint16_t{0} : storage.back());
        }
        if (level && filled(i))
            storage.insert(storage.end(), static_cast<std::size_t>(rate), std::uint16_t{0});
        else
            storage.insert(storage.end(), samples + static_cast<std::ptrdiff_t>(i) * rate,
                           samples + static_cast<std::ptrdiff_t>(i + 1) * rate);
    }
    storage.insert(storage.end(), samples + static_cast<std::ptrdiff_t>(seconds) * rate, samples + count);
    count = static_cast<int>(storage.size());
    return storage.data();
}

namespace {

// Filtered samples of [fromMs, toMs), the first one belonging to `fromMs`.
bool ReadFiltered(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                  int fromMs, int toMs, std::vector<std::uint16_t>& out, bool* nothingRead, int storedRate) {
    out.clear();
    const int lead = filter.plan.leadMs;
    int count = 0;
    std::vector<std::uint16_t> placed;
    const std::uint16_t* samples = ReadByTimeIndex(recording, static_cast<std::uint32_t>(channelCode),
                                                   fromMs - lead, toMs, count, placed);
    if (nothingRead != nullptr)
        *nothingRead = samples == nullptr || count <= 0;
    if (samples == nullptr || count <= 0)
        return false;
    std::vector<std::uint16_t> converted;
    if (storedRate > 0 && storedRate != sampleRate) {
        AnalysisCore::CRateConverter(storedRate, sampleRate)
            .Run(samples, static_cast<std::size_t>(count), converted);
        samples = converted.data();
        count = static_cast<int>(converted.size());
    }
    const int skip = std::max(0, sampleRate * (lead / 1000) - filter.plan.delay);
    if (skip >= count)
        return false;
    if (filter.handler.m_notchOn == 0 && filter.handler.m_bandOn == 0) {
        out.assign(samples + skip, samples + count);
        return true;
    }
    int filtered = 0;
    if (filter.handler.Handle(samples + skip, count - skip, filtered) != 1 || filtered <= 0)
        return false;
    out.assign(filter.handler.GetOutput(), filter.handler.GetOutput() + filtered);
    return true;
}

} // namespace

bool ReadFilteredBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                       int blockStart, int rangeEnd, std::vector<std::uint16_t>& out, bool* nothingRead,
                       int storedRate) {
    const int to =
        static_cast<int>(std::min<long long>(static_cast<long long>(blockStart) + kBlockMs, rangeEnd));
    return ReadFiltered(recording, channelCode, sampleRate, filter, blockStart, to, out, nothingRead,
                        storedRate);
}

std::vector<AnalysedRange> RecordedBlocks(const AnalysedRange& range, const Buffer::CLostTime& lost) {
    std::vector<AnalysedRange> blocks;
    for (long long g = range.start; g < range.end;) {
        const long long end =
            std::min<long long>(RecordedClock{lost, static_cast<int>(g)}.DeviceTime(kBlockMs), range.end);
        // A rest that is all lost time gives a detector nothing.
        if (lost.Within(g, end) >= end - g)
            break;
        blocks.push_back({static_cast<int>(g), static_cast<int>(end)});
        g = end;
    }
    return blocks;
}

void LeaveOutLost(std::vector<std::uint16_t>& samples, int rate, int startMs, const Buffer::CLostTime& lost) {
    if (rate <= 0 ||
        lost.Within(startMs, startMs + 1000LL * (static_cast<long long>(samples.size()) / rate + 1)) == 0)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(rate)) {
        const std::size_t n = std::min(samples.size() - i, static_cast<std::size_t>(rate));
        if (lost.Contains(startMs + 1000LL * static_cast<long long>(i / static_cast<std::size_t>(rate))))
            continue;
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(i),
                  samples.begin() + static_cast<std::ptrdiff_t>(i + n),
                  samples.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += n;
    }
    samples.resize(kept);
}

bool ReadRecordedBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                       const AnalysedRange& block, const Buffer::CLostTime& lost,
                       std::vector<std::uint16_t>& out, bool* nothingRead, int storedRate) {
    if (!ReadFiltered(recording, channelCode, sampleRate, filter, block.start, block.end, out, nothingRead,
                      storedRate))
        return false;
    LeaveOutLost(out, sampleRate, block.start, lost);
    return true;
}

long long RecordedClock::DeviceTime(long long offsetMs) const {
    long long at = firstSampleDeviceMs;
    long long left = offsetMs;
    for (const Buffer::CLostTime::Stretch& s : lost.Stretches()) {
        if (s.endMs <= at)
            continue;
        if (s.startMs <= at) {
            at = s.endMs;
            continue;
        }
        if (left < s.startMs - at)
            break;
        left -= s.startMs - at;
        at = s.endMs;
    }
    return at + left;
}

DetectedEvent RecordedClock::Event(int offsetMs, int durationMs, int subtype, std::string detail) const {
    const long long start = DeviceTime(offsetMs);
    const long long end = DeviceTime(static_cast<long long>(offsetMs) + durationMs);
    return {StoredStartTime(static_cast<int>(start), 0), static_cast<int>(end - start), subtype,
            std::move(detail)};
}

int DeleteOldAutoEvents(int type, CStudyDatabase& db) {
    std::vector<std::string> subtypes;
    if (db.SelectIntColumnAsStrings(
            "SELECT EventType_SubtypeNumber FROM EventTypeToEventSubtype WHERE EventType_Number = ? AND "
            "MarkerType = 0",
            {type}, subtypes) != 1)
        return 0;
    if (subtypes.empty())
        return 1;
    std::string list;
    SqlParams params;
    for (const std::string& s : subtypes) {
        list += list.empty() ? "?" : ", ?";
        params.emplace_back(std::stoi(s));
    }
    params.emplace_back(type);
    return db.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_EventSubtypeNum IN (" + list +
                             ") AND EventsLog_ConfirmedFlag = 0 AND EventsLog_EventTypeNum = ?",
                         params);
}

std::vector<DetectedEvent> InRecordedTime(const std::vector<DetectedEvent>& events,
                                          const RecordedTime& recorded) {
    if (recorded.lost == nullptr || recorded.lost->IsEmpty())
        return events;
    std::vector<DetectedEvent> kept;
    for (DetectedEvent e : events) {
        const std::int64_t start = DeviceTimeOf(e.startTime);
        if (recorded.lost->Contains(start))
            continue;
        const std::int64_t loss = recorded.lost->NextLossAfter(start);
        if (loss >= 0 && loss < start + e.duration) {
            e.duration = static_cast<int>(loss - start);
            if (e.duration < recorded.shortestMs)
                continue;
        }
        kept.push_back(std::move(e));
    }
    return kept;
}

int ReplaceAutoEvents(CStudyDatabase& db, const RecordedTime& recorded, int type, int channel,
                      bool overlapOnChannel, const std::vector<DetectedEvent>& detected,
                      const std::function<int(CStudyDatabase&)>& deleteOld, int* written) {
    if (written != nullptr)
        *written = 0;
    const std::vector<DetectedEvent> events = InRecordedTime(detected, recorded);
    int ok = db.BeginTransaction();
    if (ok == 1 && deleteOld)
        ok = deleteOld(db);
    const int maxId = ok == 1 ? db.QueryInt("SELECT MAX(ID) FROM EventsLogTable") : -1;
    if (maxId < 0)
        ok = 0;
    long long next = maxId + 1LL;
    const std::string overlap =
        std::string(
            "SELECT * FROM EventsLogTable WHERE ((StartTime BETWEEN ? AND ?) OR (StartTime + Duration "
            "BETWEEN ? AND ?)) AND EventsLog_ConfirmedFlag = 1 AND EventsLog_EventTypeNum = ?") +
        (overlapOnChannel ? " AND EventsLog_WaveNumber = ?" : "");
    int count = 0;
    for (const DetectedEvent& e : events) {
        if (ok != 1)
            break;
        const long long end = static_cast<long long>(e.startTime) + e.duration;
        SqlParams params{e.startTime, end, e.startTime, end, type};
        if (overlapOnChannel)
            params.emplace_back(channel);
        std::vector<EventsLogRow> confirmed;
        ok = db.SelectEventsLog(overlap, params, confirmed);
        if (ok != 1 || !confirmed.empty())
            continue;
        ok = db.ExecuteSql(
            "INSERT INTO EventsLogTable (ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, "
            "EventsLog_EventSubtypeNum, StartTime, Duration, Detail, EventsLog_MarkerType, "
            "EventsLog_EventTypeNum, EventsLog_WaveNumber) VALUES (?, 0, ?, ?, ?, ?, ?, 0, ?, ?)",
            {next++, FrameIndexOf(e.startTime), e.subtype, e.startTime, e.duration, e.detail, type,
             e.channel >= 0 ? e.channel : channel});
        if (ok == 1)
            ++count;
    }
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    if (ok == 1 && written != nullptr)
        *written = count;
    return ok;
}

} // namespace QEL::VY7::Analysis::Auto
