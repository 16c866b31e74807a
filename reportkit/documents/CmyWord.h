#pragma once
// The Word side of the reports, written directly into the .docx package: no
// office program is driven. Marker texts are found case-insensitively even
// when the template editor split them over several runs of one paragraph;
// the replacement keeps the formatting of the run where the marker starts.
// Body, tables, headers and footers are searched, in that order.
//
// Copies share one opened document, so the marker fillers can take the
// wrapper by value. Results are 1 for success and 0 for failure.

#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace QEL::VY7::Report {

// How "show" opens a saved report: the desktop's default handler in the
// programs, a recorder in tests. It answers whether a program took the file.
using DocumentOpener = std::function<bool(const std::filesystem::path&)>;
REPORTKIT_EXPORT void SetDocumentOpener(DocumentOpener opener);
// False when no program opens the file (the desktop has none for its kind).
REPORTKIT_EXPORT bool OpenDocument(const std::filesystem::path& path);
// Opens a made report; when no program takes it, tells the user over `owner`
// where the file is.
REPORTKIT_EXPORT void ShowDocument(QWidget* owner, const std::filesystem::path& path);

// The edition text of an Office version number.
REPORTKIT_EXPORT std::string OfficeEditionText(int version);
// The writer built in here stands for Word: always found, version 16, so
// the reports are written as "docx"/"xlsx". `text` receives the edition.
REPORTKIT_EXPORT int GetOfficeVersion(std::string& text, int& version);

class REPORTKIT_EXPORT CmyWord {
public:
    CmyWord();
    virtual ~CmyWord();
    CmyWord(const CmyWord&) = default;
    CmyWord& operator=(const CmyWord&) = default;

    int Open(const std::filesystem::path& path, int readOnly, int addToRecent);
    bool IsOpen() const;
    // True when at least one occurrence was replaced; the selection moves to
    // where the first one stood.
    bool ReplaceText(const std::string& findText, const std::string& replaceWith);
    // The workbook replaces the first occurrence of findText and stands in a
    // new paragraph after it; nothing happens when the text is not found.
    void InsertExcelObject(const std::string& findText, const std::filesystem::path& path,
                           const std::filesystem::path& previewPicture);
    // Inserts the picture at the selection; a missing or unreadable file is skipped.
    void InsertPicture(const std::filesystem::path& path);
    int GoToBookmark(const std::string& name);
    // Saves the document, then opens it with the default handler.
    void Show();
    int SaveAs(const std::filesystem::path& path, int format);
    void Save();

    // The visible text of every searched part, paragraphs separated by
    // newlines (for checks and logs).
    std::string Text() const;

private:
    struct State;
    bool Replace(const std::string& findText, const std::string& replaceWith, bool all);
    std::shared_ptr<State> m_state;
};

} // namespace QEL::VY7::Report
