/*
 * Lists the records of an SD card from its index file and turns one of them into a recording or a
 * raw copy. ReadIndex has to run first: it sets the base path, the header and the raw index
 * records that the other methods work on. Events, PatientBlock, ChannelCodes and RawCopy look
 * their record up through Select, and Convert takes the record selected last. Failures reach the
 * caller through m_reporter and their text goes to Log. A RawCopy before Convert changes how
 * Convert reports its progress.
 */
#include "plugins/sdcardreader/core/CSdCard.h"

#include "buffer/CKXBuffer.h"
#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/COleDate.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/log/CQelLog.h"
#include "plugins/common/CChannelHeadBuilder.h"
#include "plugins/common/CConversionFolder.h"
#include "plugins/sdcardreader/core/CSdBlockConverter.h"
#include "signalprep/SignalPrep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace QEL::VY7::Plugins::Sd {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// One negative value stands for a missing file, something that is no regular file and a failed
// size query; 0 is an existing empty file.
std::int64_t FileLength(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return -1;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

// The second member of the result is a status: 0 with a valid date, 1 with a date of 0.0 when the
// fields form none.
SD_OleDate OleDateOf(const StartTime& t) {
    QEL::Util::COleDate::Fields fields;
    fields.year = t.year;
    fields.month = t.month;
    fields.day = t.day;
    fields.hour = t.hour;
    fields.minute = t.minute;
    fields.second = t.second;
    fields.millisecond = 0;
    double date = 0.0;
    if (QEL::Util::COleDate::FromFields(fields, date) == 1)
        return {date, 0};
    return {0.0, 1};
}

} // namespace

CSdCard::CSdCard() {
    QEL::Util::CPathHelper::GetAppPath(m_programFolder);
}

void CSdCard::LogToLibrary(const std::string& destination, const std::string& message) {
    log4cplus::Logger logger = QEL::Log::CQelLog::GetLogger();
    if (logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        logger.forcedLog(log4cplus::WARN_LOG_LEVEL, destination + ", " + message, "DownloadSD.cpp", __LINE__);
}

void CSdCard::Log(const std::string& message) const {
    if (m_log)
        m_log(message);
    else
        LogToLibrary(m_destination, message);
}

bool CSdCard::ReadIndex(const std::string& indexPath, ProgressCallBack callback, void* user,
                        std::vector<SD_IdxInfo>& listing) {
    m_reporter.Set(callback, user);
    listing.clear();
    if (indexPath.empty()) {
        m_reporter.Error(kPluginCannotOpen);
        return false;
    }
    m_base = BasePath(indexPath);
    const std::int64_t length = FileLength(indexPath);
    std::ifstream in(indexPath, std::ios::binary);
    if (length < 0 || !in) {
        Log("Cannot open the index file " + indexPath);
        m_reporter.Error(kPluginCannotOpen);
        return false;
    }
    if (length < kMinIndexLength) {
        Log("The index file " + indexPath + " is too short");
        m_reporter.Error(kPluginFileError);
        return false;
    }
    // Kept as raw bytes besides the parsed header, because RawCopy writes them out unchanged.
    m_headerBytes.assign(kHeaderSize, 0);
    if (!in.read(reinterpret_cast<char*>(m_headerBytes.data()), kHeaderSize)) {
        m_reporter.Error(kPluginFileError);
        return false;
    }
    m_header = ParseIndexHeader(m_headerBytes);
    if (!m_header.signatureOk) {
        Log("The index file " + indexPath + " is no VY7 card index");
        m_reporter.Error(kPluginCannotOpen);
        return false;
    }
    if (m_header.ringClamped)
        Log("The ring dimensions of the index header are out of bounds and were limited");
    const RingGeometry ring = m_header.ring;
    // m_selected is an index into m_records, so the two are reset together; an old index would
    // point at a record of another card.
    m_records.clear();
    m_selected = -1;
    m_deviceCode = 0;
    CCardDataFiles files(m_base);
    CSdRingReader reader(files, ring, [this](const std::string& m) { Log(m); });
    const std::int64_t blocks = length / kRecordSize - 2;
    // Walks backwards from the last whole record. With a length of 10 records and 5 bytes, pos
    // starts at 9 * kRecordSize and blocks is 8, so the loop ends at 2 * kRecordSize: the first
    // two record sizes are not read as entries and the 5 stray bytes are ignored.
    std::int64_t pos = (length / kRecordSize) * kRecordSize - kRecordSize;
    RawRecord raw;
    char line[160];
    for (std::int64_t j = 0; j < blocks; ++j, pos -= kRecordSize) {
        in.seekg(pos);
        if (!in.read(reinterpret_cast<char*>(raw.bytes.data()), kRecordSize)) {
            m_reporter.Error(kPluginFileError);
            return false;
        }
        IndexRecord r = ParseIndexRecord(raw.bytes);
        if (!r.marker) {
            // Listed, not skipped: the user sees that a record of the card is lost.
            std::snprintf(line, sizeof line, "The index entry at byte %lld holds no record marker: damaged",
                          static_cast<long long>(pos));
            Log(line);
            // Goes into the listing but not into m_records, so Select cannot find it and it does
            // not count towards kMaxListed. Positions in the two lists can therefore differ.
            SD_IdxInfo damaged{};
            damaged.number = kDamagedEntryNumber;
            damaged.start = {0.0, 1};
            listing.push_back(damaged);
            continue;
        }
        // A record without data counts as available from the start, since there is nothing on the
        // ring that could be missing.
        int available = (r.startPos == r.endPos || r.dataLength == 0) ? 1 : 0;
        const bool startInRing = r.startPos < ring.RingSize();
        if (r.startPos != r.endPos && !startInRing) {
            std::snprintf(line, sizeof line, "Record %u starts outside the ring of data files",
                          static_cast<unsigned>(r.number));
            Log(line);
        } else if (r.startPos != r.endPos && r.endPos == kOpenEnd) {
            // The record was never closed in the index, so its length is searched for in the data
            // files. The end wraps with the ring: in a ring of 1000 bytes, a start of 900 and a
            // length of 300 give an end of 200.
            const std::uint64_t dataLength = reader.FindEnd(r.startPos, r.number);
            const auto end = static_cast<std::uint32_t>((r.startPos + dataLength) % ring.RingSize());
            const std::int64_t events = FileLength(m_base + ".evt");
            // Only the copy in memory is changed, the index file is open for reading. As this copy
            // goes into m_records, Events, Convert and RawCopy later see a closed record. Without
            // an event file the old event end is kept.
            StoreFoundEnd(raw.bytes, end, static_cast<std::uint32_t>(dataLength),
                          static_cast<std::uint32_t>(dataLength / kFrameSize),
                          events >= 0 ? static_cast<std::uint32_t>(events) : r.eventEnd);
            r = ParseIndexRecord(raw.bytes);
            available = 1;
        } else if (r.startPos != r.endPos) {
            const std::uint64_t startFile = r.startPos / ring.fileSize;
            const std::uint64_t endFile = r.endPos / ring.fileSize;
            bool allThere = true;
            for (std::uint64_t f = std::min(startFile, endFile); f < std::max(startFile, endFile) && allThere;
                 ++f)
                allThere =
                    f < static_cast<std::uint64_t>(ring.fileCount) && files.Length(static_cast<int>(f)) >= 0;
            if (allThere) {
                unsigned char head[4] = {};
                const std::uint64_t offset = r.startPos % ring.fileSize;
                // A head that would cross the end of the file or cannot be read in full proves
                // nothing: the record is still listed and `available` stays as it was.
                const bool readable = offset + 4 <= ring.fileSize &&
                                      files.Read(static_cast<int>(startFile), offset, head, 4) == 4;
                if (readable) {
                    // The data at the start position must open with the two marker bytes and this
                    // record's number. The break relies on the backward walk, which leaves only
                    // earlier index entries to come.
                    if (!(head[0] == 0xAA && head[1] == 0xAA && ReadU16(head + 2) == r.number))
                        break; // overwritten by newer data: older records are gone too
                    available = 1;
                }
            }
        }
        raw.indexOffset = pos;
        m_records.push_back(raw);
        SD_IdxInfo info{};
        info.number = r.number;
        info.start = OleDateOf(r.start);
        info.seconds = static_cast<int>(r.seconds);
        std::memcpy(info.patient, raw.bytes.data() + kPatientOffset, sizeof info.patient);
        info.available = available;
        listing.push_back(info);
        // Taken from the first record kept, the last intact one in the index; DeviceCode falls
        // back on it.
        if (m_records.size() == 1)
            m_deviceCode = DeviceCodeOfModel(r.model);
        if (m_records.size() >= static_cast<std::size_t>(kMaxListed))
            break;
    }
    return true;
}

// Makes a record current for the calls that follow. If a number occurs twice, the entry nearer the
// end of the index wins, as m_records is in that order. An unknown number leaves the earlier
// selection in place.
bool CSdCard::Select(int number) {
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (ReadU16(m_records[i].bytes.data() + 2) == number) {
            m_selected = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// False means an unknown record number only. A record without events, or a card without a usable
// event file, gives true and an empty list.
bool CSdCard::Events(int number, std::vector<SD_EventInfo>& events) {
    events.clear();
    if (!Select(number))
        return false;
    const IndexRecord r = ParseIndexRecord(m_records[m_selected].bytes);
    if (r.eventEnd <= r.eventStart)
        return true;
    const std::string path = m_base + ".evt";
    const std::int64_t length = FileLength(path);
    std::ifstream in(path, std::ios::binary);
    if (length < 0 || !in || r.eventStart >= static_cast<std::uint64_t>(length))
        return true;
    // Neither subtraction can wrap, because the checks above returned for such values. The smaller
    // count wins: if the index claims 5 events and the file holds 3 whole ones from eventStart on,
    // 3 are read.
    const std::uint64_t inFile = (static_cast<std::uint64_t>(length) - r.eventStart) / kEventSize;
    const std::uint64_t wanted = std::min<std::uint64_t>((r.eventEnd - r.eventStart) / kEventSize, inFile);
    in.seekg(r.eventStart);
    unsigned char bytes[kEventSize];
    for (std::uint64_t k = 0; k < wanted; ++k) {
        if (!in.read(reinterpret_cast<char*>(bytes), kEventSize))
            break;
        const EventRecord e = ParseEvent(bytes);
        // The first entry without a marker or with another record's number ends the list; what was
        // read before it is kept.
        if (!e.marker || e.number != r.number)
            break;
        events.push_back({static_cast<int>(events.size()) + 1, e.a, e.b, e.c, e.d});
    }
    return true;
}

// Copies at most kPatientSize bytes and leaves the rest of a larger destination untouched. With a
// null destination or a size of 0 it only selects the record and tells whether it exists.
bool CSdCard::PatientBlock(int number, void* destination, int size) {
    if (!Select(number))
        return false;
    if (destination != nullptr && size > 0)
        std::memcpy(destination, m_records[m_selected].bytes.data() + kPatientOffset,
                    static_cast<std::size_t>(std::min(size, kPatientSize)));
    return true;
}

bool CSdCard::ChannelCodes(int number, std::vector<int>& codes) {
    codes.clear();
    if (!Select(number))
        return false;
    const ChannelTable table = BuildChannelTable(m_records[m_selected].bytes);
    for (const std::string& s : table.skipped)
        Log(s);
    for (const ChannelEntry& e : table.entries)
        codes.push_back(e.code);
    return true;
}

// 0 and all ones in the header count as no code; then the code derived from the record's model is
// used.
int CSdCard::DeviceCode() const {
    if (m_header.deviceCode != 0 && m_header.deviceCode != 0xFFFFFFFFu)
        return static_cast<int>(m_header.deviceCode);
    return m_deviceCode;
}

void CSdCard::Convert(const fs::path& destination, const int* codes, int count) {
    m_destination = destination.string();
    if (codes == nullptr)
        return;
    if (m_selected < 0) {
        Log("No record of the card is selected");
        m_reporter.Error(kPluginCannotOpen);
        return;
    }
    const std::array<unsigned char, kRecordSize> bytes = m_records[m_selected].bytes;
    const IndexRecord record = ParseIndexRecord(bytes);
    const ChannelTable table = BuildChannelTable(bytes);
    for (const std::string& s : table.skipped)
        Log(s);
    std::vector<ChannelEntry> selection;
    char line[160];
    // Keeps the order of the caller's codes, and a negative count acts like 0. Codes 3, 3, 9 in a
    // record that has only channel 3 give one channel and two log lines.
    for (int k = 0; k < std::max(count, 0); ++k) {
        const auto found =
            std::find_if(table.entries.begin(), table.entries.end(),
                         [&](const ChannelEntry& e) { return static_cast<int>(e.code) == codes[k]; });
        const bool taken = std::any_of(selection.begin(), selection.end(), [&](const ChannelEntry& e) {
            return static_cast<int>(e.code) == codes[k];
        });
        if (found == table.entries.end() || taken) {
            std::snprintf(line, sizeof line, "Channel %d is not in the record or asked for twice, skipped",
                          codes[k]);
            Log(line);
            continue;
        }
        selection.push_back(*found);
    }
    if (selection.empty()) {
        Log("No channel of the record is selected");
        m_reporter.Error(kPluginNothingToConvert);
        return;
    }
    // Loaded once and used twice: the sample shift in the heads has to describe the same filters
    // that the converter runs.
    const FilterSettings filters = FilterSettings::Load(m_programFolder);

    CChannelHeadBuilder builder(ImporterKind::SdCard, CChannelHeadBuilder::LocalNow());
    std::vector<FileDataHead> heads;
    for (const ChannelEntry& e : selection) {
        ChannelHeadValues v;
        v.dataID = e.code;
        v.rate = e.rate;
        v.deviceType = DeviceCode();
        v.deviceText = m_header.deviceText;
        v.convertCoef = ScaleFactor(bytes, e.code);
        v.zoom = DataPrep_Convert_GetZoomVal(static_cast<int>(e.code));
        v.deviceStart = {
            static_cast<std::uint16_t>(record.start.year),    static_cast<std::uint8_t>(record.start.month),
            static_cast<std::uint8_t>(record.start.day),      static_cast<std::uint8_t>(record.start.hour),
            static_cast<std::uint8_t>(record.start.minute),   static_cast<std::uint8_t>(record.start.second),
            static_cast<std::uint8_t>(record.start.dayOfWeek)};
        heads.push_back(builder.Build(v));
        heads.back().StateSampleShift(CSdBlockConverter::StoredSampleShift(filters, e.rate));
    }
    // A failed conversion leaves the destination as it found it.
    const CConversionFolder output(destination);
    // The folder is made first: the recording's own open tells no reason.
    // Nothing is made when it fails (a link or a failure is met before any
    // folder is made), and nothing is removed through the link.
    std::string why;
    if (!output.Make(why)) {
        Log("Cannot create the recording: " + why);
        m_reporter.Error(kPluginCannotOpen);
        return;
    }
    CKXBuffer recording(0, 600, 0);
    // On failure the recording is closed before its files are removed, so none of them is still
    // held open.
    if (recording.Open(destination, CKXBuffer::kModeCreate, heads.data(),
                       static_cast<unsigned>(heads.size())) != 1) {
        Log("Cannot create the recording: " + recording.GetErrorText());
        recording.Close();
        output.RemoveWhatWasWritten();
        m_reporter.Error(kPluginCannotOpen);
        return;
    }
    CSdBlockConverter converter(recording, selection, filters, [this](const std::string& m) { Log(m); });
    CCardDataFiles files(m_base);
    CSdRingReader reader(files, m_header.ring, [this](const std::string& m) { Log(m); });
    const RingRecord ringRecord{record.number, record.startPos, record.endPos, record.dataLength,
                                record.seconds};
    const double seconds = record.seconds;
    const auto result = reader.Read(ringRecord, [&](const unsigned char* frame, int i) {
        converter.Add(frame);
        // Progress is reported on every tenth second only, so a stop request takes effect at those
        // points.
        if (i % 10 != 0)
            return true;
        long total = 0;
        long done = 0;
        // RawCopy has used the first 20 percent of the bar. For 600 seconds the total is then 720
        // and second 300 reports 144 + 300 = 444; without a raw copy it is 300 of 600. The 0.99
        // cap keeps the bar short of full until the end is reported.
        if (m_rawCopyDone) {
            total = static_cast<long>(seconds * 1.2);
            done = static_cast<long>(std::min(0.2 * total + i, 0.99 * total));
        } else {
            total = static_cast<long>(seconds);
            done = static_cast<long>(std::min<double>(i, 0.99 * seconds));
        }
        return m_reporter.Progress(static_cast<int>(total), done);
    });
    // The order matters: Finish writes the last partial block, the flushes bring it out and tell
    // whether that worked, and only then is the recording closed.
    converter.Finish();
    const bool flushed = recording.Flush(1) == 1 && recording.FlushTime(1) == 1;
    recording.Close();
    bool logCopied = true;
    const std::string cardLog = m_base + ".log";
    if (FileLength(cardLog) >= 0) {
        // Into the record folder, never through a link put there.
        std::string why;
        logCopied = QEL::Util::CNoFollowFile::Copy(cardLog, destination / "DeviceSys.log",
                                                   QEL::Util::CNoFollowFile::Existing::Replace, why);
        if (!logCopied)
            Log("Cannot copy the card log: " + why);
    } else {
        Log("The card holds no log file " + cardLog);
    }
    // A stopped conversion is short by request, so only the other outcomes are logged.
    if (result.delivered < static_cast<int>(record.seconds) &&
        result.outcome != CSdRingReader::Outcome::Stopped) {
        std::snprintf(line, sizeof line, "%d of %u seconds of record %u were read", result.delivered,
                      static_cast<unsigned>(record.seconds), static_cast<unsigned>(record.number));
        Log(line);
    }
    // A write failure comes before a stop, because the recording is then incomplete in unknown
    // places and is removed. After a stop the seconds converted so far are kept. A missing card
    // log is no failure, a log that cannot be copied is.
    if (!flushed || !logCopied) {
        output.RemoveWhatWasWritten();
        m_reporter.Error(kPluginFileError);
    } else if (result.outcome == CSdRingReader::Outcome::Stopped) {
        m_reporter.Stopped();
    } else if (result.delivered == 0) {
        Log("The record holds no readable second");
        output.RemoveWhatWasWritten();
        m_reporter.Error(kPluginNothingToConvert);
    } else {
        m_reporter.Finished();
    }
}

// False means an unknown record number only; write errors go to m_reporter and the result is still
// true.
bool CSdCard::RawCopy(const std::string& prefix, int number) {
    if (!Select(number))
        return false;
    const RawRecord& raw = m_records[m_selected];
    {
        // Opened for appending: each call adds the header and one index record behind what is
        // already there.
        std::ofstream idx(prefix + "Data.idx", std::ios::binary | std::ios::app);
        idx.write(reinterpret_cast<const char*>(m_headerBytes.data()), kHeaderSize);
        idx.write(reinterpret_cast<const char*>(raw.bytes.data()), kRecordSize);
        if (!idx) {
            Log("Cannot write " + prefix + "Data.idx");
            m_reporter.Error(kPluginFileError);
            return true;
        }
    }
    const IndexRecord r = ParseIndexRecord(raw.bytes);
    const RingGeometry ring = m_header.ring;
    // Without data, or without a start and end inside the ring, the index entry alone is the copy.
    if (r.dataLength == kNoData || r.startPos == r.endPos || r.endPos == kOpenEnd ||
        r.startPos >= ring.RingSize() || r.endPos >= ring.RingSize()) {
        m_rawCopyDone = true;
        return true;
    }
    const std::uint64_t startFile = r.startPos / ring.fileSize;
    const std::uint64_t startOffset = r.startPos % ring.fileSize;
    std::uint64_t endFile = r.endPos / ring.fileSize;
    const std::uint64_t endOffset = r.endPos % ring.fileSize;
    // Unrolls a record that wraps around the ring. With 4 files, a start in file 3 and an end in
    // file 1, endFile becomes 5 and files 3, 0, 1 are read. If both lie in file 2 with the end
    // before the start, endFile becomes 6 and file 2 is read twice, first its tail and last its
    // head.
    if (endFile < startFile || (endFile == startFile && endOffset < startOffset))
        endFile += ring.fileCount;
    const std::uint64_t fileTotal = endFile - startFile + 1;
    CCardDataFiles files(m_base);
    std::vector<unsigned char> buffer(kCopyChunk);
    std::ofstream out;
    std::uint64_t outFill = 0;
    bool failed = false;
    // Cuts the data anew into output files of fileSize bytes, independent of the card's
    // boundaries. With files of 100 bytes and a start offset of 80, the first output file takes 20
    // bytes from the first card file and 80 from the next.
    auto append = [&](const unsigned char* data, std::size_t size) {
        while (size > 0 && !failed) {
            if (!out.is_open()) {
                out.open(prefix + "Data" + DataFileSuffix(m_outputCounter),
                         std::ios::binary | std::ios::trunc);
                outFill = 0;
                failed = !out;
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(size, ring.fileSize - outFill));
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
            failed = failed || !out;
            outFill += n;
            data += n;
            size -= n;
            // A full file is closed at once, but the next is opened only when more bytes arrive,
            // so a copy that ends here leaves no empty file.
            if (outFill == ring.fileSize) {
                out.close();
                ++m_outputCounter;
            }
        }
    };
    for (std::uint64_t f = startFile, k = 1; f <= endFile && !failed; ++f, ++k) {
        const int physical = static_cast<int>(f % ring.fileCount);
        // A missing card file is passed over and the output closes up without a gap.
        if (files.Length(physical) < 0)
            continue;
        const std::uint64_t from = f == startFile ? startOffset : 0;
        const std::uint64_t to = f == endFile ? endOffset : ring.fileSize;
        for (std::uint64_t at = from; at < to;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, to - at));
            const std::size_t got = files.Read(physical, at, buffer.data(), want);
            append(buffer.data(), got);
            if (got < want)
                break; // the file ends early: what is there is copied
            at += got;
        }
        // Covers the first 20 percent of the bar: five files report 4, 8, 12, 16 and 20.
        if (!m_reporter.Progress(kPluginPercent, static_cast<long>(20 * k / fileTotal)))
            break;
    }
    // Closing writes out buffered bytes, so its result counts as well. The counter moves on so
    // that the next RawCopy starts a new file instead of truncating this one.
    if (out.is_open()) {
        out.close();
        failed = failed || !out;
        ++m_outputCounter;
    }
    if (failed) {
        Log("Cannot write the raw copy at " + prefix);
        m_reporter.Error(kPluginFileError);
    }
    m_rawCopyDone = true;
    return true;
}

} // namespace QEL::VY7::Plugins::Sd
