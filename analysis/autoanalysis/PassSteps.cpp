/*
 * Supplies the common steps of the passes: channel lookup, filtered reading, the way back from
 * detector time to review time, and the replacement of stored events. A read first lays the stored
 * seconds on an unbroken time axis, then restores DC and converts the rate where asked, filters,
 * and last takes the lost seconds out. RecordedClock adds those lost seconds back to the
 * detector's results, so reading and placing must use the same CLostTime. A PassFilter has to be
 * prepared, at the rate the filter will run at, before anything is read through it.
 * ReplaceAutoEvents comes last and works in one transaction.
 */
#include "analysis/autoanalysis/PassSteps.h"

#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/CStudyDatabase.h"
#include "buffer/CKXBuffer.h"
#include "detection/analysiscore/CRateConverter.h"
#include "signalprep/CDcRestorer.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <cstdlib>

namespace QEL::VY7::Analysis::Auto {

// The first row with exactly this name wins. When none matches, both outputs keep the values the
// caller gave them.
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

// Two rows with the same number are ambiguous and count as no row, so callers fall back to their
// defaults instead of using settings that may belong to the other row. The pointer leads into
// `context.channels` and holds as long as that container is unchanged.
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

// Falls back to 1.0 for an absent or ambiguous row and for a scale that is not positive, so the
// result is a positive factor.
double MicrovoltsPerStep(const PassContext& context, int channelCode) {
    const ChannelInfoRow* row = ChannelRow(context, channelCode);
    return row != nullptr && row->K > 0.0f ? row->K : 1.0;
}

namespace {

// The channel's name as the user knows it ("channel N" without one row).
std::string ChannelName(const PassContext& context, int channelCode) {
    const ChannelInfoRow* row = ChannelRow(context, channelCode);
    return row != nullptr && !row->WaveName.empty() ? row->WaveName
                                                    : "channel " + std::to_string(channelCode);
}

// Logs the failure, shows it when a message sink is set, and returns Failed, so a pass can report
// and leave in one return statement.
PassOutcome TellFailure(const PassContext& context, AutoPass pass, const char* textKey, const char* what,
                        std::string subject) {
    // The log line must come first: `subject` is moved into the message further down.
    QEL_LOG_ERROR("Automatic analysis: %s failed: %s%s%s; its earlier results stay", PassName(pass), what,
                  subject.empty() ? "" : " ", subject.c_str());
    if (context.messages != nullptr) {
        StudyMessage message{textKey, "PublicText_Error", StudyMessageButtons::Ok, StudyMessageIcon::Error,
                             std::move(subject)};
        message.subjectKey = PassNameKey(pass);
        context.messages->Ask(message);
    }
    return PassOutcome::Failed;
}

} // namespace

// Puts the separator between names, not before the first or after the last; no failed pass gives
// an empty string.
std::string PassResults::FailedNames(const char* separator) const {
    std::string names;
    for (const AutoPass pass : failed)
        names += std::string(names.empty() ? "" : separator) + PassName(pass);
    return names;
}

PassOutcome CannotRead(const PassContext& context, AutoPass pass, int channelCode) {
    return TellFailure(context, pass, "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ", "cannot read channel",
                       ChannelName(context, channelCode));
}

PassOutcome CannotAnalyse(const PassContext& context, AutoPass pass) {
    return TellFailure(context, pass, "ANALYSIS_PASS_FAILED", "the detection could not be carried out", {});
}

PassOutcome NotStored(const PassContext& context, AutoPass pass) {
    return TellFailure(context, pass, "ANALYSIS_PASS_RESULTS_NOT_STORED", "the results could not be stored",
                       {});
}

// Without exactly one row for the channel, both cut-offs become "-" and the notch is off.
void GetChannelFilterInfo(const PassContext& context, int channelCode, std::string& lowPass,
                          std::string& highPass, bool& notch) {
    const ChannelInfoRow* row = ChannelRow(context, channelCode);
    lowPass = row != nullptr ? row->LowPassFrequencyCurrent : "-";
    highPass = row != nullptr ? row->HighPassFrequencyCurrent : "-";
    notch = row != nullptr && row->NotchFilterFlagCurrent;
}

// PrepareChain takes the high-pass before the low-pass, the reverse of this function's own order.
// Both are strings, so a mix-up would still compile.
void PrepareAnalysisFilter(const PassContext& context, int sampleRate, const std::string& lowPass,
                           const std::string& highPass, bool notch, PassFilter& filter) {
    filter.plan =
        View::PrepareChain(filter.handler, sampleRate, highPass, lowPass, notch, context.notchFrequency);
}

// `sampleRate` is the rate the samples have when they reach the filter, not necessarily the stored
// one: the eye-movement pass prepares for 250 Hz and has the samples converted to that first.
void PreparePassFilter(const PassContext& context, int channelCode, int sampleRate, PassFilter& filter) {
    std::string lowPass;
    std::string highPass;
    bool notch = false;
    GetChannelFilterInfo(context, channelCode, lowPass, highPass, notch);
    PrepareAnalysisFilter(context, sampleRate, lowPass, highPass, notch, filter);
}

// Cuts by device time, lost stretches included, unlike RecordedBlocks. The last block is cut at
// the range's end, and an empty range gives no blocks. The counter is 64-bit so that adding
// kBlockMs near the top of int cannot overflow.
std::vector<AnalysedRange> RawBlocks(const AnalysedRange& range) {
    std::vector<AnalysedRange> blocks;
    for (long long g = range.start; g < range.end; g += kBlockMs)
        blocks.push_back(
            {static_cast<int>(g), static_cast<int>(std::min<long long>(g + kBlockMs, range.end))});
    return blocks;
}

// Counts the stored seconds that lie between two times. The last entry at or before `toMs` closes
// the stretch and is not counted itself: with entries 0, 1000, 2000 and 3000 and `toMs` 3000, four
// entries are in reach and the result is 3. No entry in reach gives 0.
int StoredSeconds(const Buffer::CKXBuffer& recording, int fromMs, int toMs) {
    int entries = 0;
    const int* times = recording.GetDeviceTime(fromMs, entries);
    return times == nullptr
               ? 0
               : std::max(0, static_cast<int>(std::upper_bound(times, times + entries, toMs) - times) - 1);
}

namespace {

// GetData over any number of stored seconds: a read longer than the reader's
// cache is made in pieces the cache holds, copied one after another into
// `whole`. Null when the first piece gives nothing; a channel that ends
// early gives what it holds.
const std::uint16_t* ReadStoredSeconds(Buffer::CKXBuffer& recording, std::uint32_t code, int fromMs, int toMs,
                                       int& count, std::vector<std::uint16_t>& whole) {
    int entries = 0;
    const int* times = recording.GetDeviceTime(fromMs, entries);
    const int seconds = StoredSeconds(recording, fromMs, toMs);
    const int piece = std::max(1, recording.GetReadBufTime());
    // A short read is handed out as the reader gives it and leaves `whole` empty; ReadByTimeIndex
    // tells the two cases apart by the pointer.
    if (seconds <= piece)
        return recording.GetData(code, fromMs, toMs, count);
    count = 0;
    whole.clear();
    // With 100 seconds and a cache of 40 the pieces are 0-40, 40-80 and 80-100. `times[last]` is
    // within the list even at the end, because StoredSeconds is one less than the entries it
    // counted.
    for (int first = 0; first < seconds; first += piece) {
        const int last = std::min(first + piece, seconds);
        int read = 0;
        const std::uint16_t* samples = recording.GetData(code, times[first], times[last], read);
        if (samples == nullptr || read <= 0)
            break;
        whole.insert(whole.end(), samples, samples + read);
        // A piece with fewer samples than its seconds need means that the channel has ended.
        // Appending a further piece would move its samples to too early a time.
        if (read < (last - first) * (recording.GetChannelDataBytesPerSecond(code) / 2))
            break;
    }
    count = static_cast<int>(whole.size());
    return whole.empty() ? nullptr : whole.data();
}

} // namespace

// Returns samples whose position gives their time: holes between stored seconds are filled, so
// filters and block arithmetic can count on a constant rate. The result may point into the
// reader's own memory or into `storage`, so the caller must keep `storage` alive while using it.
const std::uint16_t* ReadByTimeIndex(Buffer::CKXBuffer& recording, std::uint32_t code, int fromMs, int toMs,
                                     int& count, std::vector<std::uint16_t>& storage) {
    // Up to the first stored second at or after toMs: when a hole reaches
    // toMs, the seconds stored before it are read too.
    int after = 0;
    const int* next = recording.GetDeviceTime(toMs, after);
    // False when nothing is stored at or after `toMs`; the end of the read is then not taken for a
    // hole.
    const bool continues = next != nullptr && after > 0;
    const int readTo = continues ? next[0] : toMs;
    std::vector<std::uint16_t> whole;
    const std::uint16_t* samples = ReadStoredSeconds(recording, code, fromMs, readTo, count, whole);
    // Samples as they were read: those read in pieces move to `storage`.
    const auto asRead = [&]() -> const std::uint16_t* {
        // Samples straight from the reader need no new home.
        if (samples == nullptr || samples != whole.data())
            return samples;
        // `whole` ends with this call. Moving it hands its buffer over to the caller, so no
        // samples are copied.
        storage = std::move(whole);
        return storage.data();
    };
    // Samples take two bytes each, hence the halving.
    const int rate = recording.GetChannelDataBytesPerSecond(code) / 2;
    int entries = 0;
    const int* times = recording.GetDeviceTime(fromMs, entries);
    // Without a rate or a time list no sample can be given a time, so the read goes back
    // unchanged.
    if (samples == nullptr || count <= 0 || rate <= 0 || times == nullptr)
        return asRead();
    // Whole seconds that have both their samples and a time entry; the loops below index both by
    // it.
    const int seconds = std::min(count / rate, entries);
    if (seconds <= 0)
        return asRead();
    // The recorder path holds a level at its last value through a lost link.
    const bool level = rate == 1;
    // Whether the second of this entry lies in a stretch the recording lists as filled; the first
    // second counts, the one after the last does not.
    const auto filled = [&](int entry) {
        const int second = times[entry] / 1000;
        for (const Buffer::CKXBuffer::FilledStretch& f : recording.GetFilledStretches())
            if (second >= f.firstSecond && second - f.firstSecond < f.seconds)
                return true;
        return false;
    };
    // Looked for on level channels alone: they need rewriting even when the time list has no hole.
    bool blank = false;
    for (int i = 0; level && !blank && i < seconds; ++i)
        blank = filled(i);
    // A day is the most a hole is held over: more is no recording of one night.
    constexpr long long kMaxHoleSeconds = 86400;
    // Whole seconds of a hole before the first stored second and after the
    // last one read: a read that starts or ends in a hole covers the time it
    // was asked for, like any other. A channel that ends early (a cut file)
    // is not drawn on.
    const long long leading =
        std::clamp<long long>((static_cast<long long>(times[0]) - fromMs) / 1000, 0, kMaxHoleSeconds);
    // The stored seconds were read to the last sample. If not, the channel broke off early, and
    // its missing end is not filled.
    const bool wholeRead = seconds == StoredSeconds(recording, fromMs, readTo) && count == seconds * rate;
    // The last second read covers its own 1000 ms, hence the minus one: with `toMs` 20000 and a
    // last second starting at 14000, five seconds are missing, 15 to 19.
    const long long trailing =
        continues && wholeRead
            ? std::clamp<long long>((static_cast<long long>(toMs) - times[seconds - 1]) / 1000 - 1, 0,
                                    kMaxHoleSeconds)
            : 0;
    // Without a hole, n stored seconds span (n - 1) * 1000 ms: five seconds from 0 end with the
    // entry 4000. An unbroken read skips the copying below.
    const bool holes = leading > 0 || trailing > 0 || times[seconds - 1] - times[0] != (seconds - 1) * 1000;
    if (!holes && !blank)
        return asRead();
    // `samples` still points to the reader's memory or to `whole`, so clearing `storage` does not
    // touch the source.
    storage.clear();
    storage.reserve(static_cast<std::size_t>(count + (leading + trailing) * rate));
    // A wave starts with its first real sample repeated, which spares the filter a jump at the end
    // of the hole; a level gets 0.
    if (leading > 0)
        storage.insert(storage.end(), static_cast<std::size_t>(leading * rate),
                       level ? std::uint16_t{0} : samples[0]);
    for (int i = 0; i < seconds; ++i) {
        if (i > 0) {
            // Entries 3000 and 7000 leave three seconds missing, 4 to 6. Neighbouring seconds give
            // 0 and insert nothing.
            const long long missing = std::min<long long>(
                (static_cast<long long>(times[i]) - times[i - 1]) / 1000 - 1, kMaxHoleSeconds);
            // A wave holds its last value through the hole. The conditional yields a copy of that
            // value, so it stays valid when the insertion makes the vector grow.
            if (missing > 0)
                storage.insert(storage.end(), static_cast<std::size_t>(missing * rate),
                               level ? std::uint16_t{0} : storage.back());
        }
        // A level's filled second holds a repeated value, not a measured one, and is replaced by
        // 0.
        if (level && filled(i))
            storage.insert(storage.end(), static_cast<std::size_t>(rate), std::uint16_t{0});
        else
            storage.insert(storage.end(), samples + static_cast<std::ptrdiff_t>(i) * rate,
                           samples + static_cast<std::ptrdiff_t>(i + 1) * rate);
    }
    // Samples beyond the last whole second follow unchanged. There are none when a trailing hole
    // is filled, since that requires `count` to be exactly `seconds * rate`.
    storage.insert(storage.end(), samples + static_cast<std::ptrdiff_t>(seconds) * rate, samples + count);
    if (trailing > 0)
        storage.insert(storage.end(), static_cast<std::size_t>(trailing * rate),
                       level ? std::uint16_t{0} : storage.back());
    count = static_cast<int>(storage.size());
    return storage.data();
}

namespace {

// Filtered samples of [fromMs, toMs), the first one belonging to `fromMs`.
bool ReadFiltered(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                  int fromMs, int toMs, std::vector<std::uint16_t>& out, bool* nothingRead, int storedRate,
                  SignalPrep::CDcRestorer* restorer = nullptr) {
    // Cleared first, so a failed read leaves no samples of the block before.
    out.clear();
    const int lead = filter.plan.leadMs;
    int count = 0;
    std::vector<std::uint16_t> placed;
    // The read begins `lead` ms early to give the filter its run-in; the surplus is skipped
    // further down.
    const std::uint16_t* samples = ReadByTimeIndex(recording, static_cast<std::uint32_t>(channelCode),
                                                   fromMs - lead, toMs, count, placed);
    // Tells two failures apart: nothing could be read, which passes treat as an error, or the
    // samples were too few to filter, which they pass over.
    if (nothingRead != nullptr)
        *nothingRead = samples == nullptr || count <= 0;
    if (samples == nullptr || count <= 0)
        return false;
    std::vector<std::uint16_t> restored;
    if (restorer != nullptr) {
        // The read covers its time sample for sample from its first ms on.
        const long long rate =
            recording.GetChannelDataBytesPerSecond(static_cast<std::uint32_t>(channelCode)) / 2;
        // The restorer is told the position in stored samples, so it must run before the rate
        // conversion. At 250 samples per second, a read from 59000 ms starts at sample 14750.
        restorer->Restore(static_cast<long long>(fromMs - lead) * rate / 1000, samples, count, restored);
        samples = restored.data();
    }
    std::vector<std::uint16_t> converted;
    // A stored rate of 0 or less means unknown, and the samples are then taken to be at
    // `sampleRate` already.
    if (storedRate > 0 && storedRate != sampleRate) {
        AnalysisCore::CRateConverter(storedRate, sampleRate)
            .Run(samples, static_cast<std::size_t>(count), converted);
        samples = converted.data();
        count = static_cast<int>(converted.size());
    }
    // The filter uses up its own delay before its first output, so that much of the lead is left
    // in front. At 250 Hz with a lead of 1000 ms and a delay of 50 samples, 200 are skipped, and
    // the first output belongs to `fromMs`.
    const int skip = std::max(0, sampleRate * (lead / 1000) - filter.plan.delay);
    return skip < count && ApplyPassFilter(filter, samples + skip, count - skip, out);
}

} // namespace

// Copies the result into `out`, so it no longer depends on the handler's buffer, which the next
// call works with again.
bool ApplyPassFilter(PassFilter& filter, const std::uint16_t* samples, int count,
                     std::vector<std::uint16_t>& out) {
    // With neither notch nor band filter on, the samples pass through unchanged and even an input
    // too short for a filter succeeds.
    if (filter.handler.m_notchOn == 0 && filter.handler.m_bandOn == 0) {
        out.assign(samples, samples + count);
        return true;
    }
    int filtered = 0;
    if (filter.handler.Handle(samples, count, filtered) != 1 || filtered <= 0)
        return false;
    out.assign(filter.handler.GetOutput(), filter.handler.GetOutput() + filtered);
    return true;
}

// Reads a block of fixed device time and leaves lost seconds in; ReadRecordedBlock is the
// counterpart that takes them out.
bool ReadFilteredBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                       int blockStart, int rangeEnd, std::vector<std::uint16_t>& out, bool* nothingRead,
                       int storedRate) {
    // Added in 64 bits and then cut at the range's end, so a block near the top of int does not
    // wrap round.
    const int to =
        static_cast<int>(std::min<long long>(static_cast<long long>(blockStart) + kBlockMs, rangeEnd));
    return ReadFiltered(recording, channelCode, sampleRate, filter, blockStart, to, out, nothingRead,
                        storedRate);
}

// Each block but the last holds kBlockMs of recorded time, so lost time inside makes it longer on
// the device's axis: ten lost seconds move its end ten seconds later. Blocks join without gaps,
// because each starts where the one before ended.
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

// Drops whole seconds whose start lies in lost time and closes up the rest in place. The first
// sample must belong to `startMs`, and `rate` must be that of the samples as they are now. At 250
// Hz from 60000 ms, with seconds 62 and 63 lost, samples 500 to 999 go and those after them move
// up by 500.
void LeaveOutLost(std::vector<std::uint16_t>& samples, int rate, int startMs, const Buffer::CLostTime& lost) {
    // Leaves early when nothing is lost in the time covered, with a begun last second rounded up.
    // A rate of 0 has to stop here too, as the step and the divisions below depend on it.
    if (rate <= 0 ||
        lost.Within(startMs, startMs + 1000LL * (static_cast<long long>(samples.size()) / rate + 1)) == 0)
        return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(rate)) {
        const std::size_t n = std::min(samples.size() - i, static_cast<std::size_t>(rate));
        if (lost.Contains(startMs + 1000LL * static_cast<long long>(i / static_cast<std::size_t>(rate))))
            continue;
        // `kept` is at or below `i`, so copying front to back does not overwrite samples still to
        // be moved.
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(i),
                  samples.begin() + static_cast<std::ptrdiff_t>(i + n),
                  samples.begin() + static_cast<std::ptrdiff_t>(kept));
        kept += n;
    }
    samples.resize(kept);
}

// Filters first and cuts afterwards: a cut before the filter would join samples from either side
// of a loss and feed it a false jump. The result can be true with `out` empty when all its seconds
// were lost, so a caller that needs samples must check.
bool ReadRecordedBlock(Buffer::CKXBuffer& recording, int channelCode, int sampleRate, PassFilter& filter,
                       const AnalysedRange& block, const Buffer::CLostTime& lost,
                       std::vector<std::uint16_t>& out, bool* nothingRead, int storedRate,
                       SignalPrep::CDcRestorer* restorer) {
    if (!ReadFiltered(recording, channelCode, sampleRate, filter, block.start, block.end, out, nothingRead,
                      storedRate, restorer))
        return false;
    // The samples are at `sampleRate` by now, whatever rate they were stored at.
    LeaveOutLost(out, sampleRate, block.start, lost);
    return true;
}

// Null means that the channel is read as stored, either because its DC was not removed or because
// its head or rate is not available. The restorer gets the stored rate, as it works ahead of the
// rate conversion.
std::unique_ptr<SignalPrep::CDcRestorer> DcRestorer(Buffer::CKXBuffer& recording, int channelCode) {
    const auto code = static_cast<std::uint32_t>(channelCode);
    const Buffer::FileDataHead* head = recording.GetChannelFileHead(code);
    const int rate = recording.GetChannelDataBytesPerSecond(code) / 2;
    if (head == nullptr || !head->IsAfterDcRemoval() || rate <= 0)
        return nullptr;
    return std::make_unique<SignalPrep::CDcRestorer>(channelCode, rate, head->zoom);
}

// Walks through the lost stretches in time order and uses up `offsetMs` on the recorded time
// between them. With the first sample at 0 and a loss from 10000 to 15000, offset 8000 stays 8000
// and offset 12000 becomes 17000. The stretches must be sorted for this to work.
long long RecordedClock::DeviceTime(long long offsetMs) const {
    long long at = firstSampleDeviceMs;
    long long left = offsetMs;
    for (const Buffer::CLostTime::Stretch& s : lost.Stretches()) {
        if (s.endMs <= at)
            continue;
        // A position inside a loss moves to its end without using up any of the offset.
        if (s.startMs <= at) {
            at = s.endMs;
            continue;
        }
        // Strictly less: an offset that reaches the start of a loss exactly belongs to the first
        // sample after it, so 10000 becomes 15000 in the example above.
        if (left < s.startMs - at)
            break;
        left -= s.startMs - at;
        at = s.endMs;
    }
    return at + left;
}

// Converts start and end separately, so an event across a loss grows by it: with a loss from 10000
// to 15000, offset 8000 and duration 4000 give 8000 to 17000, a duration of 9000. InRecordedTime
// later cuts such an event at the loss, here to 2000 ms.
DetectedEvent RecordedClock::Event(int offsetMs, int durationMs, int subtype, std::string detail) const {
    const long long start = DeviceTime(offsetMs);
    const long long end = DeviceTime(static_cast<long long>(offsetMs) + durationMs);
    return {StoredStartTime(static_cast<int>(start), 0), static_cast<int>(end - start), subtype,
            std::move(detail)};
}

// Removes the unconfirmed events of one type, limited to the sub-types listed with MarkerType 0.
// Opens no transaction itself; ReplaceAutoEvents runs it inside its own.
int DeleteOldAutoEvents(int type, CStudyDatabase& db) {
    std::vector<std::string> subtypes;
    if (db.SelectIntColumnAsStrings(
            "SELECT EventType_SubtypeNumber FROM EventTypeToEventSubtype WHERE EventType_Number = ? AND "
            "MarkerType = 0",
            {type}, subtypes) != 1)
        return 0;
    // No sub-types means nothing to delete, which is a success; going on would build an empty IN
    // list.
    if (subtypes.empty())
        return 1;
    std::string list;
    SqlParams params;
    for (const std::string& s : subtypes) {
        // One placeholder per sub-type, so three give "?, ?, ?". The values are bound in the same
        // order, and the type must come last to match the final placeholder.
        list += list.empty() ? "?" : ", ?";
        params.emplace_back(std::stoi(s));
    }
    params.emplace_back(type);
    return db.ExecuteSql("DELETE FROM EventsLogTable WHERE EventsLog_EventSubtypeNum IN (" + list +
                             ") AND EventsLog_ConfirmedFlag = 0 AND EventsLog_EventTypeNum = ?",
                         params);
}

// Fits events to the time that was really recorded: one that starts in a loss is dropped, one that
// runs into a loss ends where the loss begins.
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
        // A negative value means that no loss follows.
        if (loss >= 0 && loss < start + e.duration) {
            e.duration = static_cast<int>(loss - start);
            // Applied to events cut here alone; an event the detector itself found shorter than
            // this is kept.
            if (e.duration < recorded.shortestMs)
                continue;
        }
        kept.push_back(std::move(e));
    }
    return kept;
}

namespace {

// The confirmed events of a kind, read once inside the write's transaction:
// where each starts and ends, sorted, with its channel.
class ConfirmedEvents {
public:
    int Read(CStudyDatabase& db, int type) {
        std::vector<EventsLogRow> rows;
        if (db.SelectEventsLog("SELECT * FROM EventsLogTable WHERE EventsLog_ConfirmedFlag = 1 AND "
                               "EventsLog_EventTypeNum = ?",
                               {type}, rows) != 1)
            return 0;
        for (const EventsLogRow& row : rows) {
            const long long start = std::atoll(row.StartTime.c_str());
            const int channel = std::atoi(row.EventsLog_WaveNumber.c_str());
            // Starts and ends go into separate lists so that each can be sorted by time and
            // searched by halving.
            m_starts.push_back({start, channel});
            m_ends.push_back({start + std::atoll(row.Duration.c_str()), channel});
        }
        const auto byTime = [](const Point& a, const Point& b) { return a.at < b.at; };
        std::sort(m_starts.begin(), m_starts.end(), byTime);
        std::sort(m_ends.begin(), m_ends.end(), byTime);
        return 1;
    }
    // Whether one of them (on `channel`; -1: on any) starts or ends within [from, to].
    bool StartsOrEndsWithin(long long from, long long to, int channel) const {
        // Both borders count: a confirmed event that ends exactly at `from` is a match.
        return AnyWithin(m_starts, from, to, channel) || AnyWithin(m_ends, from, to, channel);
    }

private:
    struct Point {
        long long at = 0;
        int channel = 0;
    };
    static bool AnyWithin(const std::vector<Point>& points, long long from, long long to, int channel) {
        // Jumps to the first point at or after `from` and walks on until past `to`, so the points
        // outside the window are not compared one by one.
        auto it = std::lower_bound(points.begin(), points.end(), from,
                                   [](const Point& p, long long t) { return p.at < t; });
        for (; it != points.end() && it->at <= to; ++it)
            if (channel < 0 || it->channel == channel)
                return true;
        return false;
    }
    std::vector<Point> m_starts;
    std::vector<Point> m_ends;
};

} // namespace

// Deletes the old events and inserts the new ones as one unit, returning 1 when all of it is
// committed. `ok` carries the state through: after the first failed step the later ones are
// skipped and the transaction is rolled back, which brings the deleted events back.
int ReplaceAutoEvents(CStudyDatabase& db, const RecordedTime& recorded, int type, int channel,
                      bool overlapOnChannel, const std::vector<DetectedEvent>& detected,
                      const std::function<int(CStudyDatabase&)>& deleteOld, int* written) {
    // Zeroed at once, so after a failure the caller reads 0 and not an old count.
    if (written != nullptr)
        *written = 0;
    const std::vector<DetectedEvent> events = InRecordedTime(detected, recorded);
    int ok = db.BeginTransaction();
    // An empty `deleteOld` is allowed and leaves the stored events in place.
    if (ok == 1 && deleteOld)
        ok = deleteOld(db);
    // A negative answer counts as a failed query. New IDs run on from the highest one left after
    // the deletion.
    const int maxId = ok == 1 ? db.QueryInt("SELECT MAX(ID) FROM EventsLogTable") : -1;
    if (maxId < 0)
        ok = 0;
    long long next = maxId + 1LL;
    // Read once, not once per event: the check costs in proportion to the night.
    ConfirmedEvents confirmed;
    if (ok == 1)
        ok = confirmed.Read(db, type);
    int count = 0;
    for (const DetectedEvent& e : events) {
        if (ok != 1)
            break;
        // The channel set on the event wins; a negative one falls back to the pass's channel.
        const int own = e.channel >= 0 ? e.channel : channel;
        // A new event that meets a confirmed one is left out, so the user's confirmed event is not
        // doubled. The eye-movement pass compares within the event's channel, the leg pass across
        // all channels.
        if (confirmed.StartsOrEndsWithin(e.startTime, static_cast<long long>(e.startTime) + e.duration,
                                         overlapOnChannel ? own : -1))
            continue;
        // The ID is taken here, after the overlap check, so skipped events use up no number.
        ok = db.ExecuteSql(
            "INSERT INTO EventsLogTable (ID, EventsLog_ConfirmedFlag, EventsLog_FrameIndex, "
            "EventsLog_EventSubtypeNum, StartTime, Duration, Detail, EventsLog_MarkerType, "
            "EventsLog_EventTypeNum, EventsLog_WaveNumber) VALUES (?, 0, ?, ?, ?, ?, ?, 0, ?, ?)",
            {next++, FrameIndexOf(e.startTime), e.subtype, e.startTime, e.duration, e.detail, type, own});
        if (ok == 1)
            ++count;
    }
    if (ok == 1)
        ok = db.CommitTransaction();
    else
        db.RollbackTransaction();
    // Reported after the commit, so the count covers events that are really stored.
    if (ok == 1 && written != nullptr)
        *written = count;
    return ok;
}

} // namespace QEL::VY7::Analysis::Auto
