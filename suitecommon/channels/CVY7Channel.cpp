/*
 * Keeps the channel definitions in a map by channel code, and the current montage as a separate
 * list of codes. Definitions enter the map through AddChannelInfo, from the caller's list or from
 * the system database. SetProtocol accepts only codes found in that map, so definitions are loaded
 * before a protocol is set. UpdateChannelKValue writes K into the definitions, where the value
 * range and the electrical texts read it. How a value is worded depends on the text kind
 * CChannelCodes gives for its code.
 */
#include "suitecommon/channels/CVY7Channel.h"

#include "comm/devproto/VY7DeviceBlocks.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "signalprep/SignalPrep.h"
#include "studystore/CChannelInfoDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/channels/internal/CChannelCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

using QEL::VY7::Common::internal::CChannelCodes;

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string FormatInt(long long value) {
    return std::to_string(value);
}

// Microvolts below 1000, millivolts from there.
std::string VoltageText(double microvolts) {
    return microvolts < 1000.0 ? Format("%.2lf uV", microvolts) : Format("%.2lf mV", microvolts / 1000.0);
}

// Double to a whole number toward zero, with no undefined conversion.
long long Truncate(double value) {
    // NaN and infinities become 0. The clamp below stays just inside the range of long long, about
    // 9.22e18, so the cast is always defined.
    if (!std::isfinite(value))
        return 0;
    return static_cast<long long>(std::clamp(value, -9.0e18, 9.0e18));
}

std::string PositionText(int value) {
    QEL::LANGPACK::CQelLangPack* pLang = QEL::VY7::Common::GetCommonLangPack();
    // The module's own pack comes first, then the program's current one; with neither, the text
    // stays empty.
    if (pLang == nullptr)
        pLang = QEL::LANGPACK::CQelLangPack::Current();
    if (pLang == nullptr)
        return {};
    switch (value) {
        case 1:
            return (*pLang)["daq_curve_position_prostrate"];
        case 2:
            return (*pLang)["daq_curve_position_supine"];
        case 4:
            return (*pLang)["daq_curve_position_left"];
        case 5:
            return (*pLang)["daq_curve_position_right"];
        default:
            return (*pLang)["daq_curve_position_unsure"];
    }
}

} // namespace

CVY7Channel::CVY7Channel() = default;

CVY7Channel::~CVY7Channel() {
    // Virtual calls in a destructor reach only this class's version, so a derived class frees its
    // own buffers in its own destructor.
    CVY7Channel::Clear();
}

int CVY7Channel::LoadChannels(const std::vector<ChannelInfo>& definitions) {
    // Virtual, so a derived set can drop what it built on the old definitions before they go.
    // BuildBuffers runs last because it works from the finished map.
    Clear();
    int loaded = 0;
    for (const ChannelInfo& info : definitions)
        loaded += AddChannelInfo(std::make_unique<ChannelInfo>(info));
    BuildBuffers();
    return loaded;
}

// The pointer leads into the list itself and is invalid once SetProtocol changes it.
const std::uint32_t* CVY7Channel::GetProtocolIDs(int& count) const {
    count = static_cast<int>(m_protocol.size());
    return m_protocol.empty() ? nullptr : m_protocol.data();
}

// The set keeps ownership. The pointer is good until Clear runs or another definition with the
// same code replaces this one.
CVY7Channel::ChannelInfo* CVY7Channel::GetChannelInfo(std::uint32_t code) const {
    const auto it = m_channels.find(code);
    return it != m_channels.end() ? it->second.get() : nullptr;
}

int CVY7Channel::GetDigitalRange(const ChannelInfo* info, double zoom, int& low, int& high) const {
    if (info == nullptr)
        return 0;
    int fixedLow = 0;
    int fixedHigh = 0;
    if (CChannelCodes::FixedRange(static_cast<std::uint32_t>(info->WaveNumber), fixedLow, fixedHigh)) {
        low = fixedLow;
        high = fixedHigh;
        return 0;
    }
    // Written as a negated comparison so that a NaN zoom is refused along with zero and negative
    // ones. A K near zero would blow up the division below.
    if (info->K < 1e-10 || !(zoom > 0.0))
        return 0;
    // Sensitivity 1000, K 0.5 and zoom 2 give a span of 1000 raw steps; around a base value of
    // 2000 the range is 1500 to 2500.
    const double span = info->Sensitivity / info->K / zoom;
    if (!std::isfinite(span) || span < 2.0 || span > 1e12)
        return 0;
    const long long first = Truncate(info->BaseValue - span / 2.0 + 0.5);
    const long long last = Truncate(info->BaseValue + span / 2.0 + 0.5);
    // The limits are those of a signed 24-bit sample. The outputs are written only after this
    // test, so a refused range leaves them untouched.
    if (first < -8388608 || last > 8388607 || first >= last)
        return 0;
    low = static_cast<int>(first);
    high = static_cast<int>(last);
    return 1;
}

int CVY7Channel::GetPhysicalValue(const ChannelInfo* info, std::string& text) const {
    text.clear();
    if (info == nullptr)
        return 1;
    const auto code = static_cast<std::uint32_t>(info->WaveNumber);
    // A zoom of 0 would divide by zero; such a channel is shown unzoomed.
    const double zoom = info->Zoom != 0.0 && std::isfinite(info->Zoom) ? info->Zoom : 1.0;
    switch (CChannelCodes::TextKind(code)) {
        case CChannelCodes::kTextCount:
            text = FormatInt(Truncate(info->Sensitivity / zoom));
            break;
        case CChannelCodes::kTextPressure:
        case CChannelCodes::kTextLevel:
        case CChannelCodes::kTextState:
        case CChannelCodes::kTextBattery:
            text = info->DataUnit;
            break;
        case CChannelCodes::kTextElectrical:
            // A sensitivity of 3000 at zoom 2 reads "1.50 mV".
            text = VoltageText(info->Sensitivity / zoom);
            break;
    }
    return 1;
}

int CVY7Channel::GetPhysicalValue(const ChannelInfo* info, int value, std::string& text) const {
    text.clear();
    if (info == nullptr)
        return 1;
    const auto code = static_cast<std::uint32_t>(info->WaveNumber);
    switch (CChannelCodes::TextKind(code)) {
        case CChannelCodes::kTextCount:
            break;
        case CChannelCodes::kTextPressure:
            // Pressure values count tenths of the unit, so 125 is shown as 12.5.
            text = Format("%.1lf", value * 0.1) + info->DataUnit;
            break;
        case CChannelCodes::kTextState:
            text = PositionText(value);
            break;
        case CChannelCodes::kTextLevel:
            text = FormatInt(value);
            break;
        case CChannelCodes::kTextElectrical:
        case CChannelCodes::kTextBattery:
            // The sample is measured as its distance from the base value, so the text carries no
            // sign: base 100, value 300 and K 0.5 give "100.00 uV", and so does value -100.
            return GetPhysicalValue(info, info->BaseValue, value, text);
    }
    return 1;
}

int CVY7Channel::GetPhysicalValue(const ChannelInfo* info, int from, int to, std::string& text) const {
    text.clear();
    if (info == nullptr)
        return 1;
    // Widened before subtracting, since two int values far apart can differ by more than an int
    // holds.
    const long long difference = std::llabs(static_cast<long long>(to) - from);
    switch (CChannelCodes::TextKind(static_cast<std::uint32_t>(info->WaveNumber))) {
        case CChannelCodes::kTextCount:
        case CChannelCodes::kTextState:
            break;
        case CChannelCodes::kTextPressure:
            text = Format("%.1lf", static_cast<double>(difference) * 0.1) + info->DataUnit;
            break;
        case CChannelCodes::kTextLevel:
            text = FormatInt(difference) + info->DataUnit;
            break;
        case CChannelCodes::kTextElectrical:
        case CChannelCodes::kTextBattery:
            text = VoltageText(static_cast<double>(difference) * info->K);
            break;
    }
    return 1;
}

// Bits count from 0 and electrodes from 1: 0x370000 has bits 16, 17, 18, 20 and 21 set, which are
// electrodes 17, 18, 19, 21 and 22. Every model without its own case gets the last mask.
std::uint64_t CVY7Channel::GetImpedanceElectrodesFlag(unsigned int deviceModel) {
    switch (deviceModel) {
        case kDeviceJ8:
            return 0;
        case kDeviceJ8Plus:
            return 0x370000; // LA, RA, LL, RL, V1
        case kDeviceJ8Elite:
            return 0xE3F0F;
        default:
            return 0x5CFFFFF;
    }
}

void CVY7Channel::UpdateChannelKValue(const QEL::VY7::Device::_IndexItemD* kValues) {
    if (kValues == nullptr)
        return;
    for (auto& [code, info] : m_channels) {
        const int index = CChannelCodes::KValueIndex(code);
        // Channels without a calibration factor use 1.0, which leaves K at the zoom value alone. K
        // is replaced, not multiplied, so repeated calls do not add up.
        const double factor =
            index >= 0 && index < QEL::VY7::Device::_IndexItemD::kCount ? kValues->factors[index] : 1.0;
        info->K = factor * DataPrep_Convert_GetZoomVal(static_cast<int>(code));
    }
}

// Adds to the map without clearing it, so a caller that wants only this model's channels calls
// Clear first. Each failure returns 0 before the map is touched.
int CVY7Channel::GetAllChannelInfo(unsigned int deviceModel) {
    if (!IsVY7J8(deviceModel) && !IsVY7J8Plus(deviceModel) && !IsVY7J8Elite(deviceModel) &&
        !IsVY7J8Pro(deviceModel))
        return 0;
    const QEL::VY7::Common::CAppPath* appPath = QEL::VY7::Common::GetCommonAppPath();
    if (appPath == nullptr) {
        QEL_LOG_ERROR("Channel definitions need the program's folders; InitCommonModule was not called");
        return 0;
    }
    const std::filesystem::path& database = appPath->GetSysDBPath();
    // With the error code passed in, a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code error;
    // Opening would create an empty file in place of a missing database.
    if (!std::filesystem::is_regular_file(database, error)) {
        QEL_LOG_ERROR("No system database at %s; no channel definitions", database.c_str());
        return 0;
    }
    auto dao = QEL::VY7::DAL::CChannelInfoDao::GetChannelInfoDao(deviceModel);
    QEL::VY7::Entity::ChannelInfoMap rows;
    if (!dao || !dao->Open(database) || !dao->GetAllChnnelInfo(rows)) {
        QEL_LOG_ERROR("Cannot read the channel definitions of device model 0x%x", deviceModel);
        return 0;
    }
    int added = 0;
    for (auto& row : rows)
        added += AddChannelInfo(std::move(row.second));
    return added;
}

int CVY7Channel::AddChannelInfo(std::unique_ptr<ChannelInfo> info) {
    if (!info)
        return 0;
    if (info->WaveSampleFrequency <= 0) {
        QEL_LOG_WARN("Channel %d has no sample rate (%d); not loaded", info->WaveNumber,
                     info->WaveSampleFrequency);
        return 0;
    }
    // Read before the move, which leaves info null. A definition already stored under this code is
    // freed and replaced, yet the call still returns 1, so load totals can exceed the map's size.
    const auto code = static_cast<std::uint32_t>(info->WaveNumber);
    m_channels[code] = std::move(info);
    return 1;
}

// The protocol list is not emptied here, so its codes may have no definition until SetProtocol
// runs again.
void CVY7Channel::Clear() {
    m_channels.clear();
}

// The old list is cleared before codes is read, so codes must not be the pointer from
// GetProtocolIDs. Order and duplicates are kept; a null pointer or a count of 0 leaves the list
// empty.
const std::vector<std::uint32_t>& CVY7Channel::SetProtocol(const std::uint32_t* codes, int count) {
    m_protocol.clear();
    for (int i = 0; codes != nullptr && i < count; ++i) {
        if (m_channels.count(codes[i]) == 0) {
            QEL_LOG_WARN("Protocol channel %u has no definition; left out", codes[i]);
            continue;
        }
        m_protocol.push_back(codes[i]);
    }
    return m_protocol;
}

// Searches the list from the front, as it is kept in display order and not sorted by code.
bool CVY7Channel::IsInProtocol(std::uint32_t code) const {
    return std::find(m_protocol.begin(), m_protocol.end(), code) != m_protocol.end();
}
