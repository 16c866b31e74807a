#include "plugins/edf/core/CImportSession.h"

#include "buffer/CKXBuffer.h"
#include "foundation/uitoolkit/CEncoding.h"
#include "platform/log/CQelLog.h"
#include "plugins/common/CChannelHeadBuilder.h"
#include "plugins/common/CPluginText.h"
#include "plugins/edf/core/CEdfImportRules.h"
#include "plugins/edf/core/CEdfRecordingWriter.h"

#include <algorithm>

namespace QEL::VY7::EDF {

using QEL::Util::CEncoding;
using QEL::VY7::Buffer::CKXBuffer;
using QEL::VY7::Buffer::FileDataHead;
using QEL::VY7::Plugins::CChannelHeadBuilder;
using QEL::VY7::Plugins::CPluginText;
using QEL::VY7::Plugins::ImporterKind;
namespace fs = std::filesystem;

CImportSession::CImportSession(fs::path edfPath)
    : m_path(std::move(edfPath)), m_header(std::make_unique<edf_hdr_struct>()) {}

CImportSession::~CImportSession() = default;

const EDF_BasicInfo* CImportSession::GetEDFInfo(ProgressCallBack callback, void* user) {
    m_reporter.Set(callback, user);
    m_edf.Close();
    m_signalCount = 0;
    *m_header = {};
    std::string problem;
    m_hasLayout = !m_path.empty() && CEdfRecordReader::ReadLayout(m_path, m_layout, problem);
    // EDFlib refuses a cut file as a malformed header; say what is really wrong.
    if (m_hasLayout && !CEdfRecordReader::HoldsDeclaredRecords(m_layout, problem)) {
        QEL_LOG_ERROR("EDF import: %s cannot be imported: %s", m_path.c_str(), problem.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return nullptr;
    }
    bool annotationsRead = true;
    if (m_path.empty() ||
        edfopen_file_readonly(m_path.c_str(), m_header.get(), EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
        // Annotations EDFlib cannot parse do not keep the signals out.
        const int error = m_header->filetype;
        annotationsRead = false;
        *m_header = {};
        if (m_path.empty() ||
            edfopen_file_readonly(m_path.c_str(), m_header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
            QEL_LOG_ERROR("EDF import: EDFlib cannot read %s: %s", m_path.c_str(),
                          CEdfHandle::ReasonOf(m_header->filetype));
            m_reporter.Error(kPluginCannotOpen);
            return nullptr;
        }
        QEL_LOG_WARN("EDF import: the annotations of %s cannot be read (%s); no \"Data gap\" is taken from "
                     "them",
                     m_path.c_str(), CEdfHandle::ReasonOf(error));
    }
    m_edf = CEdfHandle(m_header->handle);
    m_signalCount = m_header->edfsignals;
    ConvertEdfInfo();
    m_gap.clear();
    if (annotationsRead)
        ReadGaps(m_header->file_duration / EDFLIB_TIME_DIMENSION);
    return &m_info;
}

void CImportSession::ReadGaps(long long seconds) {
    m_gap.assign(static_cast<std::size_t>(std::max(seconds, 0LL)), 0);
    for (long long n = 0; n < m_header->annotations_in_file; ++n) {
        edf_annotation_struct annotation{};
        if (edf_get_annotation(m_edf.Get(), static_cast<int>(n), &annotation) != 0 ||
            CPluginText::TrimRight(annotation.annotation) != CEdfRecordingWriter::kGapText ||
            annotation.duration_l <= 0)
            continue;
        // Only seconds wholly inside the annotation: a part of a second stays data.
        const long long first = (annotation.onset + EDFLIB_TIME_DIMENSION - 1) / EDFLIB_TIME_DIMENSION;
        const long long end =
            std::min((annotation.onset + annotation.duration_l) / EDFLIB_TIME_DIMENSION, seconds);
        for (long long second = std::max(first, 0LL); second < end; ++second)
            m_gap[static_cast<std::size_t>(second)] = 1;
    }
}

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
    m_patient = CEncoding::UTF8ToWide(CEdfImportRules::PatientName(h));
    m_info.fileType = h.filetype;
    m_info.start = CEdfImportRules::StartOf(h);
    m_info.duration = static_cast<int>(h.file_duration / EDFLIB_TIME_DIMENSION);
    m_info.signalCount = m_signalCount;
    m_info.signals = m_signals.empty() ? nullptr : m_signals.data();
    m_info.patientName = m_patient.c_str();
}

int CImportSession::ImportFile(const fs::path& folder, int selectByList, const unsigned long* indexes,
                               int count) {
    if (!m_edf.IsOpen()) {
        QEL_LOG_ERROR("EDF import: no EDF file is open");
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    const edf_hdr_struct& h = *m_header;
    if (h.filetype == EDFLIB_FILETYPE_BDF || h.filetype == EDFLIB_FILETYPE_BDFPLUS) {
        QEL_LOG_ERROR("EDF import: %s is a BDF file (24-bit samples), which is not imported", m_path.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    const std::vector<int> chosen =
        CEdfImportRules::ChooseSignals(selectByList, indexes, count, m_signalCount);
    const long long seconds = h.file_duration / EDFLIB_TIME_DIMENSION;
    if (chosen.empty() || seconds <= 0) {
        QEL_LOG_WARN("EDF import: nothing to import from %s", m_path.c_str());
        m_reporter.Error(kPluginNothingToConvert);
        return 0;
    }
    const std::vector<int> dataSignals = m_hasLayout ? m_layout.DataSignals() : std::vector<int>();
    if (static_cast<int>(dataSignals.size()) != m_signalCount) {
        QEL_LOG_ERROR("EDF import: the data records of %s cannot be laid out from its header",
                      m_path.c_str());
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    m_channels.clear();
    for (int index : chosen) {
        Channel channel;
        if (!CEdfImportRules::SamplesPerSecond(h.signalparam[index].smp_in_datarecord, h.datarecord_duration,
                                               channel.rate)) {
            QEL_LOG_ERROR("EDF import: signal %d of %s has %d samples per %.7g-s record, no whole number of "
                          "samples per second up to 65535",
                          index, m_path.c_str(), h.signalparam[index].smp_in_datarecord,
                          static_cast<double>(h.datarecord_duration) / EDFLIB_TIME_DIMENSION);
            m_reporter.Error(kPluginCannotOpen);
            return 0;
        }
        const auto raw = static_cast<std::size_t>(dataSignals[static_cast<std::size_t>(index)]);
        if (m_layout.samplesPerRecord[raw] != h.signalparam[index].smp_in_datarecord) {
            QEL_LOG_ERROR("EDF import: signal %d of %s: the header's fields disagree", index, m_path.c_str());
            m_reporter.Error(kPluginCannotOpen);
            return 0;
        }
        channel.code = CEdfImportRules::kFirstChannelCode + static_cast<std::uint32_t>(index);
        channel.recordOffset = m_layout.offsets[raw];
        channel.bytesPerRecord = m_layout.samplesPerRecord[raw] * 2;
        m_channels.push_back(std::move(channel));
    }

    m_params.clear();
    std::vector<FileDataHead> heads;
    const CChannelHeadBuilder builder(ImporterKind::EdfImport, CChannelHeadBuilder::LocalNow());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const int index = chosen[k];
        m_params.push_back(
            {index, static_cast<int>(CEdfImportRules::kFirstChannelCode) + index, h.signalparam[index]});
        heads.push_back(builder.Build(
            CEdfImportRules::HeadValues(h.signalparam[index], index, m_channels[k].rate, m_info.start)));
    }
    m_recording = std::make_unique<CKXBuffer>(0, 3600, 0);
    if (!m_recording->Open(folder, CKXBuffer::kModeCreate, heads.data(),
                           static_cast<unsigned>(heads.size()))) {
        QEL_LOG_ERROR("EDF import: cannot create a recording in %s (the folder must not hold one)",
                      folder.c_str());
        m_recording->Close();
        m_reporter.Error(kPluginCannotOpen);
        return 0;
    }
    m_gap.resize(static_cast<std::size_t>(seconds), 0);
    const long long gapSeconds = std::count(m_gap.begin(), m_gap.end(), 1);
    if (gapSeconds > 0)
        QEL_LOG_WARN("EDF import: %lld s of %s lie under \"Data gap\" annotations: indexed as gaps",
                     gapSeconds, m_path.c_str());
    m_recordDuration = h.datarecord_duration;
    m_firstPending = 0;
    if (!m_reader.Open(m_path, m_layout)) {
        QEL_LOG_ERROR("EDF import: %s cannot be opened for reading", m_path.c_str());
        m_recording->Close();
        m_reporter.Error(kPluginFileError);
        return 0;
    }
    const long long blocks = (seconds + kBlockSeconds - 1) / kBlockSeconds;
    for (long long b = 0; b < blocks; ++b) {
        const long long end = std::min(seconds, (b + 1) * kBlockSeconds);
        if (!ReadUpTo(end) || !WriteSeconds(end)) {
            m_reader.Close();
            m_recording->Close();
            m_edf.Close();
            m_reporter.Error(kPluginFileError);
            return 0;
        }
        if (!m_reporter.Progress(kPluginPercent, static_cast<long>(100 * b / (blocks + 1)))) {
            QEL_LOG_WARN("EDF import: stopped on request after %lld of %lld s", end, seconds);
            m_reader.Close();
            m_recording->Close();
            m_edf.Close();
            m_reporter.Stopped();
            return 0;
        }
    }
    m_reader.Close();
    m_recording->Close();
    m_edf.Close();
    // The store reports a failed final flush only to its error hook: read back what reached the disk.
    if (!IsComplete(folder, seconds - gapSeconds)) {
        QEL_LOG_ERROR("EDF import: the recording in %s is incomplete on disk", folder.c_str());
        m_reporter.Error(kPluginFileError);
        return 0;
    }
    m_reporter.Finished();
    return 1;
}

bool CImportSession::ReadUpTo(long long end) {
    // Records holding every sample of the seconds before `end`.
    const long long needed = (end * EDFLIB_TIME_DIMENSION + m_recordDuration - 1) / m_recordDuration;
    while (m_reader.RecordsRead() < needed) {
        std::int64_t got = 0;
        const unsigned char* records = m_reader.Next(needed - m_reader.RecordsRead(), got);
        if (records == nullptr) {
            QEL_LOG_ERROR("EDF import: reading data record %lld of %s failed",
                          static_cast<long long>(m_reader.RecordsRead()), m_path.c_str());
            return false;
        }
        for (Channel& channel : m_channels) {
            const std::size_t at = channel.pending.size();
            channel.pending.resize(at + static_cast<std::size_t>(got) * channel.bytesPerRecord);
            unsigned char* out = channel.pending.data() + at;
            for (std::int64_t r = 0; r < got; ++r) {
                const unsigned char* in = records + r * m_layout.recordBytes + channel.recordOffset;
                // A little-endian digital value v stored as v + 32768: the sign bit flipped.
                for (int i = 0; i < channel.bytesPerRecord; i += 2) {
                    out[i] = in[i];
                    out[i + 1] = static_cast<unsigned char>(in[i + 1] ^ 0x80);
                }
                out += channel.bytesPerRecord;
            }
        }
    }
    return true;
}

int CImportSession::WriteSeconds(long long end) {
    long long second = m_firstPending;
    while (second < end) {
        // A run of seconds that are all data, or all gap.
        const bool gap = m_gap[static_cast<std::size_t>(second)] != 0;
        long long runEnd = second + 1;
        while (runEnd < end && (m_gap[static_cast<std::size_t>(runEnd)] != 0) == gap)
            ++runEnd;
        if (!gap) {
            for (const Channel& channel : m_channels) {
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
    for (Channel& channel : m_channels) {
        const auto used = static_cast<std::ptrdiff_t>((end - m_firstPending) * channel.rate * 2);
        channel.pending.erase(channel.pending.begin(), channel.pending.begin() + used);
    }
    m_firstPending = end;
    return 1;
}

bool CImportSession::IsComplete(const fs::path& folder, long long indexedSeconds) const {
    CKXBuffer written(0, 0, 0);
    if (!written.Open(folder, CKXBuffer::kModeRead, nullptr, 0))
        return false;
    int indexed = 0;
    written.GetDeviceTime(indexed);
    if (indexed != indexedSeconds)
        return false;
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
