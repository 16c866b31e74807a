/*
 * Stores what the parser reads from the recorder and hands it to readers. Texts are converted to
 * UTF-8 and returned as copies under one mutex. The channel list and the impedance values are
 * returned as pointers into this object, so they are valid only as long as it lives. Setters that
 * take a pointer ignore null and keep the earlier value.
 */
#include "comm/devproto/CVY7RecorderInfo.h"

#include <algorithm>
#include <cstring>

namespace QEL::Comm::VY7 {

using namespace QEL::VY7::Device;

namespace {

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
            // becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

template <typename Block>
void CopyBlock(std::unique_ptr<Block>& target, const Block* source) {
    if (source == nullptr)
        return;
    // The block is allocated once and then overwritten, so its address stays the same across
    // updates.
    if (!target)
        target = std::make_unique<Block>();
    *target = *source;
}

} // namespace

CVY7RecorderInfo::CVY7RecorderInfo() = default;
CVY7RecorderInfo::~CVY7RecorderInfo() = default;

unsigned short* CVY7RecorderInfo::GetChannelConfig(int& count) {
    count = m_channelCount.load();
    return count > 0 ? m_channels.data() : nullptr;
}

void CVY7RecorderInfo::SetChannelConfig(const unsigned short* ids, int count) {
    if (ids == nullptr || count <= 0)
        return;
    if (static_cast<size_t>(count) > m_channels.size())
        m_channels.resize(static_cast<size_t>(count));
    std::copy(ids, ids + count, m_channels.begin());
    // The count is stored after the codes are copied, so a reader that sees the first count also
    // finds the codes in place.
    m_channelCount.store(count);
}

unsigned char* CVY7RecorderInfo::GetElectrodeImpedance(int& count) {
    count = kImpedanceCount;
    return m_impedance;
}

void CVY7RecorderInfo::SetElectrodeImpedance(const unsigned char* values) {
    if (values != nullptr)
        std::memcpy(m_impedance, values, kImpedanceCount);
}

std::string CVY7RecorderInfo::GetSN() const {
    std::lock_guard<std::mutex> guard(m_textMutex);
    return m_serialNumber;
}

std::string CVY7RecorderInfo::GetGUID() const {
    std::lock_guard<std::mutex> guard(m_textMutex);
    return m_guid;
}

std::string CVY7RecorderInfo::GetSoftwareVersion() const {
    std::lock_guard<std::mutex> guard(m_textMutex);
    return m_softwareVersion;
}

void CVY7RecorderInfo::SetSN(const std::string& latin1) {
    std::lock_guard<std::mutex> guard(m_textMutex);
    // The cut comes before the conversion, so the limit counts Latin-1 characters and the stored
    // UTF-8 text can take up to twice as many bytes.
    m_serialNumber = Latin1ToUtf8(latin1.substr(0, kSNLength));
}

void CVY7RecorderInfo::SetGUID(const std::string& latin1) {
    std::lock_guard<std::mutex> guard(m_textMutex);
    m_guid = Latin1ToUtf8(latin1.substr(0, kGUIDLength));
}

void CVY7RecorderInfo::SetSoftwareVersion(const std::string& latin1) {
    std::lock_guard<std::mutex> guard(m_textMutex);
    m_softwareVersion = Latin1ToUtf8(latin1.substr(0, kSoftwareVersionLength));
}

void CVY7RecorderInfo::SetSetup(const _SysSetup* block) {
    CopyBlock(m_setup, block);
}

void CVY7RecorderInfo::SetFlag(const _SysFlag* block) {
    CopyBlock(m_flag, block);
}

void CVY7RecorderInfo::SetConfig(const _System_Config* block) {
    CopyBlock(m_config, block);
}

void CVY7RecorderInfo::SetPatientInfo(const _PatientInfoB* block) {
    CopyBlock(m_patient, block);
}

void CVY7RecorderInfo::SetChannelKValue(const _IndexItemD* block) {
    if (block == nullptr)
        return;
    _IndexItemD applied = *block;
    // Factor 6 alone decides for the whole group: when it is below the limit, factors 6 to 10 are
    // all replaced, even if 7 to 10 held usable values. The change is made on a copy, so the
    // caller's block stays as received.
    if (applied.factors[6] < kMissingEegFactor) {
        for (int i = 6; i <= 10; ++i)
            applied.factors[i] = kDefaultEegFactor;
    }
    CopyBlock(m_kValue, &applied);
}

} // namespace QEL::Comm::VY7
