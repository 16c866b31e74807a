#pragma once
// The channel list of a recording folder ("SignalCfg.kxft": root "channels",
// one "channel" element per channel) as the new-analysis steps need it: code,
// scale, zoom and rate of every channel.

#include "analysis/shell/analysisshell_export.h"

#include <filesystem>
#include <vector>

namespace QEL::VY7::Analysis {

// One channel of a recording's channel list.
struct xmlInfo {
    int dataID = 0;
    float convertCoef = 0.0f;
    float zoom = 0.0f;
    // Samples per second.
    int frequency = 0;
    // zoom * convertCoef; 1 when that is below 1e-8.
    float fK = 1.0f;
};

class ANALYSISSHELL_EXPORT CChannelListFile {
public:
    // Empties `channels`, then reads every child element of the file's first
    // element. False when the file cannot be read as XML.
    static bool GetXMLInfo(const std::filesystem::path& file, std::vector<xmlInfo>& channels);
};

} // namespace QEL::VY7::Analysis
