/*
 * Reads and changes single keys in INI files, keeping the text of the other lines. Both directions
 * split the file with ReadProfile and locate the line with FindSection and FindKey, which ignore
 * ASCII case and take the first match. A read unquotes the value found; a write replaces or
 * inserts a line, joins the lines again with the file's byte order mark and line end, and passes
 * the whole text to WriteAtomically. Exceptions on the way become the default value or false.
 */
#include "platform/win32/PrivateProfile.h"

#include "platform/win32/CNoFollowFolder.h"
#include "platform/win32/CPartialFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QEL::Win32 {

namespace {

// What is needed to write a file back in its own style; the defaults serve a file that does not
// exist yet.
struct ProfileText {
    std::vector<std::string> lines; // without line ends
    std::string lineEnd = "\n";
    bool hasBom = false;
};

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

char LowerAscii(char c) {
    // ASCII only, so the result does not depend on the locale; the bytes of other UTF-8 letters
    // must match exactly, and "Ä" differs from "ä".
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::optional<ProfileText> ReadProfile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // An unreadable file gives nullopt, an empty one a text without lines;
    // WritePrivateProfileString relies on the difference.
    if (!in)
        return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    std::string content = all.str();
    ProfileText text;
    if (content.rfind("\xEF\xBB\xBF", 0) == 0) {
        text.hasBom = true;
        content.erase(0, 3);
    }
    // A single CRLF anywhere selects CRLF for the whole file, so a file with mixed line ends
    // becomes uniform at the next write.
    if (content.find("\r\n") != std::string::npos)
        text.lineEnd = "\r\n";
    std::size_t start = 0;
    // A final line end adds no empty line: "a=1\nb=2\n" gives two lines, the same as without the
    // last "\n".
    while (start < content.size()) {
        auto end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text.lines.push_back(std::move(line));
        start = end + 1;
    }
    return text;
}

// The section name when the line is a section head.
std::optional<std::string> SectionOf(const std::string& line) {
    const std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[')
        return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string::npos)
        return std::nullopt;
    // Text after the first "]" is ignored: "[ Net ] ; main" gives "Net".
    return Trim(trimmed.substr(1, close - 1));
}

bool IsComment(const std::string& trimmed) {
    // Expects trimmed text and looks at its first character only, so a ";" after a value belongs
    // to the value: "a=1 ; x" holds "1 ; x".
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// Key and raw value when the line is an assignment.
std::optional<std::pair<std::string, std::string>> EntryOf(const std::string& line) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || IsComment(trimmed) || trimmed.front() == '[')
        return std::nullopt;
    // The first "=" splits the line, so "url=a=b" has the key "url" and the value "a=b".
    const auto eq = trimmed.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    return std::make_pair(Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1)));
}

std::string Unquote(const std::string& value) {
    // Removes one matching pair, after trimming, so quotes are the way to keep outer blanks in a
    // value. A lone quote character stays.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Index range [first, end) of the lines in the first section with this name;
// `first` is the head line.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const ProfileText& text,
                                                               const std::string& section) {
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const auto name = SectionOf(text.lines[i]);
        if (!name || !EqualNoCase(*name, section))
            continue;
        // The range runs to the next section head or the end of the file: for "[A]", "x=1", "[B]"
        // the section A is [0, 2).
        std::size_t end = i + 1;
        while (end < text.lines.size() && !SectionOf(text.lines[end]))
            ++end;
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const ProfileText& text, std::size_t first, std::size_t end,
                                   const std::string& key) {
    // Starts below the head line. The index is returned, not the value, so that a write can
    // replace the line.
    for (std::size_t i = first + 1; i < end; ++i) {
        const auto entry = EntryOf(text.lines[i]);
        if (entry && EqualNoCase(entry->first, key))
            return i;
    }
    return std::nullopt;
}

bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The whole file written as the suite's partial file beside it (see
// CPartialFile: what a writer killed halfway leaves is known and removed at
// the next write) and renamed into place; the folder is reached without
// following a link another user may have put on the way.
bool WriteAtomically(const std::filesystem::path& file, const std::string& content) {
    CNoFollowFolder folder;
    std::string why;
    if (!file.has_filename() || !folder.Open(file.parent_path(), CNoFollowFolder::Missing::Refuse, why))
        return false;
    const std::string name = file.filename().string();
    CPartialFile::RemoveAbandoned(folder.Descriptor(), name);
    std::string partial;
    // Mode 0600 keeps the half-written file from other users; the final permissions are set once
    // the content is complete.
    const int fd = CPartialFile::Create(folder.Descriptor(), name, 0600, partial);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round offers
        // the remaining 5904 from offset 4096. A result of 0 counts as failure, so the loop cannot
        // spin.
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<std::size_t>(n);
    }
    // Keep the permissions of a file that is replaced.
    struct stat existing {};
    // The entry itself is examined, not a link's target. A link or a missing file leads to 0644,
    // and the rename below replaces the link, not what it points to.
    if (ok && ::fstatat(folder.Descriptor(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    else if (ok)
        ::fchmod(fd, 0644);
    // The content must reach the disk before the rename; otherwise a power loss could leave the
    // final name on a file with missing data.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    // Renamed while its lock is held, so no sweep takes it for an abandoned one.
    if (ok && ::renameat(folder.Descriptor(), partial.c_str(), folder.Descriptor(), name.c_str()) != 0)
        ok = false;
    if (!ok)
        ::unlinkat(folder.Descriptor(), partial.c_str(), 0);
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

} // namespace

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::filesystem::path& file) {
    try {
        const auto text = ReadProfile(file);
        if (!text)
            return defaultValue;
        // Names in the file are trimmed when parsed, so the arguments are trimmed too; " Net "
        // finds "[Net]".
        const auto range = FindSection(*text, Trim(section));
        if (!range)
            return defaultValue;
        const auto line = FindKey(*text, range->first, range->second, Trim(key));
        if (!line)
            return defaultValue;
        // The entry is there, since FindKey returns only lines that EntryOf accepts. A key with
        // nothing after "=" gives an empty string, not the default.
        return Unquote(EntryOf(text->lines[*line])->second);
    } catch (...) {
        return defaultValue;
    }
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::filesystem::path& file) {
    // A missing key gives an empty string here, which fails the digit check below and so returns
    // the default. Digits are read up to the first other character: "12px" gives 12, "0x10" gives
    // 0 and "abc" the default.
    const std::string value = GetPrivateProfileString(section, key, std::string(), file);
    std::size_t pos = 0;
    bool negative = false;
    if (pos < value.size() && (value[pos] == '-' || value[pos] == '+')) {
        negative = value[pos] == '-';
        ++pos;
    }
    if (pos >= value.size() || value[pos] < '0' || value[pos] > '9')
        return defaultValue;
    long long magnitude = 0;
    for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + (value[pos] - '0');
        // The cap is one above INT_MAX because its negative is INT_MIN: "-99999999999" gives
        // INT_MIN, and the same digits without the sign are cut to INT_MAX below.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            magnitude = static_cast<long long>(INT_MAX) + 1; // saturate, keeps going without overflow
    }
    const long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX)
        return INT_MAX;
    return static_cast<int>(result);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::filesystem::path& file) {
    const std::string sectionName = Trim(section);
    const std::string keyName = Trim(key);
    // Refuses what would not read back as the same entry: a line break splits the line, "]" ends
    // the section name early, "=" moves the split, and a key starting with "[", ";" or "#" turns
    // into a head or a comment. A value may contain "=".
    if (sectionName.empty() || keyName.empty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.find(']') != std::string::npos ||
        keyName.find('=') != std::string::npos || keyName.front() == '[' || IsComment(keyName))
        return false;
    try {
        ProfileText text;
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) {
            auto existing = ReadProfile(file);
            // Going on with an empty text would replace the existing file with this one entry.
            if (!existing)
                return false;
            text = std::move(*existing);
        }
        const std::string entry = keyName + "=" + value;
        if (const auto range = FindSection(text, sectionName)) {
            if (const auto line = FindKey(text, range->first, range->second, keyName)) {
                // Keep the key as the file spells it.
                text.lines[*line] = EntryOf(text.lines[*line])->first + "=" + value;
            } else {
                // After the section's last non-blank line, so blank separators stay below it.
                std::size_t insertAt = range->second;
                // With the head at 0, "a=1" at 1, a blank at 2 and the next head at 3, the entry
                // goes in at 2. The lower bound keeps it below the head when the section holds
                // only blanks.
                while (insertAt > range->first + 1 && Trim(text.lines[insertAt - 1]).empty())
                    --insertAt;
                text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
            }
        } else {
            // Sets a new section off with one blank line, unless the file is empty or already ends
            // in one.
            if (!text.lines.empty() && !Trim(text.lines.back()).empty())
                text.lines.emplace_back();
            text.lines.push_back("[" + sectionName + "]");
            text.lines.push_back(entry);
        }
        std::string content = text.hasBom ? "\xEF\xBB\xBF" : "";
        // The last line gets a line end too, even if the file had none there.
        for (const auto& line : text.lines)
            content += line + text.lineEnd;
        return WriteAtomically(file, content);
    } catch (...) {
        return false;
    }
}

} // namespace QEL::Win32
