/*
 * Finds channels by code or by label in whatever list Channels() returns, so the sources share one
 * set of rules; the first channel with a code wins.
 */
#include "tools/src/detect-eval/CNightSource.h"

#include <algorithm>
#include <cctype>

namespace QEL::Tools::DetectEval {

// A channel listed with rate 0 counts as missing here, though Find still returns it.
bool CNightSource::Has(std::uint32_t code) const {
    return RateOf(code) > 0;
}

int CNightSource::RateOf(std::uint32_t code) const {
    const SourceChannel* channel = Find(code);
    return channel != nullptr ? channel->rate : 0;
}

const SourceChannel* CNightSource::Find(std::uint32_t code) const {
    for (const SourceChannel& c : Channels()) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

namespace {

std::string Folded(const std::string& text) {
    std::size_t a = 0;
    std::size_t b = text.size();
    // The cast matters: isspace is undefined for the negative values a plain char can give.
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])) != 0) {
        ++a;
    }
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])) != 0) {
        --b;
    }
    std::string out = text.substr(a, b - a);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

std::uint32_t CNightSource::CodeOfLabel(const std::string& label) const {
    const std::string wanted = Folded(label);
    if (wanted.empty()) {
        return 0;
    }
    // An exact match wins at once, even after partial ones. Otherwise "c4" finds "C4-M1" only
    // while no other label contains it.
    std::uint32_t partial = 0;
    int partials = 0;
    for (const SourceChannel& c : Channels()) {
        const std::string have = Folded(c.label);
        if (have == wanted) {
            return c.code;
        }
        if (have.find(wanted) != std::string::npos) {
            partial = c.code;
            ++partials;
        }
    }
    return partials == 1 ? partial : 0;
}

} // namespace QEL::Tools::DetectEval
