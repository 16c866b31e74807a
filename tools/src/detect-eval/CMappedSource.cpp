/*
 * Redirects reads by channel code: Map notes which inner channel a code stands for and lists a
 * copy of that channel under the code, and Read translates the code before it asks the inner
 * source.
 */
#include "tools/src/detect-eval/CMappedSource.h"

#include <algorithm>

namespace QEL::Tools::DetectEval {

CMappedSource::CMappedSource(CNightSource& inner) : m_inner(inner), m_channels(inner.Channels()) {}

bool CMappedSource::Map(std::uint32_t code, const std::string& label, std::string& error) {
    const std::uint32_t target = m_inner.CodeOfLabel(label);
    if (target == 0) {
        error = "no single channel of the recording is labelled \"" + label + "\"";
        return false;
    }
    // What the code meant before goes first, so a second Map replaces the first and Find cannot
    // stop at a stale entry.
    const auto read = [&](const SourceChannel& c) { return c.code == code; };
    m_channels.erase(std::remove_if(m_channels.begin(), m_channels.end(), read), m_channels.end());
    m_map.erase(std::remove_if(m_map.begin(), m_map.end(), [&](const auto& m) { return m.first == code; }),
                m_map.end());
    // Searched in the inner list, since an earlier Map may have removed the target's own entry
    // from m_channels.
    for (const SourceChannel& c : m_inner.Channels()) {
        if (c.code == target) {
            SourceChannel mapped = c;
            mapped.code = code;
            m_channels.push_back(mapped);
        }
    }
    m_map.emplace_back(code, target);
    return true;
}

bool CMappedSource::Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) {
    for (const auto& [asked, read] : m_map) {
        if (asked == code) {
            return m_inner.Read(read, fromMs, toMs, out);
        }
    }
    return m_inner.Read(code, fromMs, toMs, out);
}

} // namespace QEL::Tools::DetectEval
