/*
 * Turns a stored recording into an EDF+ file, one second of samples per signal at a time.
 * ChannelHeads and SignalOf settle which channels exist and how each is scaled, and TimelineOf
 * settles which stored second belongs to which second of the file. Write takes both results, fixes
 * the digital ranges, writes the header, then the samples block by block, and last the gap
 * annotations. Seconds without stored data are still written, filled with the value for physical
 * zero, so later data keeps its place in time. The output gets its final name only after EDFlib
 * has closed it.
 */
#include "plugins/edf/core/CEdfRecordingWriter.h"

#include "buffer/CKXBuffer.h"
#include "buffer/CSecondRecording.h"
#include "buffer/FileDataHead.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/CNoFollowFile.h"
#include "platform/log/CQelLog.h"
#include "plugins/edf/core/CEdfHandle.h"

#include <edflib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

namespace QEL::VY7::EDF {

using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::CSecondRecording;
using QEL::VY7::Buffer::FileDataHead;
namespace fs = std::filesystem;

namespace {

// One signal's samples for the current block, borrowed from the recording; it stays null with a
// count of 0 when the block has no stored second.
struct SignalBlock {
    const std::uint16_t* samples = nullptr;
    int count = 0;
};

// EDFlib writes a physical limit cut to the header's 8 characters, not
// rounded: 9e-06 (8.99999...e-06 as a double) would read back as 0.000008.
// Nudged away from zero by far less than the last character it keeps, the
// cut lands on the limit's own digits.
double HeaderLimit(double limit) {
    // The relative part serves large limits, where 1e-13 would be lost in rounding: -3200 becomes
    // about -3200.00000032. The fixed part serves limits near zero.
    return limit + std::copysign(std::abs(limit) * 1e-10 + 1e-13, limit);
}

// Has to run before the first sample is written, since EDFlib accepts header settings only until
// then. The subsecond start is passed in 100-ns units, so 250 ms becomes 2500000.
bool WriteHeader(int handle, const std::vector<ExportSignal>& signals, const CEdfTimeline& timeline) {
    QEL::Util::COleDate::Fields start;
    if (timeline.StartFields(start) == 0 ||
        edf_set_startdatetime(handle, start.year, start.month, start.day, start.hour, start.minute,
                              start.second) != 0) {
        QEL_LOG_ERROR("EDF export: the start date %04d-%02d-%02d is outside what EDF can hold", start.year,
                      start.month, start.day);
        return false;
    }
    // A start placed on another clock need not fall on a second (EDF+ keeps the rest).
    if (start.millisecond != 0 && edf_set_subsecond_starttime(handle, start.millisecond * 10000) != 0) {
        QEL_LOG_ERROR("EDF export: EDFlib refused the start's %d ms", start.millisecond);
        return false;
    }
    // The position in the list becomes EDFlib's signal number, so Write must send its samples in
    // this same order.
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const edf_Set_Para& p = signals[i].para;
        const int s = static_cast<int>(i);
        if (edf_set_samplefrequency(handle, s, p.samplesPerSecond) != 0 ||
            edf_set_label(handle, s, p.label) != 0 || edf_set_physical_dimension(handle, s, p.unit) != 0 ||
            edf_set_digital_maximum(handle, s, p.digitalMax) != 0 ||
            edf_set_digital_minimum(handle, s, p.digitalMin) != 0 ||
            edf_set_physical_maximum(handle, s, HeaderLimit(p.physicalMax)) != 0 ||
            edf_set_physical_minimum(handle, s, HeaderLimit(p.physicalMin)) != 0) {
            QEL_LOG_ERROR("EDF export: EDFlib refused the parameters of signal %d (channel %u)", s,
                          signals[i].code);
            return false;
        }
    }
    if (edf_set_equipment(handle, CEdfRecordingWriter::kEquipment) != 0) {
        QEL_LOG_ERROR("EDF export: EDFlib refused the equipment field");
        return false;
    }
    return true;
}

// The signal's digital range widened to hold every value its channel stores
// (its digital value: the transform's physical value in the signal's range).
void HoldEveryValue(CKXBuffer& recording, ExportSignal& signal) {
    // Scans all indexed seconds in pieces for the lowest and highest stored sample. A piece is at
    // least one second long, or the loop would not advance.
    int indexed = 0;
    recording.GetDeviceTime(indexed);
    const int chunk = std::max(recording.GetReadBufTime(), 1);
    // Starting the wrong way round makes low > high mean that no sample was seen.
    int low = 65535;
    int high = 0;
    for (int first = 0; first < indexed; first += chunk) {
        int count = 0;
        const std::uint16_t* samples =
            recording.GetStoredSeconds(signal.code, first, std::min(chunk, indexed - first), count);
        if (samples == nullptr)
            break;
        const auto [lo, hi] = std::minmax_element(samples, samples + count);
        if (count > 0) {
            low = std::min<int>(low, *lo);
            high = std::max<int>(high, *hi);
        }
    }
    if (low > high)
        return;
    const double step = CEdfSignalRules::Step(signal.para);
    // With a physical minimum of -100, a step of 0.5 and a digital minimum of -200, a physical
    // value of 10 gives 110 / 0.5 - 200 = 20.
    auto digital = [&](int stored) {
        return static_cast<int>(
                   std::lround((signal.transform.PhysicalOf(stored) - signal.para.physicalMin) / step)) +
               signal.para.digitalMin;
    };
    // A transform that falls as the stored value rises swaps the two ends, hence min and max.
    // Converting just the ends relies on the transform being monotonic.
    const int wantLow = std::min(digital(low), digital(high));
    const int wantHigh = std::max(digital(low), digital(high));
    if (wantLow >= signal.para.digitalMin && wantHigh <= signal.para.digitalMax)
        return;
    if (!CEdfSignalRules::WidenToHold(signal.para, wantLow, wantHigh))
        QEL_LOG_WARN(
            "EDF export: signal \"%s\" (channel %u) stores values from %d to %d, outside its digital "
            "range %d..%d, which the header cannot widen at the same step: they are written at "
            "the range's ends",
            signal.para.label, signal.code, wantLow, wantHigh, signal.para.digitalMin,
            signal.para.digitalMax);
    else
        QEL_LOG_INFO("EDF export: signal \"%s\" (channel %u) stores values outside its file's digital range: "
                     "written with the range %d..%d at the same step",
                     signal.para.label, signal.code, signal.para.digitalMin, signal.para.digitalMax);
}

} // namespace

ExportSignal CEdfRecordingWriter::SignalOf(std::uint32_t deviceType, const FileDataHead& head,
                                           const RecorderSignal& recorder) {
    // The order decides: ventilator signals first, then channels that came from an EDF import, and
    // the recorder callback for what remains. Imported channels ask for holdEveryValue, which
    // makes Write scan their samples before the header is written.
    ExportSignal signal;
    signal.code = head.dataID;
    if (CEdfSignalRules::VentilatorSignal(deviceType, head, signal.para, signal.transform))
        return signal;
    if (CEdfSignalRules::IsFromEdfImport(head)) {
        signal.para = CEdfSignalRules::ImportedPara(head);
        signal.transform = CEdfSignalRules::ImportedTransform(head);
        signal.holdEveryValue = true;
        return signal;
    }
    recorder(signal);
    return signal;
}

std::vector<std::pair<std::string, DataGap>>
CEdfRecordingWriter::GapAnnotations(const CKXBuffer& recording, const std::vector<ExportSignal>& signals,
                                    const CEdfTimeline& timeline) {
    // Collects three kinds of gap in file seconds: holes in the time index, filler stretches, and
    // the missing ends of short channel files. They are neither merged nor sorted, so overlapping
    // entries can occur.
    std::vector<std::pair<std::string, DataGap>> annotations;
    for (const DataGap& gap : timeline.Gaps())
        annotations.emplace_back(kGapText, gap);
    // Seconds indexed while the recorder's link was down hold filler, not data.
    for (const CKXBuffer::FilledStretch& filled : recording.GetFilledStretches()) {
        // Stored seconds are moved by the skipped start and cut to the file. With 60 seconds
        // skipped, filler at 50 lasting 20 becomes 0 to 10; a stretch wholly outside is dropped
        // below.
        const int first = std::max(filled.firstSecond - timeline.SkipSeconds(), 0);
        const int end =
            std::min(filled.firstSecond + filled.seconds - timeline.SkipSeconds(), timeline.TotalSeconds());
        if (end > first)
            annotations.emplace_back(kGapText, DataGap{first, end - first});
    }
    // A channel file cut short: its missing seconds, named by its signal.
    for (const CKXBuffer::ShortFile& shortFile : recording.GetShortFiles()) {
        // A short file whose channel is not exported gets no annotation, and neither does one with
        // data ID 0.
        for (const ExportSignal& s : signals) {
            if (shortFile.dataID == 0 || s.code != shortFile.dataID)
                continue;
            for (const DataGap& gap : timeline.GapsBeyond(shortFile.heldSeconds))
                annotations.emplace_back(std::string(kGapText) + ": " + s.para.label, gap);
        }
    }
    return annotations;
}

std::vector<FileDataHead> CEdfRecordingWriter::ChannelHeads(CKXBuffer& recording,
                                                            const std::vector<std::uint32_t>& leftOut,
                                                            int& deviceType) {
    std::vector<FileDataHead> heads;
    deviceType = 0;
    bool haveType = false;
    int count = 0;
    const std::uint32_t* config = recording.GetChannelConfig(count);
    for (int i = 0; i < count; ++i) {
        // An entry holds the code in its low 16 bits and the rate in its high 16: 0x0100EA60 is
        // code 60000 at 256 samples per second.
        const std::uint32_t code = config[i] & 0xFFFF;
        if (std::find(leftOut.begin(), leftOut.end(), code) != leftOut.end())
            continue;
        if (const FileDataHead* head = recording.GetChannelFileHead(code)) {
            heads.push_back(*head);
            // The first kept channel with a file head decides the device type; if none has one it
            // stays 0.
            if (!haveType)
                deviceType = head->deviceType;
            haveType = true;
            continue;
        }
        // A channel without a file head still gets an entry, built from its configuration and the
        // rules' label and unit.
        FileDataHead made;
        made.dataID = code;
        made.frequency = static_cast<std::uint16_t>(config[i] >> 16);
        made.bytesPerSample = 2;
        made.SetLabel(CEdfSignalRules::ChannelLabel(code));
        made.SetUnit(CEdfSignalRules::ChannelUnit(code));
        heads.push_back(made);
    }
    return heads;
}

CEdfTimeline CEdfRecordingWriter::TimelineOf(const CKXBuffer& recording, int skipSeconds) {
    int count = 0;
    const int* index = recording.GetDeviceTime(count);
    const CEdfTimeline own(recording.GetDeviceStartTime(), recording.GetDeviceEndTime(), skipSeconds, index,
                           count);
    const FileDataHead* head = recording.GetTimeFileHead();
    if (head == nullptr || !IsVtlt(static_cast<unsigned>(head->deviceType)))
        return own;
    // The ventilator's own clock is not the night's: each of its seconds goes
    // where the review draws it on the night, the file dated at the first.
    const fs::path night = recording.GetFolder().parent_path();
    // The night's recording is looked for in the parent folder. If it is absent or does not open,
    // placed stays empty and the size check below falls back to the device's own timeline.
    CKXBuffer nightRecording(0, 0, 0);
    std::vector<int> placed;
    if (!night.empty() && CKXBuffer::HoldsRecording(night) &&
        nightRecording.Open(night, CKXBuffer::kModeRead, nullptr, 0) != 0)
        placed = CSecondRecording::PlacedSeconds(nightRecording, recording);
    const std::int64_t skipMs = std::int64_t{own.SkipSeconds()} * 1000;
    // Finds the first second at or after the skipped start; the index must be ascending. An empty
    // index also ends in the fallback below, so onNight.back() later has an element.
    const auto first = std::lower_bound(index, index + count, skipMs,
                                        [](int entry, std::int64_t value) { return entry < value; });
    if (placed.size() != static_cast<std::size_t>(count) || first == index + count) {
        QEL_LOG_WARN("EDF export: the ventilator's recording %s does not meet a night's recording in %s; it "
                     "is dated by the ventilator's own clock",
                     recording.GetFolder().c_str(), night.c_str());
        return own;
    }
    // The file's second 0 is the device time skipMs of the first exported
    // second's piece; a later piece keeps its place to the nearest second.
    const auto p0 = static_cast<std::size_t>(first - index);
    // With skipMs 5000, index[p0] 5200 and placed[p0] 100600, startMs is 100400. A later second
    // placed at 161150 is 60750 ms on, rounds to 61 s and gets the entry 66000.
    const std::int64_t startMs = placed[p0] - (index[p0] - skipMs);
    std::vector<int> onNight(static_cast<std::size_t>(count));
    for (std::size_t p = 0; p < onNight.size(); ++p) {
        // Skipped seconds keep their own times, which lie below skipMs, so they stay ahead of the
        // exported part.
        if (p < p0) {
            onNight[p] = index[p];
            continue;
        }
        const std::int64_t ms = placed[p] - startMs;
        // Integer division cuts toward zero, so negative values need their own branch to reach the
        // nearest second: -700 gives -1, while -500 gives 0.
        const std::int64_t second = ms >= 0 ? (ms + 500) / 1000 : -((-ms + 499) / 1000);
        onNight[p] = static_cast<int>(std::clamp<std::int64_t>(skipMs + second * 1000, INT_MIN, INT_MAX));
    }
    const double start = recording.GetDeviceStartTime();
    CEdfTimeline timeline(start, QEL::Util::COleDate::AddMs(start, onNight.back()), skipSeconds,
                          onNight.data(), count);
    // The entries stay relative to the device's start; this call then dates the file by the
    // night's clock.
    timeline.StartAt(QEL::Util::COleDate::AddMs(nightRecording.GetDeviceStartTime(), startMs));
    return timeline;
}

EdfWriteResult CEdfRecordingWriter::Write(CKXBuffer& recording, std::vector<ExportSignal> signals,
                                          const CEdfTimeline& timeline, const fs::path& file,
                                          const BlockDone& blockDone) {
    // The signals are taken by value, so widening their ranges below does not reach the caller's
    // list.
    if (signals.empty())
        return EdfWriteResult::CannotCreate;
    // Beside the annotation signal: EDFlib, and readers built on it, read no more in all.
    if (signals.size() > kMaxSignals) {
        QEL_LOG_ERROR("EDF export: %d signals are chosen; an EDF+ file carries at most %d beside its "
                      "annotation signal, so that EDF readers take it",
                      static_cast<int>(signals.size()), static_cast<int>(kMaxSignals));
        return EdfWriteResult::CannotCreate;
    }
    // Must come before WriteHeader and the digital tables, because both use the ranges that this
    // step may widen.
    for (ExportSignal& s : signals)
        if (s.holdEveryValue)
            HoldEveryValue(recording, s);
    for (const CKXBuffer::ShortFile& shortFile : recording.GetShortFiles())
        QEL_LOG_WARN("EDF export: %s", CKXBuffer::DescribeShortFile(shortFile).c_str());
    if (timeline.TotalSeconds() <= 0) {
        QEL_LOG_WARN("EDF export: the recording holds no second to export");
        return EdfWriteResult::NothingToWrite;
    }
    // Written under a fresh name beside the file and renamed into place when
    // complete: a link in the folder is never written through, and no half
    // file is ever seen under the name. EDFlib opens by name: it gets the
    // fresh file's descriptor name.
    QEL::Util::CNoFollowFile output;
    std::string why;
    if (!output.Begin(file, why)) {
        QEL_LOG_ERROR("EDF export: cannot create %s: %s", file.c_str(), why.c_str());
        return EdfWriteResult::CannotCreate;
    }
    const int opened =
        edfopen_file_writeonly(QEL::Util::CNoFollowFile::DescriptorPath(output.Descriptor()).c_str(),
                               EDFLIB_FILETYPE_EDFPLUS, static_cast<int>(signals.size()));
    if (opened < 0) {
        QEL_LOG_ERROR("EDF export: cannot create %s: %s", file.c_str(), CEdfHandle::ReasonOf(opened));
        return EdfWriteResult::CannotCreate;
    }
    CEdfHandle edf(opened);
    // Closes EDFlib's handle before dropping the unfinished file, so the error paths below leave
    // nothing under the final name.
    auto discard = [&](EdfWriteResult result) {
        edf.Close();
        output.Discard();
        return result;
    };
    if (!WriteHeader(edf.Get(), signals, timeline))
        return discard(EdfWriteResult::CannotCreate);

    // Tables are indexed directly by the 16-bit stored sample, which spares a conversion per
    // sample; each must therefore have an entry for any value a channel can store.
    std::vector<std::vector<int>> tables;
    std::vector<int> gapValues;
    for (const ExportSignal& s : signals) {
        tables.push_back(CEdfSignalRules::DigitalTable(s.para, s.transform));
        gapValues.push_back(CEdfSignalRules::ToDigital(s.para, 0.0));
    }
    std::vector<SignalBlock> blocks(signals.size());
    std::vector<int> record;

    for (int k = 0; k < timeline.BlockCount(); ++k) {
        const int first = timeline.BlockFirstSecond(k);
        const int seconds = timeline.BlockSeconds(k);
        // Finds the span of stored positions the block needs. Gap seconds have a negative position
        // and are left out, and a block made of gaps alone reads nothing.
        int firstPos = -1;
        int lastPos = -1;
        for (int j = first; j < first + seconds; ++j) {
            const int p = timeline.StoredPosition(j);
            if (p < 0)
                continue;
            firstPos = firstPos < 0 ? p : std::min(firstPos, p);
            lastPos = std::max(lastPos, p);
        }
        for (std::size_t i = 0; i < signals.size(); ++i) {
            blocks[i] = {};
            if (firstPos >= 0)
                blocks[i].samples = recording.GetStoredSeconds(signals[i].code, firstPos,
                                                               lastPos - firstPos + 1, blocks[i].count);
        }
        for (int j = first; j < first + seconds; ++j) {
            const int p = timeline.StoredPosition(j);
            for (std::size_t i = 0; i < signals.size(); ++i) {
                const int rate = signals[i].para.samplesPerSecond;
                // Filling with the gap value first covers both a missing second and a channel that
                // ends early: whatever the copy below does not reach keeps the value of physical
                // zero.
                record.assign(static_cast<std::size_t>(rate), gapValues[i]);
                if (p >= 0) {
                    const std::vector<int>& table = tables[i];
                    // Positions count from the block's first stored one: p 12 with firstPos 10 at
                    // rate 256 starts at sample 512.
                    const long long offset = static_cast<long long>(p - firstPos) * rate;
                    for (int r = 0; r < rate && offset + r < blocks[i].count; ++r)
                        record[static_cast<std::size_t>(r)] = table[blocks[i].samples[offset + r]];
                }
                if (edfwrite_digital_samples(edf.Get(), record.data()) != 0) {
                    QEL_LOG_ERROR("EDF export: writing second %d of %s failed", j, file.c_str());
                    return discard(EdfWriteResult::WriteFailed);
                }
            }
        }
        // Asked after each block; a false answer stops the export and discards the file. An empty
        // callback means it cannot be stopped.
        if (blockDone && !blockDone(k))
            return discard(EdfWriteResult::Stopped);
    }

    for (const auto& [text, gap] : GapAnnotations(recording, signals, timeline)) {
        // Seconds are scaled to EDFlib's 100-microsecond units, so 10 s becomes 100000.
        if (edfwrite_annotation_latin1(edf.Get(), static_cast<long long>(gap.firstSecond) * 10000,
                                       static_cast<long long>(gap.seconds) * 10000, text.c_str()) != 0) {
            QEL_LOG_ERROR("EDF export: the gap annotation at %d s of %s was refused", gap.firstSecond,
                          file.c_str());
            return discard(EdfWriteResult::WriteFailed);
        }
    }
    if (!timeline.Gaps().empty())
        QEL_LOG_WARN("EDF export: %d gap(s) of the time index written as \"Data gap\" in %s",
                     static_cast<int>(timeline.Gaps().size()), file.c_str());
    // EDFlib completes the file while closing it, so this must succeed before Commit puts the file
    // under its name, replacing one already there.
    if (edf.Close() == 0) {
        QEL_LOG_ERROR("EDF export: closing %s failed", file.c_str());
        return discard(EdfWriteResult::WriteFailed);
    }
    if (!output.Commit(QEL::Util::CNoFollowFile::Existing::Replace, why)) {
        QEL_LOG_ERROR("EDF export: %s", why.c_str());
        return EdfWriteResult::WriteFailed;
    }
    return EdfWriteResult::Written;
}

} // namespace QEL::VY7::EDF
