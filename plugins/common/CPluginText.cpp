/*
 * Static text conversions without shared state, built on CEncoding for the wide and UTF-8 forms.
 */
#include "plugins/common/CPluginText.h"

#include "foundation/uitoolkit/CEncoding.h"

using QEL::Util::CEncoding;

namespace QEL::VY7::Plugins {

std::filesystem::path CPluginText::WidePath(const wchar_t* path) {
    return std::filesystem::path(CEncoding::WideToUTF8(path));
}

std::string CPluginText::ToPrintableAscii(const std::string& utf8, std::size_t maxLength) {
    std::string out;
    // The length is tested before each append, so a maxLength of 0 gives an empty text. Each wide
    // character adds one byte.
    for (const wchar_t c : CEncoding::UTF8ToWide(utf8)) {
        if (out.size() >= maxLength)
            break;
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return out;
}

// Blanks inside the text stay; a text of blanks only becomes empty.
std::string CPluginText::TrimRight(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0' || text[end - 1] == '\t'))
        --end;
    return text.substr(0, end);
}

} // namespace QEL::VY7::Plugins
