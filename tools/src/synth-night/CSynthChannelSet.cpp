#include "tools/src/synth-night/CSynthChannelSet.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "signalprep/SignalPrep.h"
#include "studystore/CChannelInfoDao.h"

#include <algorithm>
#include <cctype>

namespace QEL::Tools::SynthNight {

namespace {

constexpr unsigned int kModels[] = {kDeviceJ8,     kDeviceJ8Plus, kDeviceJ8Elite, kDeviceJ8Pro,
                                    kDeviceRQ600A, kDeviceRQ600B, kDeviceRQ1000C};

std::string Normalised(const std::string& text) {
    std::string out;
    for (unsigned char c : text)
        if (std::isalnum(c))
            out.push_back(static_cast<char>(std::tolower(c)));
    return out;
}

bool IsVentilatorChannel(int code) {
    return code == 65 || code == 66 || code == 67;
}

} // namespace

int CSynthChannelSet::Load(unsigned int deviceType, std::vector<SynthChannel>& channels) {
    channels.clear();
    auto dao = QEL::VY7::DAL::CChannelInfoDao::GetChannelInfoDao(deviceType);
    if (!dao || !dao->Open(":memory:"))
        return 0;
    // A shared per-thread connection may hold the table from an earlier call already.
    if (!dao->IsTableExist(dao->GetTableName()) && !dao->CreateTable())
        return 0;
    QEL::VY7::Entity::ChannelInfoMap rows;
    if (!dao->GetAllChnnelInfo(rows))
        return 0;
    for (const auto& [code, info] : rows) {
        if (!info || IsVentilatorChannel(code) || info->WaveSampleFrequency <= 0)
            continue;
        SynthChannel channel;
        channel.code = static_cast<std::uint32_t>(info->WaveNumber);
        channel.name = info->WaveName;
        channel.unit = info->DataUnit;
        channel.rateHz = info->WaveSampleFrequency;
        channel.k = info->K > 0.0 ? info->K : 1.0;
        channel.zoom = DataPrep_Convert_GetZoomVal(info->WaveNumber);
        // The default table's K is a placeholder (the review copies K from the
        // recording): an electrode channel stores one converter step per
        // microvolt divided by its zoom, so its K is the zoom in microvolts per
        // step, as a recorder's calibration factor times the zoom gives it.
        if (channel.IsElectrodeChannel())
            channel.k = channel.zoom;
        channel.baseValue = info->BaseValue >= 0 ? info->BaseValue : 32768;
        channel.waveIndex = info->WaveIndex;
        channel.sensitivity = info->Sensitivity;
        channel.lowPassHz = info->LowPassFilterRecommend;
        channel.highPassHz = info->HighPassFilterRecommend;
        channels.push_back(channel);
    }
    // The map has no order; the output must not depend on it.
    std::sort(channels.begin(), channels.end(), [](const SynthChannel& a, const SynthChannel& b) {
        return a.waveIndex != b.waveIndex ? a.waveIndex < b.waveIndex : a.code < b.code;
    });
    return channels.empty() ? 0 : 1;
}

unsigned int CSynthChannelSet::DeviceTypeOfModel(const std::string& model) {
    const std::string wanted = Normalised(model);
    for (unsigned int code : kModels)
        if (!wanted.empty() && Normalised(GetDeviceName(code)) == wanted)
            return code;
    return 0;
}

} // namespace QEL::Tools::SynthNight
