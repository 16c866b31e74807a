/*
 * Reads montage names and channel codes for a recorder model from the protocol file. GetChannels
 * finds the montage, builds the name and alias tables for the model and resolves each group label
 * through GetChannelIdByName. The tables are members but describe one model at a time, so a lookup
 * is right only after InitNameMap and InitTransMap have run for that model. Results are added to
 * the caller's vector, which is not cleared.
 */
#include "montageeditor/CProtocolConfig.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "montageeditor/ProtocolLabels.h"
#include "montageeditor/ProtocolModule.h"
#include "montageeditor/internal/CProtocolFile.h"
#include "platform/log/CQelLog.h"
#include "studystore/CChannelInfoDao.h"

#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace QEL::VY7::Montage {

namespace {

struct Alias {
    std::string_view label;
    std::string_view channelName;
    // The models the alias holds for; both 0 for all models.
    unsigned int model = 0;
    // Stays 0 in an entry that holds for one model only, such as the one for "ECG+-ECG-".
    unsigned int otherModel = 0;
};

const Alias kAliases[] = {
    {"Chest-Effort", "Chest"},
    {"Abdomen-Effort", "Abdomen"},
    {"SPO2", "SpO2"},
    {"E1-M2", "EOG1-M2", kDeviceJ8Elite, kDeviceJ8Pro},
    {"E2-M2", "EOG2-M2", kDeviceJ8Elite, kDeviceJ8Pro},
    {"L1+-L1-", "L1+ - L1-", kDeviceJ8Elite, kDeviceJ8Pro},
    {"EMG+-EMG-", "EMG+ - EMG-", kDeviceJ8Elite, kDeviceJ8Pro},
    {"ECG+-ECG-", "LL-RA", kDeviceJ8Elite},
    {"L2+-L2-", "L2+ - L2-", kDeviceJ8Pro},
    {"X3+-X3-", "X3+ - X3-", kDeviceJ8Pro},
};

// "SPO2" has no model set and holds for all; "L2+-L2-" holds for kDeviceJ8Pro only.
bool AliasHolds(const Alias& alias, unsigned int model) {
    if (alias.model == 0 && alias.otherModel == 0)
        return true;
    return model == alias.model || model == alias.otherModel;
}

} // namespace

CProtocolConfig::CProtocolConfig() = default;

CProtocolConfig::CProtocolConfig(fs::path protocolFile, fs::path sysDBPath)
    : m_protocolFile(std::move(protocolFile)), m_sysDBPath(std::move(sysDBPath)), m_useModulePaths(false) {}

CProtocolConfig::~CProtocolConfig() {
    m_aliasMap.clear();
    m_nameMap.clear();
}

fs::path CProtocolConfig::ProtocolFile() const {
    // Asked anew on each call, so the module's path is the one in force at the time of reading,
    // not at construction.
    return m_useModulePaths ? GetProtocolFilePath() : m_protocolFile;
}

fs::path CProtocolConfig::SysDBPath() const {
    return m_useModulePaths ? GetProtocolSysDBPath() : m_sysDBPath;
}

int CProtocolConfig::GetProtocols(unsigned int model, std::vector<std::string>& names) {
    pugi::xml_document document;
    if (!CProtocolFile::Load(ProtocolFile(), document))
        return 0;
    for (const pugi::xml_node& device : CProtocolFile::DeviceElements(document, GetDeviceName(model))) {
        for (const pugi::xml_node& protocol : device.children()) {
            // Skips comments and other nodes that are not elements. An element without a name
            // attribute adds an empty name.
            if (protocol.type() == pugi::node_element)
                names.emplace_back(protocol.attribute("name").value());
        }
    }
    return 1;
}

int CProtocolConfig::GetChannels(unsigned int model, const std::string& name,
                                 std::vector<std::uint32_t>& codes) {
    pugi::xml_document document;
    if (!CProtocolFile::Load(ProtocolFile(), document))
        return 0;
    // Added once the file has loaded, whether or not the montage is found; an unknown name thus
    // gives this one code and a result of 1.
    codes.push_back(kCodeBodyPosition);
    for (const pugi::xml_node& device : CProtocolFile::DeviceElements(document, GetDeviceName(model))) {
        for (const pugi::xml_node& protocol : device.children()) {
            // The search goes on after a match, so a second montage of the same name adds its
            // codes too.
            if (protocol.type() != pugi::node_element || name != protocol.attribute("name").value())
                continue;
            InitNameMap(model);
            InitTransMap(model);
            for (const pugi::xml_node& group : protocol.children()) {
                if (group.type() != pugi::node_element)
                    continue;
                for (const std::string& label : CProtocolFile::SplitLabels(CProtocolFile::GroupText(group))) {
                    const std::optional<std::uint32_t> code = GetChannelIdByName(label);
                    if (!code) {
                        QEL_LOG_WARN(
                            "montage \"%s\" of %s: label \"%s\" names no channel of the model, skipped",
                            name.c_str(), GetDeviceName(model), label.c_str());
                        continue;
                    }
                    codes.push_back(*code);
                    // One label can give several codes. "SPO2" is found through its alias "SpO2";
                    // if that channel has kCodeSpO2, the pulse rate and pulse wave codes follow
                    // it. The added codes are not looked up in the model's table.
                    if (*code == kCodeSpO2) {
                        codes.push_back(kCodePulseRate);
                        codes.push_back(kCodePulseWave);
                    } else if (*code == kCodeFlow) {
                        codes.push_back(kCodeSnore);
                    }
                }
            }
            // Only the exact value "1" counts; a missing attribute reads as empty text and adds
            // nothing.
            if (std::string_view(protocol.attribute("CPAP").value()) == "1")
                codes.push_back(kCodeCpapPressure);
        }
    }
    return 1;
}

// A channel's own name wins over an alias. "E1-M2" on kDeviceJ8Elite, if not itself a channel
// name, becomes "EOG1-M2" and is looked up again; when the model lacks that channel as well, there
// is no code. Matching is case-sensitive.
std::optional<std::uint32_t> CProtocolConfig::GetChannelIdByName(const std::string& label) const {
    if (const auto named = m_nameMap.find(label); named != m_nameMap.end())
        return named->second;
    if (const auto alias = m_aliasMap.find(label); alias != m_aliasMap.end()) {
        if (const auto named = m_nameMap.find(alias->second); named != m_nameMap.end())
            return named->second;
    }
    return std::nullopt;
}

void CProtocolConfig::InitTransMap(unsigned int model) {
    m_aliasMap.clear();
    for (const Alias& alias : kAliases) {
        if (AliasHolds(alias, model))
            m_aliasMap.emplace(alias.label, alias.channelName);
    }
}

void CProtocolConfig::InitNameMap(unsigned int model) {
    // Cleared before the early returns, so a failure leaves an empty table and not the names of
    // the model used before.
    m_nameMap.clear();
    if (!IsVY7(model))
        return;
    const fs::path sysDB = SysDBPath();
    std::error_code error;
    // Opening a missing file would create an empty database in its place.
    if (sysDB.empty() || !fs::is_regular_file(sysDB, error)) {
        QEL_LOG_ERROR("no system database at %s: the montage's channels cannot be named",
                      sysDB.string().c_str());
        return;
    }
    std::unique_ptr<QEL::VY7::DAL::CChannelInfoDao> dao =
        QEL::VY7::DAL::CChannelInfoDao::GetChannelInfoDao(model);
    if (!dao || !dao->Open(sysDB))
        return;
    QEL::VY7::Entity::ChannelInfoMap rows;
    dao->GetAllChnnelInfo(rows);
    for (const auto& [code, info] : rows) {
        // The first row with a given name keeps it, as emplace does not overwrite. The code is the
        // row's WaveNumber, not the key of the map.
        if (info)
            m_nameMap.emplace(info->WaveName, static_cast<std::uint32_t>(info->WaveNumber));
    }
}

} // namespace QEL::VY7::Montage
