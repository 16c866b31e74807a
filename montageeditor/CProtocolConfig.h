#pragma once
// Reader of "Protocol.xml": the montages of a recorder model and the channel
// codes a recording of one montage holds.
//
// Every call loads the whole file anew. A label is turned into a channel code
// through the model's channel table of the system database (by channel name)
// or, failing that, through a fixed alias of the label; a label that names no
// channel of the model is skipped and logged at WARN, never given a code.
// One object is used by one thread at a time.

#include "montageeditor/montageeditor_export.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace QEL::VY7::Montage {

class MONTAGEEDITOR_EXPORT CProtocolConfig {
public:
    // Reads the montage file and system database of InitProtocolModule.
    CProtocolConfig();
    // Reads the given files instead (tools, tests).
    CProtocolConfig(std::filesystem::path protocolFile, std::filesystem::path sysDBPath);
    ~CProtocolConfig();
    CProtocolConfig(const CProtocolConfig&) = delete;
    CProtocolConfig& operator=(const CProtocolConfig&) = delete;

    // Appends the name of every montage of the model, in file order. 1 when
    // the file exists and parses (also when the model has none), 0 otherwise.
    int GetProtocols(unsigned int model, std::vector<std::string>& names);

    // Appends the channel codes of the montage: 19 (body position) first,
    // then the codes of the group labels in file order (SpO2 adds pulse rate
    // 31 and pulse wave 12, flow adds snore 18), then 16 when the montage
    // records CPAP. 1 when the file exists and parses, 0 otherwise with
    // `codes` untouched.
    int GetChannels(unsigned int model, const std::string& name, std::vector<std::uint32_t>& codes);

private:
    std::optional<std::uint32_t> GetChannelIdByName(const std::string& label) const;
    void InitTransMap(unsigned int model);
    void InitNameMap(unsigned int model);
    std::filesystem::path ProtocolFile() const;
    std::filesystem::path SysDBPath() const;

    // Label as written in the file -> channel name of the model's table.
    std::unordered_map<std::string, std::string> m_aliasMap;
    // Channel name -> channel code.
    std::unordered_map<std::string, std::uint32_t> m_nameMap;
    std::filesystem::path m_protocolFile;
    std::filesystem::path m_sysDBPath;
    bool m_useModulePaths = true;
};

} // namespace QEL::VY7::Montage
