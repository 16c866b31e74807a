/*
 * Works out which report templates fit a study, from its recorder model, its language and the data
 * recorded with it. List answers a PDF request with one item and sends a Word request to
 * SetItemData, which reads up to three folders through AppendFolder and ListTemplateFiles. A
 * folder that cannot be opened adds a message to the same listing, and the other folders are still
 * tried. Two results outlive a Word listing: the folder of the normal templates, and m_vtltData,
 * which goes from true to false and is not set back.
 */
#include "reportkit/dialogs/ReportTemplates.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "reportkit/ReportModule.h"

#include <algorithm>

namespace QEL::VY7::Report {

namespace fs = std::filesystem;

namespace {

// A case-sensitive search anywhere in the text, so "RQ-600A" matches "RQ-600".
bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The CPAP pressure channel of the recorders outside the main family.
constexpr int kPressureChannel = 16;

bool RecordingHasPressure(const std::string& folder) {
    if (folder.empty())
        return false;
    QEL::VY7::Buffer::CKXBuffer recording(3600, 0, 0);
    // The channel is asked for only after Open answered 1. Close follows in both cases.
    const bool has = recording.Open(folder, QEL::VY7::Buffer::CKXBuffer::kModeRead, nullptr, 0) == 1 &&
                     recording.HasChannel(kPressureChannel) == 1;
    recording.Close();
    return has;
}

} // namespace

bool IsNormalWordFamily(const std::string& family) {
    return family == kFamilyVY7Data || family == kFamilyWM5 || family == kFamilyKX1;
}

bool ListTemplateFiles(const fs::path& folder, const std::string& extension, std::vector<std::string>& names,
                       std::string* error) {
    // Cleared before the folder is opened, so a failure leaves no names of an earlier call.
    names.clear();
    std::error_code failure;
    fs::directory_iterator it(folder, failure);
    if (failure) {
        if (error != nullptr)
            *error = failure.message();
        return false;
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code ignored;
        // An entry whose type cannot be read counts as no regular file and is skipped.
        if (!entry.is_regular_file(ignored))
            continue;
        const std::string file = entry.path().filename().string();
        const std::size_t dot = file.rfind('.');
        // A dot at position 0 would leave an empty name. With "docx", "A.b.docx" gives "A.b",
        // while "A.DOCX" and ".docx" are passed over.
        if (dot == std::string::npos || dot == 0 || file.compare(dot + 1, std::string::npos, extension) != 0)
            continue;
        names.push_back(file.substr(0, dot));
    }
    // A directory iterator promises no order, so the names are sorted by their bytes.
    std::sort(names.begin(), names.end());
    return true;
}

OfficeChoice ChooseOffice(int found, int version) {
    OfficeChoice choice;
    choice.word = found != 0;
    choice.wordEnabled = found != 0;
    // Version 11 keeps doc and xls, version 12 gets docx and xlsx. With found at 0 the version
    // does not matter.
    if (found != 0 && version > 11) {
        choice.wordExt = "docx";
        choice.excelExt = "xlsx";
    }
    return choice;
}

CReportTemplateCatalog::CReportTemplateCatalog(const CReportInfo& info, fs::path templetRoot,
                                               std::string wordExt)
    : m_info(info), m_templetRoot(std::move(templetRoot)), m_wordExt(std::move(wordExt)) {}

bool CReportTemplateCatalog::OffersPdf() const {
    return Contains(m_info.GetDeviceType(), "RQ-600");
}

TemplateListing CReportTemplateCatalog::List(bool word) {
    TemplateListing listing;
    const std::string model = m_info.GetDeviceType();
    if (!word) {
        // The item carries the model as its text, and its family is one that IsNormalWordFamily
        // accepts.
        listing.items.push_back({model, kImageTemplate, kFamilyWM5});
        return listing;
    }
    // The first match decides. A model that matches no branch gets a message and no items, and
    // TemplateDir() stays as it was.
    if (Contains(model, "J8"))
        SetItemData(kFamilyVY7Data, kFamilyVY7Titration, listing);
    else if (Contains(model, "RQ-600") || Contains(model, "RQ-1000"))
        SetItemData(kFamilyVY7Data, kFamilyWM5Titration, listing);
    else
        listing.messages.push_back({"Unknown Device!", true});
    return listing;
}

void CReportTemplateCatalog::AppendFolder(const fs::path& folder, int image, const char* family,
                                          TemplateListing& listing) const {
    std::vector<std::string> names;
    std::string error;
    // Adds to the listing and clears nothing, so the order of the calls is the order of the items.
    if (!ListTemplateFiles(folder, m_wordExt, names, &error)) {
        // One message naming the folder and why it cannot be read.
        listing.messages.push_back(
            {ReportText("REPORT_ID_TIP_TEMPLATE_FOLDER_FAILED") + "\n" + folder.string() + "\n" + error,
             false});
        return;
    }
    for (const std::string& name : names)
        listing.items.push_back({name, image, family});
}

void CReportTemplateCatalog::SetItemData(const char* family, const char* titrationFamily,
                                         TemplateListing& listing) {
    const std::string language = m_info.GetLang();
    // Set before the folder is read, so TemplateDir() names it even when reading fails; for
    // example <root>/English/J8 Pro.
    m_templateDir = m_templetRoot / language / m_info.GetDeviceType();
    AppendFolder(m_templateDir, kImageTemplate, family, listing);
    // The argument just decides whether titration templates are looked for; the items below get
    // the family of their own folder.
    if (titrationFamily == nullptr || *titrationFamily == '\0')
        return;
    std::error_code error;
    // Once the database was found missing, later listings of this catalog leave its templates out
    // as well.
    if (!fs::exists(fs::path(m_info.GetGuidPath()) / "VtltDB", error))
        m_vtltData = false;
    if (m_vtltData)
        AppendFolder(m_templetRoot / language / "Titration", kImageTitration, kFamilyVY7Titration, listing);
    const unsigned code = static_cast<unsigned>(GetDeviceType(m_info.GetDeviceType().c_str()));
    // IsVY7 is tested first, so the recording is opened only for the other models.
    if (!IsVY7(code) && RecordingHasPressure(m_info.GetRawDataPath()))
        AppendFolder(m_templetRoot / language / "WM5Titration", kImageTitration, kFamilyWM5Titration,
                     listing);
}

} // namespace QEL::VY7::Report
