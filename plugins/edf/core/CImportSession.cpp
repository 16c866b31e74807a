/*
 * Turns the signals of an EDF file into a recording. GetEDFInfo reads the header with
 * CEdfRecordReader and with EDFlib, compares the two, and leaves the layout, header and open
 * handle that ImportFile depends on. ImportFile picks storable signals, marks gap seconds and
 * checks the disk. It then alternates ReadUpTo, which appends samples to each channel's pending
 * buffer, with WriteSeconds, which drains them into the store. Once blocks are being copied, the
 * handle is closed whatever the outcome, so another import needs a new GetEDFInfo call.
 */
#include "plugins/edf/core/CImportSession.h"

#include "buffer/CKXBuffer.h"
#include "foundation/uitoolkit/CEncoding.h"
#include "platform/log/CQelLog.h"
#include "platform/win32/CNoFollowFolder.h"
#include "plugins/common/CChannelHeadBuilder.h"
#include "plugins/common/CConversionFolder.h"
#include "plugins/common/CPluginText.h"
#include "plugins/edf/core/CEdfImportRules.h"
#include "plugins/edf/core/CEdfRecordingWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace QEL::VY7::EDF {

using QEL::Util::CEncoding;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;
using QEL::VY7::Plugins::CChannelHeadBuilder;
using QEL::VY7::Plugins::CPluginText;
using QEL::VY7::Plugins::ImporterKind;
namespace fs = std::filesystem;

namespace {

// Bytes a recording of `heads` takes on disk with `dataSeconds` indexed seconds.
std::int64_t RecordingBytes(const std::vector<FileDataHead>& heads, long long dataSeconds) {
    // A block per file for its last part, and the channel list and settings files.
    constexpr std::int64_t kFileSlack = 4096;
    constexpr std::int64_t kFolderSlack = 64 * 1024;
    // The fixed part counts one file more than there are channels, each with a head and a block of
    // slack.
    std::int64_t bytes =
        kFolderSlack + static_cast<std::int64_t>(heads.size() + 1) * (FileDataHead::kSize + kFileSlack);
    // Eight bytes per indexed second: a night of 8 hours, 28800 s, adds 230400 bytes. The caller
    // has already taken gap seconds out of dataSeconds.
    bytes += dataSeconds * 8; // the time index
    for (const FileDataHead& head : heads)
        bytes += dataSeconds * head.GetBytesPerSecond();
    return bytes;
}

} // namespace

CImportSession::CImportSession(fs::path edfPath)
    : m_path(std::move(edfPath)), m_header(std::make_unique<edf_hdr_struct>()) {}

CImportSession::~CImportSession() = default;

// The result points to m_info inside this object, and the next successful call refills it along
// with the texts and signals it refers to. If ReadLayout fails, the file still goes to EDFlib,
// whose reason is then logged; if EDFlib accepts it, the information is returned without the
// comparison.
const EDF_BasicInfo* CImportSession::GetEDFInfo(ProgressCallBack callback, void* user) {
    m_reporter.Set(callback, user);
    m_edf.Close();
    // Cleared together with the header so that a refused file does not keep the signal count of
    // the one before.
    m_signalCount = 0;
    *m_header = {};
    // Usable at each stage below: once EDFlib has opened the file, closing m_edf here also gives
    // its handle back.
    auto refuse = [this](const std::string& problem) -> const EDF_BasicInfo* {
        QEL_LOG_ERROR("EDF import: %s cannot be imported: %s", m_path.c_str(), problem.c_str());
        m_edf.Close();
        m_reporter.Error(kPluginCannotOpen);
        return nullptr;
    };
    std::string problem;
    m_hasLayout = !m_path.empty() && CEdfRecordReader::ReadLayout(m_path, m_layout, problem);
    // EDFlib refuses a cut file as a malformed header; say what is really wrong.
    if (m_hasLayout && !CEdfRecordReader::HoldsDeclaredRecords(m_layout, problem))
        return refuse(problem);
    if (m_hasLayout) {
        // What EDFlib would refuse with a reason that misleads, or read wrongly, is refused here by name.
        if (m_layout.labels.size() > EDFLIB_MAXSIGNALS)
            return refuse("its header declares " + std::to_string(m_layout.labels.size()) +
                          " signals (annotation signals included); at most " +
                          std::to_string(EDFLIB_MAXSIGNALS) + " are read");
        if (problem = CEdfRecordReader::FieldFault(m_layout); !problem.empty())
            return refuse(problem);
    }
    if (m_path.empty() ||
        edfopen_file_readonly(m_path.c_str(), m_header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
        // On a failed open EDFlib leaves its error code in filetype. For an empty path EDFlib is
        // not called and the field is still the zero set above.
        QEL_LOG_ERROR("EDF import: EDFlib cannot read %s: %s", m_path.c_str(),
                      CEdfHandle::ReasonOf(m_header->filetype));
        m_reporter.Error(kPluginCannotOpen);
        return nullptr;
    }
    // Taken over before the comparison, so that a refusal from here on closes the file.
    m_edf = CEdfHandle(m_header->handle);
    // The comparison reads m_layout and therefore runs only when the layout was read.
    if (problem = m_hasLayout ? Disagreement() : std::string(); !problem.empty())
        return refuse(problem);
    m_signalCount = m_header->edfsignals;
    ConvertEdfInfo();
    return &m_info;
}

// Fills m_gap with one flag per second of the file. False means the annotations could not be read;
// malformed lists and gaps without a usable time are logged and passed over.
bool CImportSession::ReadGaps(long long seconds) {
    // The lower bound keeps a negative count from becoming a huge size.
    m_gap.assign(static_cast<std::size_t>(std::max(seconds, 0LL)), 0);
    std::vector<CEdfRecordReader::Annotation> annotations;
    if (!m_reader.ReadAnnotations(annotations))
        return false;
    if (m_reader.MalformedLists() > 0)
        QEL_LOG_WARN("EDF import: %d annotation list(s) of %s are not EDF+ annotations and were passed over",
                     m_reader.MalformedLists(), m_path.c_str());
    int unplaced = 0;
    for (const CEdfRecordReader::Annotation& a : annotations) {
        if (CPluginText::TrimRight(a.text) != CEdfRecordingWriter::kGapText)
            continue;
        // A gap the file cannot place (a time that is no finite number) marks nothing.
        if (!std::isfinite(a.onset) || !std::isfinite(a.duration) || !std::isfinite(a.onset + a.duration)) {
            ++unplaced;
            continue;
        }
        if (a.duration <= 0.0)
            continue;
        // Only seconds wholly inside the annotation: a part of a second stays data. The
        // bounds are kept within the file before they become whole seconds.
        const auto within = [seconds](double s) { return std::clamp(s, 0.0, static_cast<double>(seconds)); };
        // A gap from 10.5 s lasting 3 s gives first = 11 and end = 13, so seconds 11 and 12 are
        // marked. The 1e-7 absorbs rounding: without it an onset of 10.00000001 would lose second
        // 10.
        const auto first = static_cast<long long>(within(std::ceil(a.onset - 1e-7)));
        const auto end = static_cast<long long>(within(std::floor(a.onset + a.duration + 1e-7)));
        // Overlapping gaps set the same flags again, so counting the flags later does not count a
        // second twice.
        for (long long second = first; second < end; ++second)
            m_gap[static_cast<std::size_t>(second)] = 1;
    }
    if (unplaced > 0)
        QEL_LOG_WARN("EDF import: %d \"Data gap\" annotation(s) of %s with a time that is no finite number "
                     "were passed over: their seconds are imported as data",
                     unplaced, m_path.c_str());
    return true;
}

// Returns the first difference found as text for the log, or an empty string when both readings
// agree. The import relies on this agreement, because it takes offsets from the layout but rates
// from EDFlib's header.
std::string CImportSession::Disagreement() const {
    const edf_hdr_struct& h = *m_header;
    // EDFlib keeps durations as whole units of 1 / EDFLIB_TIME_DIMENSION s, so they can be
    // compared exactly; the division below is for the message.
    if (CEdfRecordReader::DurationOf(m_layout) != h.datarecord_duration)
        return "the data record duration \"" + m_layout.durationField + "\" is read by EDFlib as " +
               std::to_string(static_cast<double>(h.datarecord_duration) / EDFLIB_TIME_DIMENSION) + " s";
    const std::vector<int> data = m_layout.DataSignals();
    // Must come before the loop, which indexes data with EDFlib's signal numbers.
    if (static_cast<int>(data.size()) != h.edfsignals)
        return "the header's signals and EDFlib's disagree";
    for (int i = 0; i < h.edfsignals; ++i) {
        // EDFlib numbers the data signals alone, while the layout also counts annotation signals.
        // If the second of three header signals holds annotations, EDFlib's signal 1 is the
        // layout's signal 2.
        const auto raw = static_cast<std::size_t>(data[static_cast<std::size_t>(i)]);
        const edf_param_struct& p = h.signalparam[i];
        const std::string signal =
            "signal " + std::to_string(i) + " (\"" + m_layout.labels[raw] + "\"): its ";
        // A field that cannot be read as a number counts as a difference. The tolerance is 1e-9
        // for values up to 1 and grows with larger ones, so 32767 may differ by about 0.00003.
        auto same = [](const std::string& text, double read) {
            double value = 0.0;
            return CEdfRecordReader::ReadNumber(text, value, true) &&
                   std::abs(value - read) <= 1e-9 * std::max(1.0, std::abs(value));
        };
        const std::tuple<const char*, const std::string*, double> fields[] = {
            {"physical minimum", &m_layout.physicalMin[raw], p.phys_min},
            {"physical maximum", &m_layout.physicalMax[raw], p.phys_max},
            {"digital minimum", &m_layout.digitalMin[raw], p.dig_min},
            {"digital maximum", &m_layout.digitalMax[raw], p.dig_max}};
        for (const auto& [name, text, read] : fields) {
            if (!same(*text, read)) {
                char value[64];
                std::snprintf(value, sizeof value, "%.10g", read);
                return signal + name + " \"" + *text + "\" is read by EDFlib as " + value;
            }
        }
        // These have to match exactly: the layout's count sets how many bytes a record adds to a
        // channel, EDFlib's count leads to the rate by which WriteSeconds cuts those bytes into
        // seconds.
        if (m_layout.samplesPerRecord[raw] != p.smp_in_datarecord)
            return signal + "samples per data record are read by EDFlib as " +
                   std::to_string(p.smp_in_datarecord);
    }
    return {};
}

// The texts are all stored before the second loop takes pointers to them; a pointer taken while
// m_texts could still grow might dangle.
void CImportSession::ConvertEdfInfo() {
    const edf_hdr_struct& h = *m_header;
    m_texts.clear();
    m_signals.clear();
    m_texts.reserve(static_cast<std::size_t>(m_signalCount) * 2);
    for (int i = 0; i < m_signalCount; ++i) {
        m_texts.push_back(CEncoding::UTF8ToWide(CPluginText::TrimRight(h.signalparam[i].label)));
        m_texts.push_back(CEncoding::UTF8ToWide(CPluginText::TrimRight(h.signalparam[i].physdimension)));
    }
    for (int i = 0; i < m_signalCount; ++i)
        m_signals.push_back({i, m_texts[2 * static_cast<std::size_t>(i)].c_str(),
                             h.signalparam[i].smp_in_datarecord,
                             m_texts[2 * static_cast<std::size_t>(i) + 1].c_str()});
    // Kept in a member because m_info holds just a pointer to its characters.
    m_patient = CEncoding::UTF8ToWide(CEdfImportRules::PatientName(h));
    m_info.fileType = h.filetype;
    m_info.start = CEdfImportRules::StartOf(h);
    // A last part of a second is dropped: 90.5 s become 90.
    m_info.duration = static_cast<int>(h.file_duration / EDFLIB_TIME_DIMENSION);
    m_info.signalCount = m_signalCount;
    m_info.signals = m_signals.empty() ? nullptr : m_signals.data();
    m_info.patientName = m_patient.c_str();
}

// The checks that need nothing but the EDF file come first. Once the target folder may have been
// touched, each failure removes what was written before it reports.
int CImportSession::ImportFile(const fs::path& folder, int selectByList, const unsigned long* indexes,
                               int count) {
    if (!m_edf.IsOpen()) {
        QEL_LOG_ERROR("EDF import: no EDF file is open");
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    const edf_hdr_struct& h = *m_header;
    // The copy below takes two bytes per sample, so three-byte samples cannot pass through it.
    if (h.filetype == EDFLIB_FILETYPE_BDF || h.filetype == EDFLIB_FILETYPE_BDFPLUS) {
        QEL_LOG_ERROR("EDF import: %s is a BDF file (24-bit samples), which is not imported", m_path.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    // The returned numbers are used below as indexes into dataSignals without another check, which
    // is why the signal count is passed in.
    const std::vector<int> chosen =
        CEdfImportRules::ChooseSignals(selectByList, indexes, count, m_signalCount);
    const long long seconds = h.file_duration / EDFLIB_TIME_DIMENSION;
    if (chosen.empty() || seconds <= 0) {
        QEL_LOG_WARN("EDF import: nothing to import from %s", m_path.c_str());
        m_reporter.Error(kPluginNothingToConvert);
        return 0;
    }
    // Every second of the file gets its place in the time index, gap or not.
    if (seconds > CKXBuffer::kMaxSeconds) {
        constexpr long long most = CKXBuffer::kMaxSeconds;
        // The length is split into days and a clock time for the log: 100000 s would read as 1 day
        // 03:46:40.
        QEL_LOG_ERROR(
            "EDF import: %s cannot be imported: it lasts %lld s, more than the %lld s (%lld days "
            "%02lld:%02lld:%02lld) a recording holds (its time index keeps milliseconds in 32 bits)",
            m_path.c_str(), seconds, most, most / 86400, most / 3600 % 24, most / 60 % 60, most % 60);
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    const std::vector<int> dataSignals = m_hasLayout ? m_layout.DataSignals() : std::vector<int>();
    // Also catches a file whose layout was not read, because its list is empty here.
    if (static_cast<int>(dataSignals.size()) != m_signalCount) {
        QEL_LOG_ERROR("EDF import: the data records of %s cannot be laid out from its header",
                      m_path.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    // Drops the pending samples of an earlier import along with its channels.
    m_channels.clear();
    for (int index : chosen) {
        const auto raw = static_cast<std::size_t>(dataSignals[static_cast<std::size_t>(index)]);
        // A signal the store cannot keep is left out by name; the others are imported.
        Channel channel;
        // This call also delivers channel.rate, which is needed for the head and for cutting the
        // samples into seconds.
        const std::string fault = SignalFault(index, seconds, channel.rate);
        if (!fault.empty()) {
            QEL_LOG_ERROR(
                "EDF import: signal %d (\"%s\") of %s is not imported: %s", index,
                CPluginText::ToPrintableAscii(CPluginText::TrimRight(h.signalparam[index].label), 16).c_str(),
                m_path.c_str(), fault.c_str());
            continue;
        }
        channel.index = index;
        // The code follows the signal's number in the file, not its place among the chosen ones,
        // so leaving out a signal does not shift the codes of the others.
        channel.code = CEdfImportRules::kFirstChannelCode + static_cast<std::uint32_t>(index);
        // The offset counts from the start of a data record and holds for each record alike, since
        // they share one layout.
        channel.recordOffset = m_layout.offsets[raw];
        channel.bytesPerRecord = m_layout.samplesPerRecord[raw] * 2;
        m_channels.push_back(std::move(channel));
    }
    if (m_channels.empty()) {
        QEL_LOG_ERROR("EDF import: none of the chosen signals of %s can be stored", m_path.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }

    m_recordDuration = h.datarecord_duration;
    // No second is written yet, so the pending buffers start at second 0 of the file.
    m_firstPending = 0;
    if (!m_reader.Open(m_path, m_layout) || !ReadGaps(seconds)) {
        QEL_LOG_ERROR("EDF import: the records or annotations of %s cannot be read", m_path.c_str());
        m_reader.Close();
        m_reporter.Error(kPluginFileError);
        return 0;
    }
    const long long gapSeconds = std::count(m_gap.begin(), m_gap.end(), 1);
    // Without this check the result would be a recording with no indexed second.
    if (gapSeconds == seconds) {
        QEL_LOG_WARN("EDF import: nothing to import from %s: all of its %lld s lie under \"Data gap\" "
                     "annotations",
                     m_path.c_str(), seconds);
        m_reader.Close();
        m_reporter.Error(kPluginNothingToConvert);
        return 0;
    }

    m_params.clear();
    std::vector<FileDataHead> heads;
    // One builder with one clock reading serves all heads of the recording.
    const CChannelHeadBuilder builder(ImporterKind::EdfImport, CChannelHeadBuilder::LocalNow());
    for (const Channel& channel : m_channels) {
        const edf_param_struct& signal = h.signalparam[channel.index];
        m_params.push_back({channel.index, static_cast<int>(channel.code), signal});
        heads.push_back(
            builder.Build(CEdfImportRules::HeadValues(signal, channel.index, channel.rate, m_info.start)));
    }
    // A disk that cannot take the recording refuses the file before anything is written.
    const QEL::VY7::Plugins::CConversionFolder made(folder);
    // The folder is made and reached without following a link another user of
    // a shared data root may have put on the way: what such a link leads to is
    // never written.
    if (std::string why;
        !QEL::Win32::CNoFollowFolder().Open(folder, QEL::Win32::CNoFollowFolder::Missing::Create, why)) {
        QEL_LOG_ERROR("EDF import: %s cannot be imported into %s: %s", m_path.c_str(), folder.c_str(),
                      why.c_str());
        m_reader.Close();
        // The object was built before the folder was opened, so folders made before the open
        // failed can be taken away too.
        made.RemoveWhatWasWritten();
        m_reporter.Error(kPluginFileError);
        return 0;
    }
    // Gap seconds are left out because WriteSeconds stores neither samples nor an index entry for
    // them.
    const std::int64_t need = RecordingBytes(heads, seconds - gapSeconds);
    // A negative value means the free space is unknown; the import then goes ahead.
    if (const std::int64_t free = made.FreeBytes(); free >= 0 && need > free) {
        QEL_LOG_ERROR("EDF import: %s cannot be imported into %s: its recording takes %lld bytes (%.1f MB), "
                      "the disk has %lld bytes (%.1f MB) free",
                      m_path.c_str(), folder.c_str(), static_cast<long long>(need),
                      static_cast<double>(need) / 1e6, static_cast<long long>(free),
                      static_cast<double>(free) / 1e6);
        m_reader.Close();
        // The folder made above goes again: a refused import leaves nothing.
        made.RemoveWhatWasWritten();
        m_reporter.Error(kPluginFileError);
        return 0;
    }
    // A failed import leaves nothing: a part of a recording would read as a shorter night.
    const auto fail = [&](int code) {
        // Both files are closed before the removal, so that no late flush writes into the cleaned
        // folder. The lambda dereferences m_recording and may therefore be called only after the
        // buffer below has been made.
        m_reader.Close();
        m_recording->Close();
        if (made.RemoveWhatWasWritten())
            QEL_LOG_WARN("EDF import: what the failed import of %s wrote in %s is removed", m_path.c_str(),
                         folder.c_str());
        else
            QEL_LOG_ERROR("EDF import: what the failed import of %s wrote in %s cannot be removed completely",
                          m_path.c_str(), folder.c_str());
        m_reporter.Error(code);
        return 0;
    };
    // A minute of write buffer per channel: the bytes reach the file while they are still in the
    // processor's cache, where an hour's buffer per channel made the copy several times slower.
    m_recording = std::make_unique<CKXBuffer>(0, kBlockSeconds, 0);
    if (!m_recording->Open(folder, CKXBuffer::kModeCreate, heads.data(),
                           static_cast<unsigned>(heads.size()))) {
        QEL_LOG_ERROR("EDF import: cannot create a recording in %s (the folder must not hold one): %s",
                      folder.c_str(), m_recording->GetErrorText().c_str());
        return fail(kPluginCannotOpen);
    }
    if (gapSeconds > 0)
        QEL_LOG_WARN("EDF import: %lld s of %s lie under \"Data gap\" annotations: indexed as gaps",
                     gapSeconds, m_path.c_str());
    // Rounded up so that a short last block is copied too: with blocks of 60 s, 125 s give 3
    // blocks ending at 60, 120 and 125.
    const long long blocks = (seconds + kBlockSeconds - 1) / kBlockSeconds;
    for (long long b = 0; b < blocks; ++b) {
        const long long end = std::min(seconds, (b + 1) * kBlockSeconds);
        // Reading comes first, because WriteSeconds expects the pending buffers to hold every
        // sample before end.
        if (!ReadUpTo(end) || !WriteSeconds(end)) {
            m_edf.Close();
            return fail(kPluginFileError);
        }
        // Dividing by blocks + 1 keeps the percentage below 100 until Finished: 9 blocks report 0,
        // 10 and so on up to 80.
        if (!m_reporter.Progress(kPluginPercent, static_cast<long>(100 * b / (blocks + 1)))) {
            QEL_LOG_WARN("EDF import: stopped on request after %lld of %lld s", end, seconds);
            m_reader.Close();
            m_recording->Close();
            m_edf.Close();
            m_reporter.Stopped();
            return 0;
        }
    }
    // Everything is closed before the check below, which opens the folder anew and has to find the
    // flushed bytes.
    m_reader.Close();
    m_recording->Close();
    m_edf.Close();
    // The store reports a failed final flush only to its error hook: read back what reached the disk.
    if (!IsComplete(folder, seconds - gapSeconds)) {
        QEL_LOG_ERROR("EDF import: the recording in %s is incomplete on disk", folder.c_str());
        return fail(kPluginFileError);
    }
    m_reporter.Finished();
    return 1;
}

// Gives the reason why a signal cannot be stored, or an empty string, and sets rate through
// StorageFault on the way. The storage rule is asked first, so a signal with both faults is
// reported with that one.
std::string CImportSession::SignalFault(int index, long long seconds, int& rate) const {
    const edf_hdr_struct& h = *m_header;
    const edf_param_struct& signal = h.signalparam[index];
    std::string fault =
        CEdfImportRules::StorageFault(signal.smp_in_datarecord, h.datarecord_duration, seconds, rate);
    if (!fault.empty())
        return fault;
    fault = CEdfSignalRules::PhysicalRangeFault(signal.phys_min, signal.phys_max);
    if (!fault.empty()) {
        char limits[96];
        std::snprintf(limits, sizeof limits, " (physical minimum %g, maximum %g)", signal.phys_min,
                      signal.phys_max);
        fault += limits;
    }
    return fault;
}

namespace {

// Little-endian digital values v made the stored v + 32768 in place: the sign bit of each flipped.
void ToStored(unsigned char* bytes, std::size_t count) {
    // Flipping the top bit adds 32768 modulo 65536: -32768 (0x8000) becomes 0, -1 (0xFFFF) becomes
    // 32767 and 0 becomes 32768. memcpy is used because the bytes need not be aligned for 16-bit
    // access.
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t i = 0; i + 1 < count; i += 2) {
            std::uint16_t value = 0;
            std::memcpy(&value, bytes + i, 2);
            value ^= 0x8000;
            std::memcpy(bytes + i, &value, 2);
        }
    } else {
        // The bytes are little-endian whatever the processor, so the sign bit lies in the second
        // byte of each pair.
        for (std::size_t i = 1; i < count; i += 2)
            bytes[i] ^= 0x80;
    }
}

} // namespace

// Appends whole data records to the pending buffers until they cover the seconds before end.
// Records need not match block borders, so samples beyond end may arrive early and wait for the
// next block.
bool CImportSession::ReadUpTo(long long end) {
    // Records holding every sample of the seconds before `end`.
    const long long needed = (end * EDFLIB_TIME_DIMENSION + m_recordDuration - 1) / m_recordDuration;
    // The needed count runs from the start of the file and is rounded up: 60 s of 7 s records need
    // 9 records, which reach to 63 s. The loop repeats because one call may deliver fewer records
    // than were asked for.
    while (m_reader.RecordsRead() < needed) {
        std::int64_t got = 0;
        const unsigned char* records = m_reader.Next(needed - m_reader.RecordsRead(), got);
        if (records == nullptr) {
            QEL_LOG_ERROR("EDF import: reading data record %lld of %s failed",
                          static_cast<long long>(m_reader.RecordsRead()), m_path.c_str());
            return false;
        }
        for (Channel& channel : m_channels) {
            // pendingBytes is the filled part; pending.size() is the room reached so far and may
            // be larger, so new samples go at the former.
            const std::size_t at = channel.pendingBytes;
            channel.pendingBytes += static_cast<std::size_t>(got) * channel.bytesPerRecord;
            // Grown (and zeroed) only when a block needs more than any before it.
            if (channel.pending.size() < channel.pendingBytes)
                channel.pending.resize(channel.pendingBytes);
            unsigned char* out = channel.pending.data() + at;
            // A record holds the signals one after another, so each channel's part is picked out
            // at a fixed stride. With records of 500 bytes, offset 200 and 100 bytes per record,
            // bytes 200 to 299, then 700 to 799 are copied.
            for (std::int64_t r = 0; r < got; ++r) {
                std::memcpy(out, records + r * m_layout.recordBytes + channel.recordOffset,
                            static_cast<std::size_t>(channel.bytesPerRecord));
                out += channel.bytesPerRecord;
            }
            // Converts just the bytes added in this round; flipping the older ones a second time
            // would undo their conversion.
            ToStored(channel.pending.data() + at, channel.pendingBytes - at);
        }
    }
    return true;
}

// Stores the seconds from m_firstPending up to end and drops them from the pending buffers.
// ReadUpTo must have succeeded for the same end, because the offsets below are not checked against
// what is pending.
int CImportSession::WriteSeconds(long long end) {
    long long second = m_firstPending;
    while (second < end) {
        // A run of seconds that are all data, or all gap.
        const bool gap = m_gap[static_cast<std::size_t>(second)] != 0;
        // Grouping equal flags allows one write per channel and run. Flags 0 0 1 1 0 give the runs
        // 0 to 1, 2 to 3 and 4.
        long long runEnd = second + 1;
        while (runEnd < end && (m_gap[static_cast<std::size_t>(runEnd)] != 0) == gap)
            ++runEnd;
        if (!gap) {
            for (const Channel& channel : m_channels) {
                // Offsets count from the first pending second, not from the start of the file: at
                // rate 200, second 65 with 60 as first pending lies at 5 * 200 * 2 = 2000 bytes.
                const std::size_t from = static_cast<std::size_t>(second - m_firstPending) * channel.rate * 2;
                const auto bytes = static_cast<int>((runEnd - second) * channel.rate * 2);
                if (!m_recording->WriteData(channel.code, channel.pending.data() + from, bytes)) {
                    QEL_LOG_ERROR("EDF import: writing channel %u in %s failed", channel.code,
                                  m_recording->GetFolder().c_str());
                    return 0;
                }
            }
            // Indexed once every channel holds the second.
            for (long long s = second; s < runEnd; ++s)
                m_recording->WriteTime(static_cast<std::int64_t>(s));
        }
        second = runEnd;
    }
    // Gap seconds are dropped here with the stored ones, although their samples were not written.
    for (Channel& channel : m_channels) {
        const auto used = static_cast<std::size_t>((end - m_firstPending) * channel.rate * 2);
        // Samples past end, such as the 3 s left over from 7 s records after a 60 s block, move to
        // the front. memmove is needed because the two ranges may overlap.
        std::memmove(channel.pending.data(), channel.pending.data() + used, channel.pendingBytes - used);
        channel.pendingBytes -= used;
    }
    // Changed last, since the offsets above are measured from the old value.
    m_firstPending = end;
    return 1;
}

// Opens the finished recording afresh and compares it with what the import meant to store, first
// the number of indexed seconds, then each channel's length.
bool CImportSession::IsComplete(const fs::path& folder, long long indexedSeconds) const {
    CKXBuffer written(0, 0, 0);
    if (!written.Open(folder, CKXBuffer::kModeRead, nullptr, 0))
        return false;
    int indexed = 0;
    written.GetDeviceTime(indexed);
    if (indexed != indexedSeconds)
        return false;
    // The length must match exactly, so surplus bytes fail as well. A channel at rate 200 with 100
    // indexed seconds must hold its head plus 40000 bytes.
    for (const Channel& channel : m_channels) {
        const auto* stored = written.GetChannelByID(channel.code);
        if (stored == nullptr ||
            stored->GetLength() !=
                FileDataHead::kSize + indexedSeconds * 2 * static_cast<long long>(channel.rate))
            return false;
    }
    return true;
}

} // namespace QEL::VY7::EDF
