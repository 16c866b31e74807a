/*
 * Decodes UTF-8 by hand: the lead byte fixes the sequence length and each continuation byte adds
 * six bits.
 */
#include "platform/download/internal/WideText.h"

namespace QEL::Download {

std::wstring WideOfUtf8(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t point = lead;
        if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            point = lead & 0x07;
        } else if (lead >= 0xE0) {
            extra = lead < 0xF0 ? 2 : -1;
            point = lead & 0x0F;
        } else if (lead >= 0xC0) {
            extra = 1;
            point = lead & 0x1F;
        } else if (lead >= 0x80) {
            extra = -1;
        }
        // The whole sequence must lie inside the text: E2 82 at the very end needs a third byte
        // and is refused before reading past it. An extra of -1 marks a byte that cannot lead.
        bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        // Skipping just one byte lets decoding pick up at the next: C3 41 becomes U+FFFD followed
        // by A.
        if (!valid) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(point));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace QEL::Download
