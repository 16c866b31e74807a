/*
 * Finds, classifies and filters the entries of a recording folder by lower-cased name. Entries are
 * examined without following links, so a link shows up as a link even when its target is gone.
 * Directory walks use the error-code calls: an unreadable folder gives an empty or shorter result,
 * not an exception. ReadHead is the one method that opens a file, and does so through CPlainFile.
 */
#include "buffer/internal/CRecordingFolder.h"

#include "buffer/internal/CPlainFile.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace QEL::VY7::Buffer::internal {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

fs::path CRecordingFolder::Find(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::path exact = folder / name;
    // Looks at the entry itself, so a dangling link counts as found and its name is not treated as
    // free.
    if (fs::exists(fs::symlink_status(exact, ec)))
        return exact;
    const std::string wanted = Lower(name);
    // If several entries differ only in case, the first in directory order wins, and that order is
    // not specified.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == wanted)
            return it->path();
    }
    return exact;
}

int CRecordingFolder::Exists(const fs::path& folder, const std::string& name) {
    const EntryKind kind = KindOf(Find(folder, name));
    return kind == EntryKind::kFile || kind == EntryKind::kLink ? 1 : 0;
}

CRecordingFolder::EntryKind CRecordingFolder::KindOf(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    // An entry that cannot be examined counts as missing too.
    if (ec || !fs::exists(status))
        return EntryKind::kMissing;
    if (fs::is_symlink(status))
        return EntryKind::kLink;
    return fs::is_regular_file(status) ? EntryKind::kFile : EntryKind::kOther;
}

std::vector<CRecordingFolder::FileInfo>
CRecordingFolder::List(const fs::path& folder, const std::function<bool(const std::string&)>& nameFilter,
                       std::uint64_t minLength) {
    std::vector<FileInfo> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, which ends the loop: one unreadable entry is skipped and the walk
        // goes on.
        std::error_code fileEc;
        // is_regular_file follows links, so a link to a regular file would pass without the second
        // test.
        if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc) ||
            !nameFilter(it->path().filename().string()))
            continue;
        std::uint64_t length = it->file_size(fileEc);
        // A file of exactly minLength is left out, so callers may subtract that length and still
        // have at least one byte.
        if (fileEc || length <= minLength)
            continue;
        files.push_back({it->path(), length});
    }
    // Directory order is arbitrary, so sorting makes results repeatable. The order is that of
    // text, not numbers: "signal10.dat" comes before "signal2.dat".
    std::sort(files.begin(), files.end(), [](const FileInfo& a, const FileInfo& b) {
        return Lower(a.path.filename().string()) < Lower(b.path.filename().string());
    });
    return files;
}

bool CRecordingFolder::IsBareChannelFileName(const std::string& name) {
    const std::string lower = Lower(name);
    // "signal" and ".dat" take 10 characters, so 11 to 20 leave room for 1 to 10 digits. The
    // length test also keeps the subtractions below from wrapping.
    if (lower.size() < 11 || lower.size() > 20 || lower.compare(0, 6, "signal") != 0 ||
        lower.compare(lower.size() - 4, 4, ".dat") != 0)
        return false;
    const std::string digits = lower.substr(6, lower.size() - 10);
    return std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool CRecordingFolder::StartsWithSignal(const std::string& name) {
    // Also true for "Signal.time" and "SignalCfg.kxft"; a name shorter than six characters simply
    // compares unequal.
    return Lower(name).compare(0, 6, "signal") == 0;
}

bool CRecordingFolder::IsChannelFilePattern(const std::string& name) {
    const std::string lower = Lower(name);
    // Looser than IsBareChannelFileName: ".dat" may stand anywhere after "signal", so
    // "signal1.dat.bak" and "signal.dat" match.
    return lower.compare(0, 6, "signal") == 0 && lower.find(".dat", 6) != std::string::npos;
}

std::string CRecordingFolder::FindRecordingFile(const fs::path& folder) {
    auto isRecordingFile = [](const std::string& name) {
        const std::string lower = Lower(name);
        return lower == "signal.time" || lower == "signalcfg.kxft" || lower == "signalcfg.xml" ||
               IsBareChannelFileName(name);
    };
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const EntryKind kind = KindOf(it->path());
        const std::string name = it->path().filename().string();
        // Directories with such a name do not count. The name is returned as spelled in the
        // folder.
        if ((kind == EntryKind::kFile || kind == EntryKind::kLink) && isRecordingFile(name))
            return name;
    }
    return {};
}

int CRecordingFolder::ReadHead(const fs::path& file, FileDataHead& head) {
    CPlainFile f;
    unsigned char raw[FileDataHead::kSize];
    // kShareDenyNone leaves the access bits at 0, so the file is opened for reading. A file
    // shorter than a head fails in ReadAt.
    if (!f.Open(file, kShareDenyNone) || !f.ReadAt(0, raw, FileDataHead::kSize))
        return 0;
    return FileDataHead::Decode(raw, FileDataHead::kSize, head);
}

} // namespace QEL::VY7::Buffer::internal
