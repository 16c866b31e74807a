/*
 * Parses a language file line by line into a map of header fields and a map of unescaped texts.
 * Each read starts by clearing what the last one left. Every line loses its line end before it is
 * parsed; the parser drops blank lines and comments, logs and skips malformed ones, and stores the
 * rest. The first accepted text line closes the header: later header lines are refused, and a
 * header-only read stops there.
 */
#include "platform/langpack/internal/CLangFile.h"

#include "platform/log/CQelLog.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace QEL::LANGPACK {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        unsigned int cp = 0;
        // Smallest code point that needs this many bytes; a lower result is an overlong form. C0
        // 80 decodes to 0, below 0x80, and is refused.
        unsigned int minCp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, minCp = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, minCp = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, minCp = 0x10000;
        } else {
            return false;
        }
        // The last continuation byte sits at `i + extra`, so that index must lie inside the text;
        // this keeps the loop below within bounds.
        if (i + extra >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // ED A0 80 decodes to 0xD800, the first surrogate, and fails here.
        if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[i + 1]) {
            case 'n':
                out += '\n';
                ++i;
                break;
            case 't':
                out += '\t';
                ++i;
                break;
            case '\\':
                out += '\\';
                ++i;
                break;
            default:
                // Unknown escapes stay as written rather than losing a character.
                out += '\\';
                break;
        }
    }
    return out;
}

} // namespace

bool CLangFile::Read(const std::filesystem::path& path, Extent extent) {
    m_header.clear();
    m_texts.clear();
    m_inTexts = false;

    std::error_code ec;
    // Asked before opening so that a folder is refused too; the error-code form reports a failed
    // query as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        QEL_LOG_ERROR("language file %s is missing or not a file", path.string().c_str());
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        QEL_LOG_ERROR("cannot open language file %s", path.string().c_str());
        return false;
    }

    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string_view view(line);
        // Left in place, the mark would become part of the first line's key or hide its '#' or
        // '@'.
        if (lineNo == 1 && view.starts_with(kBom))
            view.remove_prefix(kBom.size());
        if (!view.empty() && view.back() == '\r')
            view.remove_suffix(1);
        ParseLine(view, lineNo, path);
        // A malformed line does not set the flag, so reading goes on past it to later header
        // lines.
        if (extent == Extent::HeaderOnly && m_inTexts)
            break;
    }
    // The loop also ends at end of file, which is no error; `bad` reports a real read failure.
    if (in.bad()) {
        QEL_LOG_ERROR("read error in language file %s", path.string().c_str());
        return false;
    }
    return true;
}

void CLangFile::ParseLine(std::string_view line, int lineNo, const std::filesystem::path& path) {
    const std::string_view trimmed = Trim(line);
    // Comments are dropped before the UTF-8 check, so their bytes may be in any encoding.
    if (trimmed.empty() || trimmed.front() == '#' || trimmed.front() == ';')
        return;

    const char* reason = nullptr;
    const std::size_t eq = line.find('=');
    const bool isHeader = trimmed.front() == '@';
    std::string_view key = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(0, eq));
    if (isHeader)
        key.remove_prefix(1);

    if (!IsValidUtf8(line))
        reason = "text is not UTF-8";
    else if (eq == std::string_view::npos)
        reason = "no '='";
    else if (key.empty())
        reason = "empty key";
    else if (key.find_first_of(" \t") != std::string_view::npos)
        reason = "blank inside the key";
    else if (isHeader && m_inTexts)
        reason = "header line after the texts";

    if (reason) {
        QEL_LOG_WARN("%s:%d: line skipped (%s)", path.string().c_str(), lineNo, reason);
        return;
    }

    // Split at the first '=', so `equals=a=b` keeps "a=b" whole as its value.
    const std::string_view value = line.substr(eq + 1);
    if (isHeader) {
        // Header values are trimmed and their backslashes left alone, unlike texts; a repeated
        // field replaces the earlier one without a warning.
        m_header[std::string(key)] = std::string(Trim(value));
        return;
    }
    m_inTexts = true;
    // An existing entry is left as it is here and overwritten below, which lets the repeat be
    // noticed first.
    auto [it, inserted] = m_texts.try_emplace(std::string(key));
    if (!inserted)
        QEL_LOG_WARN("%s:%d: key %s given again; the later text is used", path.string().c_str(), lineNo,
                     it->first.c_str());
    it->second = Unescape(value);
}

std::string CLangFile::Header(std::string_view field) const {
    auto it = m_header.find(field);
    return it == m_header.end() ? std::string() : it->second;
}

} // namespace QEL::LANGPACK
