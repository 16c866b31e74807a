#include "plugins/edf/core/CImportSession.h"

#include "buffer/CKXBuffer.h"
#include "foundation/uitoolkit/CEncoding.h"
#include "platform/log/CQelLog.h"
#include "plugins/common/CChannelHeadBuilder.h"
#include "plugins/common/CPluginText.h"
#include "plugins/edf/core/CEdfImportRules.h"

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
    if (m_path.empty() ||
        edfopen_file_readonly(m_path.c_str(), m_header.get(), EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
        QEL_LOG_ERROR("EDF import: EDFlib cannot read %s: %s", m_path.c_str(),
                      CEdfHandle::ReasonOf(m_header->filetype));
        m_reporter.Error(kPluginCannotOpen);
        return nullptr;
    }
    m_edf = CEdfHandle(m_header->handle);
    m_signalCount = m_header->edfsignals;
    ConvertEdfInfo();
    return &m_info;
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
    std::vector<int> rates;
    for (int index : chosen) {
        int rate = 0;
        if (!CEdfImportRules::SamplesPerSecond(h.signalparam[index].smp_in_datarecord, h.datarecord_duration,
                                               rate)) {
            QEL_LOG_ERROR("EDF import: signal %d of %s has %d samples per %.7g-s record, no whole number of "
                          "samples per second up to 65535",
                          index, m_path.c_str(), h.signalparam[index].smp_in_datarecord,
                          static_cast<double>(h.datarecord_duration) / EDFLIB_TIME_DIMENSION);
            m_reporter.Error(kPluginCannotOpen);
            return 0;
        }
        rates.push_back(rate);
    }

    m_params.clear();
    std::vector<FileDataHead> heads;
    const CChannelHeadBuilder builder(ImporterKind::EdfImport, CChannelHeadBuilder::LocalNow());
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const int index = chosen[k];
        m_params.push_back(
            {index, static_cast<int>(CEdfImportRules::kFirstChannelCode) + index, h.signalparam[index]});
        heads.push_back(
            builder.Build(CEdfImportRules::HeadValues(h.signalparam[index], index, rates[k], m_info.start)));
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
    for (const EDF_ChannelPara& para : m_params)
        edfrewind(m_edf.Get(), para.index);
    const long long blocks = (seconds + kBlockSeconds - 1) / kBlockSeconds;
    for (long long b = 0; b < blocks; ++b) {
        const long long end = std::min(seconds, (b + 1) * kBlockSeconds);
        for (long long second = b * kBlockSeconds; second < end; ++second) {
            if (!CopySecond(second, rates)) {
                m_recording->Close();
                m_edf.Close();
                m_reporter.Error(kPluginFileError);
                return 0;
            }
        }
        if (!m_reporter.Progress(kPluginPercent, static_cast<long>(100 * b / (blocks + 1)))) {
            QEL_LOG_WARN("EDF import: stopped on request after %lld of %lld s", end, seconds);
            m_recording->Close();
            m_edf.Close();
            m_reporter.Stopped();
            return 0;
        }
    }
    m_recording->Close();
    m_edf.Close();
    // The store reports a failed final flush only to its error hook: read back what reached the disk.
    if (!IsComplete(folder, seconds, rates)) {
        QEL_LOG_ERROR("EDF import: the recording in %s is incomplete on disk", folder.c_str());
        m_reporter.Error(kPluginFileError);
        return 0;
    }
    m_reporter.Finished();
    return 1;
}

bool CImportSession::IsComplete(const fs::path& folder, long long seconds,
                                const std::vector<int>& rates) const {
    CKXBuffer written(0, 0, 0);
    if (!written.Open(folder, CKXBuffer::kModeRead, nullptr, 0))
        return false;
    int indexed = 0;
    written.GetDeviceTime(indexed);
    if (indexed != seconds)
        return false;
    for (std::size_t k = 0; k < m_params.size(); ++k) {
        const auto* channel = written.GetChannelByID(static_cast<std::uint32_t>(m_params[k].code));
        if (channel == nullptr ||
            channel->GetLength() != FileDataHead::kSize + seconds * 2 * static_cast<long long>(rates[k]))
            return false;
    }
    return true;
}

int CImportSession::CopySecond(long long second, const std::vector<int>& rates) {
    for (std::size_t k = 0; k < m_params.size(); ++k) {
        const EDF_ChannelPara& para = m_params[k];
        const int rate = rates[k];
        m_digital.resize(static_cast<std::size_t>(rate));
        if (edfread_digital_samples(m_edf.Get(), para.index, rate, m_digital.data()) != rate) {
            QEL_LOG_ERROR("EDF import: reading second %lld of signal %d of %s failed", second, para.index,
                          m_path.c_str());
            return 0;
        }
        m_bytes.resize(static_cast<std::size_t>(rate) * 2);
        for (int i = 0; i < rate; ++i) {
            const std::uint16_t stored = CEdfImportRules::ToStored(m_digital[static_cast<std::size_t>(i)]);
            m_bytes[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>(stored & 0xFF);
            m_bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>(stored >> 8);
        }
        if (!m_recording->WriteData(static_cast<std::uint32_t>(para.code), m_bytes.data(), rate * 2)) {
            QEL_LOG_ERROR("EDF import: writing channel %d in %s failed", para.code,
                          m_recording->GetFolder().c_str());
            return 0;
        }
    }
    // Indexed once every channel holds the second: the time index 0 ... N-1.
    m_recording->WriteTime(static_cast<std::int64_t>(second));
    return 1;
}

} // namespace QEL::VY7::EDF
