/*
 * Reads a recording's channel list from XML into plain records, each with its scale already worked
 * out. Float attributes go through a parser that ignores the process locale, and a missing or
 * unusable scale ends up as 1 so that samples are not multiplied away.
 */
#include "analysis/shell/CChannelListFile.h"

#include "platform/log/CQelLog.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

namespace QEL::VY7::Analysis {

namespace {

// A scale this small would flatten the channel to zero.
constexpr float kSmallestScale = 1e-8f;

// Numbers of the file use "." whatever the process locale is; a text that is
// no number reads 0.
float LocaleFreeFloat(const pugi::xml_attribute& attribute) {
    const char* text = attribute.as_string();
    while (*text == ' ' || *text == '\t')
        ++text;
    // std::from_chars accepts a leading minus but not a plus, so "+0.5" would otherwise read 0.
    if (*text == '+')
        ++text;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    return error == std::errc() ? value : 0.0f;
}

} // namespace

bool CChannelListFile::GetXMLInfo(const std::filesystem::path& file, std::vector<xmlInfo>& channels) {
    channels.clear();
    pugi::xml_document document;
    if (!document.load_file(file.c_str()))
        return false;
    for (const pugi::xml_node channel : document.first_child().children()) {
        if (channel.type() != pugi::node_element)
            continue;
        xmlInfo info;
        info.dataID = channel.attribute("dataID").as_int();
        info.convertCoef = LocaleFreeFloat(channel.attribute("convertCoef"));
        info.zoom = LocaleFreeFloat(channel.attribute("zoom"));
        info.frequency = channel.attribute("frequency").as_int();
        info.fK = info.zoom * info.convertCoef;
        // Zero and negative products land here too. With zoom 2 and no convertCoef the product is
        // 0, so fK becomes 1 while zoom and convertCoef keep what was read.
        if (info.fK < kSmallestScale) {
            info.fK = 1.0f;
            QEL_LOG_INFO("AddedWaveInfo.fK<0.00000001,Current channel wavenumber is %d.", info.dataID);
        }
        channels.push_back(info);
    }
    return true;
}

} // namespace QEL::VY7::Analysis
