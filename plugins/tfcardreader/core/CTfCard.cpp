/*
 * Lists the records of a TF card index from the newest back and converts one of them into a
 * recording. ReadIndex has to come first: it stores the base path, the header, the raw records and
 * the host's callback, and Convert works from these. Convert builds one head per channel, creates
 * the recording, checks that the data files are there and lets CTfFrameReader hand the record's
 * frames to a handler that decodes and writes them channel by channel. The result reaches the host
 * through the reporter, and a failed run removes what was written.
 */
#include "plugins/tfcardreader/core/CTfCard.h"

#include "buffer/CKXBuffer.h"
#include "foundation/utility/COleDate.h"
#include "platform/log/CQelLog.h"
#include "plugins/common/CChannelHeadBuilder.h"
#include "plugins/common/CConversionFolder.h"
#include "plugins/sdcardreader/core/SdCardFormat.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace QEL::VY7::Plugins::Tf {

namespace fs = std::filesystem;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;

namespace {

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Up to eight words from `at` for the marker; the position of the first, or -1.
std::int64_t MarkerNear(Sd::CIDataFiles& files, int file, std::uint64_t at) {
    unsigned char words[16] = {};
    if (at >= kFileSize)
        return -1;
    // The read is cut at the file's end, so a marker split between two files is not found.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(16, kFileSize - at));
    const std::size_t got = files.Read(file, at, words, want);
    for (std::size_t k = 0; k + 2 <= got; k += 2) {
        if (U16(words + k) == 0xAAAA)
            return static_cast<std::int64_t>(at + k);
    }
    return -1;
}

} // namespace

CTfFrameReader::Result CTfFrameReader::Read(const TfRecord& record, const FrameHandler& onFrame) {
    Result result;
    const std::uint64_t position = static_cast<std::uint64_t>(record.startPos) + kFramesBehindStart;
    // The top eight bits of the position name the file and the low 24 bits the offset: 0x02000400
    // is file 2, offset 0x400. The file number counts on past the last file and is taken modulo
    // kFileCount for each read, which carries a record over the wrap.
    std::int64_t file = static_cast<std::int64_t>(position >> 24);
    std::uint64_t offset = position & 0xFFFFFF;
    unsigned char frame[kFrameSize];
    char line[96];
    for (std::uint32_t c = 0; c < record.seconds; ++c) {
        if (offset > 0xFFFFFF) {
            ++file;
            offset -= kFileSize;
        }
        const int physical = static_cast<int>(file % kFileCount);
        // A frame must lie whole in one file; one that would cross the end counts as missing and
        // ends the reading.
        if (offset + kFrameSize > kFileSize ||
            m_files.Read(physical, offset, frame, kFrameSize) != static_cast<std::size_t>(kFrameSize)) {
            std::snprintf(line, sizeof line, "The data of second %u lies outside the data files", c);
            if (m_log)
                m_log(line);
            result.outcome = Outcome::DataMissing;
            return result;
        }
        if (U16(frame) == 0xAAAA) {
            // The record number as the index scan reads it: the word at offset 2.
            if (U16(frame + 2) != record.number) {
                result.outcome = Outcome::OtherRecord;
                return result;
            }
            ++result.delivered;
            if (!onFrame(frame, static_cast<int>(c))) {
                result.outcome = Outcome::Stopped;
                return result;
            }
            offset += kFrameSize;
            continue;
        }
        // A dropped frame still uses up its second, so the frames after it keep their place in c.
        ++result.dropped;
        std::snprintf(line, sizeof line, "The %u second data is incomplete", c);
        if (m_log)
            m_log(line);
        // The search starts one word before the place where the next frame is due and covers eight
        // words, from 2 bytes early to 12 bytes late, so a small shift in the data is made good.
        // Without a hit the reading goes on at the due place.
        const std::int64_t found = MarkerNear(m_files, physical, offset + kFrameSize - 2);
        offset = found >= 0 ? static_cast<std::uint64_t>(found) : offset + kFrameSize;
    }
    return result;
}

void CTfCard::LogToLibrary(const std::string& message) {
    log4cplus::Logger logger = QEL::Log::CQelLog::GetLogger();
    if (logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        logger.forcedLog(log4cplus::WARN_LOG_LEVEL, message, "DownloadTF.cpp", __LINE__);
}

void CTfCard::Log(const std::string& message) const {
    if (m_log)
        m_log(message);
    else
        LogToLibrary(message);
}

bool CTfCard::ReadIndex(const std::string& indexPath, ProgressCallBack callback, void* user,
                        std::vector<TF_IdxInfo>& listing) {
    m_reporter.Set(callback, user);
    listing.clear();
    m_records.clear();
    m_base = Sd::BasePath(indexPath);
    std::error_code ec;
    const bool regular = !indexPath.empty() && fs::is_regular_file(indexPath, ec);
    // A path that is no regular file gives -1, and so does a failed file_size after the cast, so
    // the length check below turns both away.
    const std::int64_t length = regular ? static_cast<std::int64_t>(fs::file_size(indexPath, ec)) : -1;
    std::ifstream in(indexPath, std::ios::binary);
    std::vector<unsigned char> header(kHeaderSize);
    if (length < kMinIndexLength || !in || !in.read(reinterpret_cast<char*>(header.data()), kHeaderSize)) {
        Log("Cannot read the TF index " + indexPath);
        m_reporter.Error(kPluginCannotOpen);
        return false;
    }
    m_header = ParseTfHeader(header);
    if (!m_header.signatureOk) {
        Log("The file " + indexPath + " is no RQ-600 card index");
        m_reporter.Error(kPluginCannotOpen);
        return false;
    }
    Sd::CCardDataFiles files(m_base);
    const std::int64_t blocks = (length - kHeaderSize) / kRecordSize;
    // Records are read backwards from the file's end, which gives the newest first: three records
    // are read at the length minus one, two and three record sizes.
    std::int64_t pos = length - kRecordSize;
    std::array<unsigned char, kRecordSize> raw{};
    for (std::int64_t j = 0; j < blocks; ++j, pos -= kRecordSize) {
        in.seekg(pos);
        if (!in.read(reinterpret_cast<char*>(raw.data()), kRecordSize)) {
            m_reporter.Error(kPluginCannotOpen);
            return false;
        }
        const TfRecord r = ParseTfRecord(raw);
        if (!r.marker)
            continue;
        // A record with data is checked against the frame head at its start: if record 40 finds
        // number 41 there, the scan ends, while 40 or less keeps the record. The numbers compare
        // as signed 16-bit values.
        if (r.startPos != r.endPos) {
            const int file = static_cast<int>(r.startPos >> 24);
            const std::uint64_t offset = r.startPos & 0xFFFFFF;
            unsigned char head[4] = {};
            // Positions outside the files are missing data: no verdict.
            if (file < kFileCount && files.Read(file, offset, head, 4) == 4 && U16(head) == 0xAAAA &&
                static_cast<std::int16_t>(U16(head + 2)) > static_cast<std::int16_t>(r.number))
                break; // overwritten by a newer record: older ones are gone too
        }
        // The raw bytes are kept because Convert looks the record up by number and parses it
        // again.
        m_records.push_back(raw);
        QEL::Util::COleDate::Fields f;
        f.year = r.year;
        f.month = r.month;
        f.day = r.day;
        f.hour = r.hour;
        f.minute = r.minute;
        f.second = r.second;
        double date = 0.0;
        const bool valid = QEL::Util::COleDate::FromFields(f, date) == 1;
        // An invalid date does not drop the record: it is listed with date 0.0 and status 1.
        listing.push_back({r.number, valid ? date : 0.0, valid ? 0 : 1, static_cast<int>(r.seconds), 0});
        if (m_records.size() >= static_cast<std::size_t>(kMaxListed))
            break;
    }
    return true;
}

void CTfCard::Convert(const fs::path& destination, int number) {
    // The newest record comes first in m_records, so it wins if a number occurs twice.
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [number](const auto& raw) { return U16(raw.data() + 2) == number; });
    char line[128];
    if (found == m_records.end()) {
        std::snprintf(line, sizeof line, "Record %d is not on the card", number);
        Log(line);
        m_reporter.Error(kPluginCannotOpen);
        return;
    }
    const TfRecord r = ParseTfRecord(*found);
    const std::vector<TfChannel> table = ChannelTable(m_header.deviceCode);
    CChannelHeadBuilder builder(ImporterKind::TfCard, CChannelHeadBuilder::LocalNow());
    std::vector<FileDataHead> heads;
    for (const TfChannel& c : table) {
        ChannelHeadValues v;
        v.dataID = c.code;
        v.rate = c.rate;
        v.deviceType = m_header.deviceCode;
        v.deviceText = m_header.deviceText;
        v.deviceStart = {static_cast<std::uint16_t>(r.year),    static_cast<std::uint8_t>(r.month),
                         static_cast<std::uint8_t>(r.day),      static_cast<std::uint8_t>(r.hour),
                         static_cast<std::uint8_t>(r.minute),   static_cast<std::uint8_t>(r.second),
                         static_cast<std::uint8_t>(r.dayOfWeek)};
        heads.push_back(builder.Build(v));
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
    if (recording.Open(destination, CKXBuffer::kModeCreate, heads.data(),
                       static_cast<unsigned>(heads.size())) != 1) {
        Log("Cannot create the recording: " + recording.GetErrorText());
        recording.Close();
        output.RemoveWhatWasWritten();
        m_reporter.Error(kPluginCannotOpen);
        return;
    }
    Sd::CCardDataFiles files(m_base);
    // From here on this flag skips the reading but not the flush and Close, so the recording just
    // created is closed before its files are removed.
    bool missing = r.nothingToConvert;
    if (missing)
        Log("The record has nothing to convert");
    const std::uint64_t position = static_cast<std::uint64_t>(r.startPos) + kFramesBehindStart;
    const std::uint64_t startFile = position >> 24;
    // An end file below the start file means that the record runs over the wrap. An end in file 1
    // then becomes kFileCount + 1, and a record starting in the last file has that file, file 0
    // and file 1 checked below.
    std::uint64_t endFile = r.endPos >> 24;
    if (endFile < startFile)
        endFile += kFileCount;
    if (!missing && (startFile >= kFileCount || endFile >= 2 * kFileCount)) {
        Log("The record's positions lie outside the data files");
        missing = true;
    }
    for (std::uint64_t f = startFile; !missing && f <= endFile; ++f) {
        if (files.Length(static_cast<int>(f % kFileCount)) < 0) {
            std::snprintf(line, sizeof line, "The data file %s of the record is missing",
                          files.NameOf(static_cast<int>(f % kFileCount)).c_str());
            Log(line);
            missing = true;
        }
    }
    CTfFrameReader::Result result;
    if (!missing) {
        // 25 is the highest rate in the channel table. A faster channel needs a larger buffer
        // here, as DecodeChannel does not know the size.
        std::vector<std::uint16_t> samples(25);
        const double seconds = r.seconds;
        CTfFrameReader reader(files, [this](const std::string& m) { Log(m); });
        result = reader.Read(r, [&](const unsigned char* frame, int c) {
            // Progress goes out when c is a multiple of 10 and is capped at 99 percent: with 1001
            // seconds, c = 1000 is reported as 990. A false answer stops the reading before this
            // frame is written.
            if (c % 10 == 0 && !m_reporter.Progress(static_cast<int>(r.seconds),
                                                    static_cast<long>(std::min<double>(c, 0.99 * seconds))))
                return false;
            recording.WriteTime(static_cast<std::int64_t>(U16(frame + 4)));
            for (const TfChannel& ch : table) {
                DecodeChannel(frame, ch, samples.data());
                recording.WriteData(ch.code, samples.data(), ch.rate * 2);
            }
            return true;
        });
        // A shortfall is only logged; the frames already written stay, and the run can still end
        // as Finished.
        if (result.delivered < static_cast<int>(r.seconds) &&
            result.outcome != CTfFrameReader::Outcome::Stopped) {
            std::snprintf(line, sizeof line, "%d of %u seconds of record %d were read", result.delivered,
                          r.seconds, number);
            Log(line);
        }
    }
    const bool flushed = recording.Flush(1) == 1 && recording.FlushTime(1) == 1;
    recording.Close();
    // A stopped conversion keeps what it wrote. In the report a failed flush comes before missing
    // data.
    if (!flushed || missing)
        output.RemoveWhatWasWritten();
    if (!flushed)
        m_reporter.Error(kPluginCannotOpen);
    else if (missing)
        m_reporter.Error(kPluginNothingToConvert);
    else if (result.outcome == CTfFrameReader::Outcome::Stopped)
        m_reporter.Stopped();
    else
        m_reporter.Finished();
}

} // namespace QEL::VY7::Plugins::Tf
