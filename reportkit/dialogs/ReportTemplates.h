#pragma once
// The report dialog's template list without a window: which templates fit a
// study's recorder model, in which family, and the output kind the document
// writer allows. The dialog shows the items and the messages; nothing here
// shows a window.

#include "reportkit/CReportInfo.h"
#include "reportkit/reportkit_export.h"

#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::Report {

// Family of a list item: which export a selected item runs.
inline constexpr const char* kFamilyVY7Data = "VY7Data"; // a normal Word report
inline constexpr const char* kFamilyWM5 = "WM5";         // the PDF item; a normal Word family too
inline constexpr const char* kFamilyKX1 = "KX1";         // a normal Word family (no listing makes it)
inline constexpr const char* kFamilyVY7Titration = "VY7Titration"; // ventilator titration report
inline constexpr const char* kFamilyWM5Titration = "WM5Titration"; // pressure-channel titration report

// The picture of an item: a report template, a titration template.
inline constexpr int kImageTemplate = 0;
inline constexpr int kImageTitration = 1;

// True for the families whose items run the normal Word export.
REPORTKIT_EXPORT bool IsNormalWordFamily(const std::string& family);

// The names (without the extension) of the files in `folder` whose text
// after the last '.' is exactly `extension` (case matters), sorted. False
// when the folder cannot be read; `error` then holds the system's text.
REPORTKIT_EXPORT bool ListTemplateFiles(const std::filesystem::path& folder, const std::string& extension,
                                        std::vector<std::string>& names, std::string* error = nullptr);

// What the document writer's answer means for the dialog.
struct OfficeChoice {
    bool word = false;        // the WORD radio on (else PDF)
    bool wordEnabled = false; // the WORD radio usable
    std::string wordExt = "doc";
    std::string excelExt = "xls";
};
REPORTKIT_EXPORT OfficeChoice ChooseOffice(int found, int version);

struct TemplateItem {
    std::string text;
    int image = kImageTemplate;
    std::string family;
};

// A message for the user: a language text already looked up, or (fixed) a
// text of the program itself.
struct TemplateMessage {
    std::string text;
    bool fixed = false;
};

struct TemplateListing {
    std::vector<TemplateItem> items;
    std::vector<TemplateMessage> messages;
};

class REPORTKIT_EXPORT CReportTemplateCatalog {
public:
    // `templetRoot`: the report-template folder (<root>/<Lang>/<model>/ ...).
    CReportTemplateCatalog(const CReportInfo& info, std::filesystem::path templetRoot, std::string wordExt);

    // The list of one output kind. Word: the normal templates of the model,
    // and the titration templates where the study has their data; PDF: one
    // item named after the model.
    TemplateListing List(bool word);

    // The folder of the normal templates, set by every Word listing (empty
    // before the first).
    const std::filesystem::path& TemplateDir() const { return m_templateDir; }
    // False once the record folder was found without its ventilator database.
    bool HasVtltData() const { return m_vtltData; }

    // Whether the PDF choice is offered for the study's model.
    bool OffersPdf() const;

private:
    void SetItemData(const char* family, const char* titrationFamily, TemplateListing& listing);
    void AppendFolder(const std::filesystem::path& folder, int image, const char* family,
                      TemplateListing& listing) const;

    CReportInfo m_info;
    std::filesystem::path m_templetRoot;
    std::string m_wordExt;
    std::filesystem::path m_templateDir;
    bool m_vtltData = true;
};

} // namespace QEL::VY7::Report
