/*
 * Loads a recording folder into memory and then answers sample and scale queries from it. Open
 * scans the channel list as plain text, reads each listed data file whole, and keeps the channels
 * in a map by code beside a vector of the same codes in file order. Refinements are worked out
 * only after all channels are loaded, because each depends on the first usable channel of its
 * group. Stored and Raw both go through Find, which decides between a sample and the caller's
 * fallback; before Open has run, queries give fallbacks and zeros.
 */
#include "tools/src/vy7-recorder/CRecordingSource.h"

#include "comm/devproto/VY7DeviceBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <cctype>
#include <sstream>

namespace QEL::Tools::Vy7Sim {

namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A field of one <channel> entry, written as an attribute (name="value") or
// as a child element (<name>value</name>).
std::string Field(const std::string& entry, const std::string& name) {
    // The element form is tried first and needs the exact tag without attributes; the attribute
    // search runs only when that finds no closed value.
    const std::string element = "<" + name + ">";
    std::size_t at = entry.find(element);
    if (at != std::string::npos) {
        const std::size_t begin = at + element.size();
        const std::size_t close = entry.find('<', begin);
        if (close != std::string::npos)
            return Trim(entry.substr(begin, close - begin));
    }
    at = 0;
    while ((at = entry.find(name, at)) != std::string::npos) {
        const std::size_t after = at + name.size();
        // Requiring white space before the name and an equals sign after it passes over a longer
        // attribute name that merely ends in the same letters.
        const bool separated = at > 0 && std::isspace(static_cast<unsigned char>(entry[at - 1])) != 0;
        std::size_t p = after;
        while (p < entry.size() && std::isspace(static_cast<unsigned char>(entry[p])) != 0)
            ++p;
        if (separated && p < entry.size() && entry[p] == '=') {
            ++p;
            while (p < entry.size() && std::isspace(static_cast<unsigned char>(entry[p])) != 0)
                ++p;
            if (p < entry.size() && entry[p] == '"') {
                const std::size_t close = entry.find('"', p + 1);
                if (close != std::string::npos)
                    return entry.substr(p + 1, close - p - 1);
            }
        }
        at = after;
    }
    return {};
}

// A little-endian double of a channel head.
double HeadDouble(const unsigned char* head, int offset) {
    std::uint64_t bits = 0;
    // Goes from the highest offset down, so the byte at the lowest offset ends up least
    // significant whatever the host's byte order.
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | head[offset + i];
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A little-endian signed 32-bit field of a channel head.
std::int32_t HeadInt32(const unsigned char* head, int offset) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = bits << 8 | head[offset + i];
    return static_cast<std::int32_t>(bits);
}

// The time kind (byte 92) of a recording the EDF import made.
constexpr std::int32_t kEdfImportTimeKind = 5;

// The zoom field of a channel head (byte 112); 1 when it is missing or not a
// whole number from 1 to 64.
int HeadZoom(const unsigned char* head) {
    const double zoom = HeadDouble(head, 112);
    // The range test is negated so that a NaN, which fails both comparisons, also gives 1.
    if (!(zoom >= 1.0 && zoom <= 64.0) || zoom != std::floor(zoom))
        return 1;
    return static_cast<int>(zoom);
}

bool IsFastCode(std::uint16_t code) {
    return code >= 256 || code == 1 || code == 2; // electrode pairs, ECG, EEG
}

// The groups a recorder sends at its own fine resolution: EEG and EOG.
bool AtRecorderResolution(int group) {
    return group == 6 || group == 7;
}

} // namespace

bool CRecordingSource::Open(const std::filesystem::path& folder, std::string& error) {
    std::ifstream list(folder / "SignalCfg.kxft", std::ios::binary);
    if (!list) {
        error = "no SignalCfg.kxft in " + folder.string();
        return false;
    }
    const std::string xml((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    std::size_t from = 0;
    while ((from = xml.find("<channel", from)) != std::string::npos) {
        const std::size_t tagEnd = xml.find('>', from);
        if (tagEnd == std::string::npos)
            break;
        // The root tag also begins with "<channel"; without this step it would be taken as an
        // entry reaching to the first closing tag and swallow the first channel.
        if (xml.compare(from, 9, "<channels") == 0) {
            from = tagEnd + 1; // the root
            continue;
        }
        std::size_t entryEnd = tagEnd + 1;
        if (xml[tagEnd - 1] != '/') {
            const std::size_t close = xml.find("</channel>", tagEnd);
            // The 10 is the length of the closing tag. An entry that is never closed runs to the
            // end of the text.
            entryEnd = close == std::string::npos ? xml.size() : close + 10;
        }
        const std::string entry = xml.substr(from, entryEnd - from);
        // Moved on before any check, so each later continue still makes progress.
        from = entryEnd;
        const std::string id = Field(entry, "dataID");
        const std::string frequency = Field(entry, "frequency");
        const std::string fileName = Field(entry, "fileName");
        if (id.empty() || frequency.empty() || fileName.empty())
            continue;
        // Only a bare file name inside the folder is followed.
        const std::filesystem::path name(fileName);
        // "." and ".." count as their own file names and would pass the first two tests, hence the
        // explicit comparisons.
        if (name.has_parent_path() || name.filename() != name || fileName == ".." || fileName == ".")
            continue;
        Channel channel;
        try {
            channel.frequencyHz = std::stoi(frequency);
            const unsigned long code = std::stoul(id);
            // A negative id wraps to a huge value in stoul and is dropped here too.
            if (code > 0xFFFF || channel.frequencyHz <= 0)
                continue;
            std::ifstream data(folder / name, std::ios::binary);
            std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(data)),
                                             std::istreambuf_iterator<char>());
            // A file that cannot be opened reads as empty and also ends here. Past this point the
            // whole head is present, so the reads up to byte 119 stay in range.
            if (bytes.size() <= 512)
                continue;
            channel.zoom = HeadZoom(bytes.data());
            // The conversion coefficient (byte 104): K over the zoom, what the
            // recorder reports as its calibration factor. An EDF import's
            // counts the other way, its file's digital steps per unit.
            double coef = HeadDouble(bytes.data(), 104);
            // With 10 steps per unit and zoom 2 this gives 1 / 20 / 2 = 0.025; times the zoom that
            // is 0.05 per step, the inverse of 10 x 2.
            if (HeadInt32(bytes.data(), 92) == kEdfImportTimeKind && coef != 0.0)
                coef = 1.0 / (coef * channel.zoom) / channel.zoom;
            // Zero stands for "the head does not say": GroupFactor passes over such a channel and
            // its refinement stays 1.
            channel.coef = std::isfinite(coef) && coef > 0.0 && coef < 1.0e6 ? coef : 0.0;
            for (std::size_t at = 512; at + 1 < bytes.size(); at += 2)
                channel.samples.push_back(static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8)));
            const auto key = static_cast<std::uint16_t>(code);
            // The first entry of a code wins; a repeated one is not added to the order, so both
            // containers hold the same codes.
            if (m_channels.emplace(key, std::move(channel)).second)
                m_order.push_back(key);
        } catch (const std::exception&) {
            continue; // a malformed entry: skip it
        }
    }
    if (m_channels.empty()) {
        error = "no readable channel in " + folder.string();
        return false;
    }
    // The folder's step of each channel over the step it is sent in, once: the
    // samples are scaled by it one by one.
    for (std::uint16_t code : m_order) {
        Channel& channel = m_channels.at(code);
        const int group = QEL::VY7::Device::_IndexItemD::IndexOf(code);
        const double factor = group >= 0 ? GroupFactor(group) : 0.0;
        // An EEG channel at 1.0 against 0.0447 gets about 22.37. Channels that share a group but
        // differ in coefficient are all brought to the group's one factor this way.
        channel.refinement = factor > 0.0 && channel.coef > 0.0 ? channel.coef / factor : 1.0;
    }
    return true;
}

double CRecordingSource::GroupFactor(int group) const {
    for (std::uint16_t code : m_order) {
        const Channel& channel = m_channels.at(code);
        if (QEL::VY7::Device::_IndexItemD::IndexOf(code) == group && channel.coef > 0.0) {
            // The smaller value is the finer step: 1.0 becomes 0.0447, while 0.01 stays.
            const double factor =
                AtRecorderResolution(group) ? std::min(channel.coef, kRecorderFactor) : channel.coef;
            // What the recorder reports: a 32-bit float.
            return static_cast<float>(factor);
        }
    }
    return 0.0;
}

double CRecordingSource::StepValue(std::uint16_t code) const {
    const auto found = m_channels.find(code);
    if (found == m_channels.end())
        return 0.0;
    const Channel& channel = found->second;
    // Dividing by the refinement turns the folder's coefficient back into the group's factor: 1.0
    // with zoom 2 gives about 0.0894, which is 0.0447 x 2.
    return channel.coef * channel.zoom / channel.refinement;
}

std::vector<std::uint16_t> CRecordingSource::FastChannelCodes() const {
    std::vector<std::uint16_t> codes;
    for (std::uint16_t code : m_order) {
        if (IsFastCode(code) && codes.size() < 16)
            codes.push_back(code);
    }
    codes.resize(16, 0);
    return codes;
}

const CRecordingSource::Channel* CRecordingSource::Find(std::uint16_t code, int rateHz) const {
    const auto found = m_channels.find(code);
    // These checks guard the arithmetic in Stored, which divides by the rate and takes a remainder
    // by the sample count.
    if (found == m_channels.end() || rateHz <= 0 || found->second.samples.empty())
        return nullptr;
    return &found->second;
}

std::int32_t CRecordingSource::Stored(std::uint16_t code, std::uint64_t index, int rateHz,
                                      std::int32_t fallback) const {
    const Channel* channel = Find(code, rateHz);
    if (channel == nullptr)
        return fallback;
    // Multiplies before dividing to keep the fraction: for a 100 Hz channel read at 250 Hz, index
    // 5 gives 500 / 250 = sample 2.
    const std::uint64_t at =
        index * static_cast<std::uint64_t>(channel->frequencyHz) / static_cast<std::uint64_t>(rateHz);
    return channel->samples[at % channel->samples.size()];
}

std::int32_t CRecordingSource::Raw(std::uint16_t code, std::uint64_t index, int rateHz,
                                   std::int32_t fallback) const {
    const Channel* channel = Find(code, rateHz);
    if (channel == nullptr)
        return fallback;
    // A stored 32778 with zoom 2 gives 20, and a refinement of 22.37 makes that 447. The 32768
    // fallback is not reached, since Find has just succeeded with the same arguments.
    const std::int32_t raw = (Stored(code, index, rateHz, 32768) - 32768) * channel->zoom;
    return channel->refinement == 1.0 ? raw
                                      : static_cast<std::int32_t>(std::lround(raw * channel->refinement));
}

} // namespace QEL::Tools::Vy7Sim
