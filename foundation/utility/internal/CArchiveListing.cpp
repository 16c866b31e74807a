#include "foundation/utility/internal/CArchiveListing.h"

#include <charconv>
#include <map>
#include <sstream>

namespace QEL::Util {

namespace {

constexpr char kSeparatorLine[] = "----------";

// An archive path is safe when it stays below the folder it is unpacked into.
bool IsSafeEntryPath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            if (part == "..")
                return false;
            part.clear();
        } else {
            part += path[i];
        }
    }
    return true;
}

// "A lrwxrwxrwx": the Unix mode part of the attributes names a link.
bool IsLinkAttributes(const std::string& attributes) {
    std::istringstream words(attributes);
    std::string word;
    while (words >> word) {
        if (word.size() == 10 && word.front() == 'l')
            return true;
    }
    return false;
}

// "D drwxr-xr-x", or "Folder = +" in the formats that say so.
bool IsFolder(const std::map<std::string, std::string>& entry) {
    const auto folder = entry.find("Folder");
    if (folder != entry.end() && folder->second == "+")
        return true;
    const auto attributes = entry.find("Attributes");
    return attributes != entry.end() && !attributes->second.empty() && attributes->second.front() == 'D';
}

// Why one entry is refused, adding what it declares to `total`; empty when it is not.
std::string EntryFault(const std::map<std::string, std::string>& entry, std::uint64_t& total) {
    const auto path = entry.find("Path");
    const std::string name = path != entry.end() ? path->second : std::string();
    if (path == entry.end() || !IsSafeEntryPath(name))
        return "the entry \"" + name + "\" would lie outside the target folder";
    for (const auto& [key, value] : entry) {
        if ((key == "Attributes" || key == "Mode") && IsLinkAttributes(value))
            return "the entry \"" + name + "\" is a link";
        // "Link", "Symbolic Link", "Hard Link": any link may point outside.
        if (key.find("Link") != std::string::npos && !value.empty())
            return "the entry \"" + name + "\" is a link";
        // The suite never encrypts archives; the program would wait for a password.
        if (key == "Encrypted" && value == "+")
            return "the entry \"" + name + "\" is encrypted";
    }
    const auto size = entry.find("Size");
    std::uint64_t bytes = 0;
    if (size != entry.end() && !size->second.empty()) {
        const char* first = size->second.data();
        const char* last = first + size->second.size();
        const auto [end, error] = std::from_chars(first, last, bytes);
        if (error != std::errc() || end != last)
            return "the entry \"" + name + "\" declares its size as \"" + size->second + "\"";
    } else if (!IsFolder(entry)) {
        return "the entry \"" + name + "\" declares no size";
    }
    total = bytes > UINT64_MAX - total ? UINT64_MAX : total + bytes;
    return {};
}

} // namespace

std::string CArchiveListing::UnpackFault(const std::string& listing, const Room& room) {
    std::istringstream lines(listing);
    std::string line;
    bool inEntries = false;
    std::uint64_t total = 0;
    std::map<std::string, std::string> entry;
    auto endEntry = [&]() -> std::string {
        if (entry.empty())
            return {};
        std::string fault = EntryFault(entry, total);
        entry.clear();
        return fault;
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!inEntries) {
            inEntries = line == kSeparatorLine;
            continue;
        }
        if (line.empty()) {
            if (std::string fault = endEntry(); !fault.empty())
                return fault;
            continue;
        }
        const std::size_t equals = line.find(" = ");
        if (equals == std::string::npos) {
            // A key with an empty value, should the blank after its "=" be missing.
            if (line.size() >= 2 && line.compare(line.size() - 2, 2, " =") == 0)
                entry[line.substr(0, line.size() - 2)] = std::string();
            continue;
        }
        // A key met again starts the next entry, whatever separates them.
        const std::string key = line.substr(0, equals);
        if (key == "Path" && !entry.empty())
            if (std::string fault = endEntry(); !fault.empty())
                return fault;
        entry[key] = line.substr(equals + 3);
    }
    if (std::string fault = endEntry(); !fault.empty())
        return fault;
    if (!inEntries)
        return "its listing holds no entries";
    if (total > room.ceilingBytes)
        return "its entries declare " + std::to_string(total) + " bytes, more than the " +
               std::to_string(room.ceilingBytes) + " bytes any study of the suite holds";
    if (total > room.freeBytes)
        return "its entries declare " + std::to_string(total) + " bytes, more than the " +
               std::to_string(room.freeBytes) + " bytes free where it is unpacked";
    return {};
}

} // namespace QEL::Util
