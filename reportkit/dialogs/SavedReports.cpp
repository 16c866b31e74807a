/*
 * Lists the Word and PDF files of an analysis folder and its two titration folders, and opens,
 * deletes or renames them by row. Fill builds m_rows, and the other calls take an index into it
 * and refuse one past the end before they touch a file. Such an index holds until the next Fill.
 * Delete leaves its row in place, and Rename changes its row without sorting again, so the caller
 * decides when the rows move. Failures come back as return values, and a failed delete or rename
 * is logged too.
 */
#include "reportkit/dialogs/SavedReports.h"

#include "platform/log/CQelLog.h"
#include "reportkit/documents/CmyWord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QEL::VY7::Report {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    // Changes A to Z only and leaves other bytes alone, so the result depends on no locale and
    // UTF-8 names stay intact.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The type text of a lower-cased extension, empty for other files.
std::string TypeOf(const std::string& extension) {
    if (extension == "docx")
        return kTypeDocx;
    if (extension == "doc")
        return kTypeDoc;
    if (extension == "pdf")
        return kTypePdf;
    return {};
}

// The file's creation time where the file system keeps one, else its last
// change.
std::string CreatedText(const fs::path& path) {
    struct statx info {};
    std::time_t seconds = 0;
    // statx can succeed without a creation time; stx_mask tells whether stx_btime was filled. If
    // the call fails, seconds stays 0 and the text shows the start of 1970 in local time.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) == 0)
        seconds = (info.stx_mask & STATX_BTIME) != 0 ? static_cast<std::time_t>(info.stx_btime.tv_sec)
                                                     : static_cast<std::time_t>(info.stx_mtime.tv_sec);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Splits at the last '.'; the extension keeps its dot and its case.
void SplitName(const std::string& fileName, std::string& stem, std::string& extension) {
    // "a.b.PDF" gives "a.b" and ".PDF". Stem and extension joined always give the file name back.
    const std::size_t dot = fileName.rfind('.');
    stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
}

// Whether the folder holds a report <name>.<ext> of the same type, the
// extension in any case.
bool HasSameReport(const fs::path& folder, const std::string& name, const std::string& extension) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name.
    if (fs::exists(fs::symlink_status(folder / (name + extension), error)))
        return true;
    const std::string wanted = Lower(name + extension);
    // The extension may differ in case, the name may not. With "z" and ".PDF", an existing "z.pdf"
    // matches: both are "z.pdf" in lower case and the file begins with "z". "Z.pdf" fails the
    // second test.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (Lower(it->path().filename().string()) == wanted &&
            it->path().filename().string().compare(0, name.size(), name) == 0)
            return true;
    return false;
}

// Moves `from` to `to` without ever replacing `to`: 0, or the errno.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    // The kernel checks the target and moves the file in one step, so a file that appears after an
    // earlier check is not overwritten.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without the flag: a hard link fails on an existing name.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno;
    if (unlink(from.c_str()) != 0) {
        // The new link is taken away again so that the file keeps just its old name. The errno is
        // saved first because the second unlink may change it.
        const int failure = errno;
        unlink(to.c_str());
        return failure;
    }
    return 0;
}

} // namespace

void ListSavedReports(const fs::path& folder, std::vector<SavedReport>& records) {
    records.clear();
    std::error_code error;
    // A failing step ends the loop, and the records found up to then stay. A missing folder starts
    // with the error set and gives none.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored))
            continue;
        const std::string fileName = it->path().filename().string();
        std::string stem;
        std::string extension;
        SplitName(fileName, stem, extension);
        // substr(1) drops the dot, so "b.PDF" is looked up as "pdf". A name without a dot, or
        // ending in one, has no type and is skipped.
        const std::string type = extension.empty() ? std::string() : TypeOf(Lower(extension.substr(1)));
        if (type.empty())
            continue;
        records.push_back({stem, CreatedText(it->path()), type, fileName});
    }
    std::sort(records.begin(), records.end(),
              [](const SavedReport& a, const SavedReport& b) { return a.fileName < b.fileName; });
}

bool IsValidReportName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // Read as unsigned, the bytes of UTF-8 letters lie above 0x7F and pass both tests.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F)
            return false;
        if (std::strchr("/\\:*?\"<>|", c) != nullptr)
            return false;
    }
    return true;
}

CSavedReportList::CSavedReportList(fs::path analysisFolder) : m_folder(std::move(analysisFolder)) {}

void CSavedReportList::Fill() {
    m_rows.clear();
    // This order is the order of the rows; the sorting by file name holds within one folder.
    const std::pair<SavedReportKind, fs::path> folders[] = {
        {SavedReportKind::Report, m_folder},
        {SavedReportKind::Titration, m_folder / "Titration"},
        {SavedReportKind::WM5Titration, m_folder / "WM5Titration"},
    };
    for (const auto& [kind, folder] : folders) {
        std::vector<SavedReport> records;
        ListSavedReports(folder, records);
        for (SavedReport& record : records)
            m_rows.push_back({kind, folder, std::move(record)});
    }
}

bool CSavedReportList::Open(std::size_t row) const {
    if (row >= m_rows.size())
        return false;
    return OpenDocument(m_rows[row].Path());
}

bool CSavedReportList::Delete(std::size_t row) {
    if (row >= m_rows.size())
        return false;
    const fs::path path = m_rows[row].Path();
    // unlink, not remove: a row never names a folder, and one must not go.
    if (unlink(path.c_str()) != 0) {
        QEL_LOG_WARN("report: cannot delete %s: %s", path.string().c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

RenameResult CSavedReportList::Rename(std::size_t row, const std::string& newName) {
    if (row >= m_rows.size() || !IsValidReportName(newName))
        return RenameResult::Failed;
    SavedReportRow& entry = m_rows[row];
    std::string stem;
    std::string extension;
    SplitName(entry.report.fileName, stem, extension);
    // An unchanged name counts as renamed. Without this test the row's own file would be found
    // below and give Exists.
    if (newName == stem)
        return RenameResult::Renamed;
    if (HasSameReport(entry.folder, newName, extension))
        return RenameResult::Exists;
    const fs::path target = entry.folder / (newName + extension);
    const int failure = RenameNoReplace(entry.Path(), target);
    // The name can be taken between the check above and the move, so the move may still report an
    // existing target.
    if (failure == EEXIST || failure == ENOTEMPTY)
        return RenameResult::Exists;
    if (failure != 0) {
        QEL_LOG_WARN("report: cannot rename %s: %s", entry.Path().string().c_str(), std::strerror(failure));
        return RenameResult::Failed;
    }
    // Both fields change together: name is what the list shows, while Path() is built from
    // fileName.
    entry.report.name = newName;
    entry.report.fileName = newName + extension;
    return RenameResult::Renamed;
}

} // namespace QEL::VY7::Report
