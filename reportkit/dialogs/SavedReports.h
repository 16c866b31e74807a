#pragma once
// The saved-reports list without a window: the Word and PDF files of an
// analysis folder and of its two titration sub-folders, and what the user
// does to a row (open, delete, rename). Each row keeps the real file name it
// was listed with, so the file acted on is always the one the row shows.

#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Report {

// Type texts of the list.
inline constexpr const char* kTypeDocx = "Word (*.docx)";
inline constexpr const char* kTypeDoc = "Word 97-2003(*.doc)";
inline constexpr const char* kTypePdf = "PDF (*.pdf)";

struct SavedReport {
    std::string name;     // the file name up to the last '.'
    std::string created;  // "%Y-%m-%d %H:%M:%S", local time
    std::string typeText; // kTypeDocx, kTypeDoc or kTypePdf
    std::string fileName; // the file's real name, extension as written
};

// The reports of one folder, sorted by file name; a missing folder gives none.
REPORTKIT_EXPORT void ListSavedReports(const std::filesystem::path& folder,
                                       std::vector<SavedReport>& records);

// Where a row's report lies: the analysis folder, Titration/, WM5Titration/.
enum class SavedReportKind { Report = 1, Titration = 2, WM5Titration = 3 };

struct SavedReportRow {
    SavedReportKind kind = SavedReportKind::Report;
    std::filesystem::path folder;
    SavedReport report;
    std::filesystem::path Path() const { return folder / report.fileName; }
};

// True for a typed report name that is one usable file-name component: not
// empty, not "." or "..", without path separators, control characters or
// the characters the other platforms reserve (: * ? " < > |).
REPORTKIT_EXPORT bool IsValidReportName(const std::string& name);

enum class RenameResult { Renamed, Exists, Failed };

class REPORTKIT_EXPORT CSavedReportList {
public:
    explicit CSavedReportList(std::filesystem::path analysisFolder);

    // Lists the analysis folder, then Titration/, then WM5Titration/.
    void Fill();
    const std::vector<SavedReportRow>& Rows() const { return m_rows; }
    const std::filesystem::path& Folder() const { return m_folder; }

    // Hands the row's file to the document opener; false for no such row
    // and when no program took it.
    bool Open(std::size_t row) const;
    // Deletes the row's file; false when it could not be deleted. The list
    // is not filled again here.
    bool Delete(std::size_t row);
    // Renames the row's file to <newName><its extension> in its own folder.
    // Never replaces a file: an existing report of that name and type gives
    // Exists. A name that is not one component, or a failing rename, gives
    // Failed. On success the row takes the new name.
    RenameResult Rename(std::size_t row, const std::string& newName);

private:
    std::filesystem::path m_folder;
    std::vector<SavedReportRow> m_rows;
};

} // namespace QEL::VY7::Report
