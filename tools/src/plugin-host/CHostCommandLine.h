#pragma once
// The plug-in host's command line.

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::Tools::PluginHost {

struct HostOptions {
    std::string
        command; // edf-info, edf-import, edf-export, edf-convert, sd-list, sd-events, sd-convert, sd-backup
    std::filesystem::path input;
    std::filesystem::path output;
    bool hasList = false; // --signals or --codes given
    std::vector<long> list;
    int stopAt = 0;
    std::filesystem::path pluginDir; // empty: beside the host
    int record = -1;                 // --record N (card readers)
    std::filesystem::path to;        // --to DIR or PREFIX (card readers, legacy import)
    std::filesystem::path bridge;    // --bridge LIB (legacy import)
};

class CHostCommandLine {
public:
    static const char* Usage();
    // 1 with the options, 0 for a wrong command line, -1 for --help.
    static int Parse(int argc, char** argv, HostOptions& options);
    // A UTF-8 argument as the wide string the plug-ins take.
    static std::wstring Wide(const std::string& utf8);
};

} // namespace QEL::Tools::PluginHost
