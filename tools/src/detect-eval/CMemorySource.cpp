/*
 * Serves whole seconds of samples from memory, with m_channels and m_samples as parallel lists
 * that Add extends together. The constructor lays down the time axis, and Read turns a span in ms
 * into second indices and then into sample offsets. MarkRecorded and Samples find a channel only
 * after Add has supplied it.
 */
#include "tools/src/detect-eval/CMemorySource.h"

#include <algorithm>

namespace QEL::Tools::DetectEval {

CMemorySource::CMemorySource(unsigned int deviceType, int seconds) : m_deviceType(deviceType) {
    for (int s = 0; s < seconds; ++s) {
        m_times.push_back(s * 1000);
    }
}

void CMemorySource::Add(std::uint32_t code, int rate, std::vector<std::uint16_t> samples, std::string label) {
    m_channels.push_back({code, rate, std::move(label)});
    m_samples.push_back(std::move(samples));
}

bool CMemorySource::MarkRecorded(std::uint32_t code, double stepValue) {
    for (SourceChannel& c : m_channels) {
        if (c.code == code) {
            c.stepValue = stepValue;
            c.afterDcRemoval = true;
            return true;
        }
    }
    return false;
}

bool CMemorySource::Read(std::uint32_t code, int fromMs, int toMs, std::vector<std::uint16_t>& out) {
    out.clear();
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        if (m_channels[c].code != code) {
            continue;
        }
        const int seconds = static_cast<int>(m_times.size());
        // First second at or after fromMs; seconds before the last one at or before toMs.
        const int first = std::max(0, (fromMs + 999) / 1000);
        // With 10 seconds stored, 1500 to 9000 ms gives first 2 and last 9, so seconds 2 to 8 are
        // copied. The cap at seconds - 1 keeps the last stored second out of reach.
        const int last = std::min(seconds - 1, toMs / 1000);
        if (last <= first) {
            return false;
        }
        const std::size_t rate = static_cast<std::size_t>(m_channels[c].rate);
        const std::vector<std::uint16_t>& v = m_samples[c];
        // A channel may hold fewer samples than the time axis has room for; a span wholly past its
        // end comes out empty and returns false.
        const std::size_t a = std::min(v.size(), first * rate);
        const std::size_t b = std::min(v.size(), last * rate);
        out.assign(v.begin() + static_cast<std::ptrdiff_t>(a), v.begin() + static_cast<std::ptrdiff_t>(b));
        return !out.empty();
    }
    return false;
}

// The pointer holds only until the next Add, which may move the vectors.
std::vector<std::uint16_t>* CMemorySource::Samples(std::uint32_t code) {
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        if (m_channels[c].code == code) {
            return &m_samples[c];
        }
    }
    return nullptr;
}

std::size_t CMemorySource::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& v : m_samples) {
        bytes += v.size() * sizeof(std::uint16_t);
    }
    return bytes;
}

} // namespace QEL::Tools::DetectEval
