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
    if (seconds <= 1 || times[seconds - 1] - times[0] == (seconds - 1) * 1000)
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
                storage.insert(storage.end(), static_cast<std::size_t>(missing * rate), storage.back());
        }
        storage.insert(storage.end(), samples + static_cast<std::ptrdiff_t>(i) * rate,
                       samples + static_cast<std::ptrdiff_t>(i + 1) * rate);
    }
    storage.insert(storage.end(), samples + static_cast<std::ptrdiff_t>(seconds) * rate, samples + count);
    count = static_cast<int>(storage.size());
    return storage.data();
}

bool ReadFilteredBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                       int blockStart, int rangeEnd, std::vector<std::uint16_t>& out, bool* nothingRead,
                       int storedRate) {
    out.clear();
    const int lead = filter.plan.leadMs;
    const int from = blockStart - lead;
    const int to =
        static_cast<int>(std::min<long long>(static_cast<long long>(blockStart) + kBlockMs, rangeEnd));
    int count = 0;
    std::vector<std::uint16_t> placed;
    const std::uint16_t* samples =
        ReadByTimeIndex(recording, static_cast<std::uint32_t>(channelCode), from, to, count, placed);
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

int ReplaceAutoEvents(CStudyDatabase& db, int type, int channel, bool overlapOnChannel,
                      const std::vector<DetectedEvent>& events,
                      const std::function<int(CStudyDatabase&)>& deleteOld, int* written) {
    if (written != nullptr)
        *written = 0;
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
