/*
 * Lets the user pick report templates and runs the exports for them. The constructor builds the
 * widgets and an exports object with default fields; the first show fills those fields, picks Word
 * or PDF from the Office version found, and creates the template catalog. InitControls then
 * refills the list from the catalog, again after each radio click, and the create button reads the
 * selected items back to choose an export for each. The progress and trend helpers are owned here
 * and lent to the exports as plain pointers, so they must outlive them.
 */
#include "reportkit/dialogs/CReportKitDlg.h"

#include "platform/langpack/CLangPackHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/WindowFunctions.h"
#include "reportkit/ReportModule.h"
#include "reportkit/dialogs/CLoadingTool.h"
#include "reportkit/dialogs/CReportViewDlg.h"
#include "reportkit/documents/CmyWord.h"
#include "studystore/CSystemConfigDao.h"
#include "suitecommon/CAppPath.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace QEL::VY7::Report {

namespace fs = std::filesystem;

namespace {

using QEL::UI::CMessageBox;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;

// Data kept on each list item beside its visible text; the create button reads the family back to
// choose the export.
constexpr int kFamilyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

QString Text(const char* key) {
    return QString::fromStdString(ReportText(key));
}

// A page with a folded corner; the titration picture carries a pressure wave.
QIcon TemplateIcon(int image) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF page({QPointF(6, 2), QPointF(21, 2), QPointF(27, 8), QPointF(27, 30), QPointF(6, 30)});
    painter.setPen(QPen(QColor(0x40, 0x60, 0x90), 1.2));
    painter.setBrush(Qt::white);
    painter.drawPolygon(page);
    // The page outline cuts its corner from (21, 2) to (27, 8); these two lines meet at (21, 8)
    // and close the fold.
    painter.drawLine(QPointF(21, 2), QPointF(21, 8));
    painter.drawLine(QPointF(21, 8), QPointF(27, 8));
    if (image == kImageTitration) {
        painter.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
        QPainterPath wave(QPointF(9, 20));
        wave.cubicTo(QPointF(12, 10), QPointF(15, 10), QPointF(17, 20));
        wave.cubicTo(QPointF(19, 28), QPointF(22, 28), QPointF(25, 18));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(wave);
    } else {
        painter.setPen(QPen(QColor(0x2B, 0x57, 0x9A), 1.5));
        for (int y = 12; y <= 26; y += 4)
            painter.drawLine(QPointF(10, y), QPointF(y == 26 ? 18 : 23, y));
    }
    return QIcon(pixmap);
}

// The PDF font's language: the stored default language by name, else the
// system's language by order number, else the first; 0 without languages.
int PdfLanguageType(const QEL::VY7::Common::CAppPath& appPath) {
    QEL::LANGPACK::CLangPackHelper languages;
    languages.LoadAllLang(appPath.GetLanguageDir());
    const QEL::LANGPACK::LangProp* chosen = nullptr;
    std::error_code error;
    // The error_code overload does not throw, so a missing or unreadable database simply leads on
    // to the system language.
    if (fs::is_regular_file(appPath.GetSysDBPath(), error)) {
        QEL::VY7::DAL::CSystemConfigDao config(appPath.GetSysDBPath());
        std::string name;
        config.GetDefaultLanguage(name);
        if (!name.empty())
            chosen = languages.GetLangByName(name);
    }
    if (chosen == nullptr)
        chosen = languages.GetLangByOrder(QEL::LANGPACK::CQelLangPack::GetSystemDefaultLangType());
    if (chosen == nullptr && !languages.GetAllLang().empty())
        chosen = languages.GetAllLang().front();
    // Only the order number leaves the function, since the language list it was found in ends
    // here.
    return chosen != nullptr ? chosen->m_nOrder : 0;
}

const QEL::VY7::Common::CAppPath& AppPath() {
    // Asked again on each call, so a path registered later replaces the fallback. The fallback is
    // static because callers keep a reference to it.
    if (const QEL::VY7::Common::CAppPath* registered = GetReportAppPath())
        return *registered;
    static const QEL::VY7::Common::CAppPath fallback;
    return fallback;
}

} // namespace

// Starts the progress window on the export's first step and closes it on
// its exit; a CLoadingTool going away closes its window as well.
class CReportKitDlg::Progress : public IReportProgress {
public:
    void SetText(const std::string& text) override {
        // The window is created by the first text after a start or an Exit, so every export that
        // reports progress and then exits gets a fresh one.
        if (!m_tool)
            m_tool = std::make_unique<CLoadingTool>();
        m_tool->SetText(text);
    }
    void Exit() override { m_tool.reset(); }

private:
    std::unique_ptr<CLoadingTool> m_tool;
};

// The review's trend window, reached by a synchronous message.
class CReportKitDlg::TrendPictures : public ITrendPictureSource {
public:
    explicit TrendPictures(const Win32::HWND& hwnd) : m_hwnd(hwnd) {}
    void SaveTrendGraphs(int set) override {
        // SendMessage returns only when the window has handled the message, so the export goes on
        // after the trend window has done its part. Without a window nothing is sent.
        if (m_hwnd != nullptr)
            Win32::SendMessage(m_hwnd, WM_SAVE_TREND_GRAPHS, static_cast<Win32::WPARAM>(set), 0);
    }

private:
    // A reference to the dialog's own handle, not a copy: the helper is built while that handle is
    // still null, and SetTrendHwnd must still reach it later.
    const Win32::HWND& m_hwnd;
};

CReportKitDlg::CReportKitDlg(unsigned long startMs, unsigned long endMs, unsigned short reserved,
                             CReportInfo* info, QWidget* parent)
    : QDialog(parent), m_pReportInfo(info), m_dwStartTime(static_cast<std::uint32_t>(startMs)),
      m_dwEndTime(static_cast<std::uint32_t>(endMs)), m_wReserved(reserved),
      m_progress(std::make_unique<Progress>()),
      m_trendPictures(std::make_unique<TrendPictures>(m_hTrendWnd)) {
    setObjectName(QStringLiteral("reportKitDialog"));
    m_labelSelect = new QLabel(this);
    m_listTemplates = new QListWidget(this);
    m_listTemplates->setObjectName(QStringLiteral("templateList"));
    m_listTemplates->setViewMode(QListView::IconMode);
    m_listTemplates->setIconSize(QSize(32, 32));
    m_listTemplates->setGridSize(QSize(110, 70));
    m_listTemplates->setResizeMode(QListView::Adjust);
    m_listTemplates->setMovement(QListView::Static);
    m_listTemplates->setWordWrap(true);
    m_listTemplates->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_radioPdf = new QRadioButton(QStringLiteral("PDF"), this);
    m_radioWord = new QRadioButton(QStringLiteral("WORD"), this);
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_radioPdf);
    radios->addButton(m_radioWord);
    m_buttonCreate = new QPushButton(this);
    m_buttonView = new QPushButton(this);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_radioPdf);
    bottom->addWidget(m_radioWord);
    bottom->addStretch(1);
    bottom->addWidget(m_buttonCreate);
    bottom->addWidget(m_buttonView);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_labelSelect);
    layout->addWidget(m_listTemplates, 1);
    layout->addLayout(bottom);
    resize(560, 380);

    // clicked fires on user action only, so the setChecked calls in OnInitDialog do not fill the
    // list early.
    connect(m_radioPdf, &QRadioButton::clicked, this, [this] { InitControls(); });
    connect(m_radioWord, &QRadioButton::clicked, this, [this] { InitControls(); });
    connect(m_buttonCreate, &QPushButton::clicked, this, [this] { OnBnClickedCreateReport(); });
    connect(m_buttonView, &QPushButton::clicked, this, [this] { OnBnClickedViewReport(); });

    ReportExportFields fields;
    // The fields are still defaults here; OnInitDialog fills them through MutableFields before the
    // dialog is first seen.
    m_exports = std::make_unique<CReportExport>(fields, m_progress.get(), m_trendPictures.get(), this);
    UpdateUI();
}

CReportKitDlg::~CReportKitDlg() {
    // The exports hold the progress and trend pieces: they go first.
    m_exports.reset();
}

// OnInitDialog passes the result on to the fields and the catalog, so a root set after that does
// not reach them.
fs::path CReportKitDlg::TemplateRoot() const {
    return m_templateRoot.empty() ? AppPath().GetReportTempletDir() : m_templateRoot;
}

void CReportKitDlg::showEvent(QShowEvent* event) {
    OnInitDialog();
    QDialog::showEvent(event);
}

void CReportKitDlg::OnInitDialog() {
    if (m_initialised)
        return;
    // Set before the work, so a show event arriving in the middle cannot start the setup a second
    // time.
    m_initialised = true;
    std::string edition;
    int version = 0;
    const int found = GetOfficeVersion(edition, version);
    // The choice decides three things: which radio starts checked, whether Word can be picked at
    // all, and the file extensions used below. The Word extension must be stored before the
    // catalog is created, as the catalog takes it.
    const OfficeChoice office = ChooseOffice(found, version);
    m_bWord = office.word;
    m_strWordExt = office.wordExt;
    m_strExcelExt = office.excelExt;
    m_radioPdf->setChecked(!office.word);
    m_radioWord->setChecked(office.word);
    m_radioWord->setEnabled(office.wordEnabled);

    const QEL::VY7::Common::CAppPath& appPath = AppPath();
    ReportExportFields& fields = m_exports->MutableFields();
    fields.wordExt = m_strWordExt;
    fields.excelExt = m_strExcelExt;
    fields.appDir = appPath.GetAppDir();
    fields.tmpDir = GetReportTmpDir();
    fields.reportTempletDir = TemplateRoot();
    fields.pdfLangType = PdfLanguageType(appPath);
    fields.startTime = m_dwStartTime;
    fields.endTime = m_dwEndTime;
    fields.reportInfo = m_pReportInfo;
    // The output folder is the analysis name below the study's GUID path. Without report info it
    // is not set here, no catalog is made, and the list stays empty.
    if (m_pReportInfo != nullptr)
        fields.analysisDir = fs::path(m_pReportInfo->GetGuidPath()) / m_pReportInfo->GetAnalysisName();
    if (m_pReportInfo != nullptr)
        m_catalog.emplace(*m_pReportInfo, TemplateRoot(), m_strWordExt);
    InitControls();
    UpdateUI();
}

void CReportKitDlg::UpdateUI() {
    setWindowTitle(Text("REPORT_ID_MAIN_TITLE"));
    m_buttonCreate->setText(Text("REPORT_ID_BTN_CREATE"));
    m_buttonView->setText(Text("REPORT_ID_BTN_VIEW"));
    m_labelSelect->setText(Text("REPORT_ID_SELECT_TEMPLATE"));
}

void CReportKitDlg::ShowMessages(const std::vector<TemplateMessage>& messages) {
    for (const TemplateMessage& message : messages) {
        if (message.fixed)
            CMessageBox::ShowFixedText(this, message.text, "", MessageButtons::Ok, MessageIcon::Warning);
        else
            CMessageBox::ShowText(this, message.text, "", MessageButtons::Ok, MessageIcon::Warning);
    }
}

void CReportKitDlg::InitControls() {
    if (!m_catalog)
        return;
    // The PDF choice is for the RQ-600 models only (it stays on, hidden,
    // when Word cannot be used).
    m_radioPdf->setVisible(m_catalog->OffersPdf());
    m_listTemplates->clear();
    // Reads the checked state, not the visibility, so a hidden PDF radio that is still checked
    // keeps the dialog in PDF mode.
    m_bWord = !m_radioPdf->isChecked();
    const TemplateListing listing = m_catalog->List(m_bWord);
    // A PDF listing leaves the folder of the last Word listing in place, both here and in the
    // exports' fields.
    if (m_bWord) {
        m_strTemplateDir = m_catalog->TemplateDir();
        m_exports->MutableFields().templateDir = m_strTemplateDir;
    }
    for (const TemplateItem& entry : listing.items) {
        auto* item = new QListWidgetItem(TemplateIcon(entry.image), QString::fromStdString(entry.text));
        item->setData(kFamilyRole, QString::fromStdString(entry.family));
        item->setData(kImageRole, entry.image);
        m_listTemplates->addItem(item);
    }
    // Shown last, when the list is already complete behind the messages.
    ShowMessages(listing.messages);
}

void CReportKitDlg::OnBnClickedCreateReport() {
    std::vector<QListWidgetItem*> selected;
    // Walking the rows gives the exports list order, whatever order the user clicked in. The
    // selection is gathered before the first export starts, so a change of selection during the
    // exports does not alter the batch.
    for (int row = 0; row < m_listTemplates->count(); ++row)
        if (m_listTemplates->item(row)->isSelected())
            selected.push_back(m_listTemplates->item(row));
    if (selected.empty()) {
        CMessageBox::Show(this, "REPORT_ID_TIP_NO_TEMPLATE_SELECTED", "", MessageButtons::Ok,
                          MessageIcon::Information);
        return;
    }
    for (QListWidgetItem* item : selected) {
        if (!m_bWord) {
            m_exports->ExportPDF();
            continue;
        }
        // The item text is the template's name without its extension: an item "Summary" with
        // extension "docx" gives "Summary.docx".
        const std::string fileName = item->text().toStdString() + "." + m_strWordExt;
        const std::string family = item->data(kFamilyRole).toString().toStdString();
        // The family stored by InitControls picks the export: normal Word families go to
        // ExportReport, the others to ExportVtltReport.
        if (IsNormalWordFamily(family))
            m_exports->ExportReport(fileName, family);
        else
            m_exports->ExportVtltReport(fileName, family);
    }
}

// Read from the exports' fields, so the view dialog lists the same folder the exports write to.
// Before OnInitDialog it is still the default.
fs::path CReportKitDlg::GetAnalysisDir() const {
    return m_exports->Fields().analysisDir;
}

void CReportKitDlg::OnBnClickedViewReport() {
    CReportViewDlg view(GetAnalysisDir(), this);
    view.exec();
}

void CReportKitDlg::SetExports(std::unique_ptr<CReportExport> exports) {
    // A null object is ignored, because the rest of the dialog uses m_exports without checking it.
    if (!exports)
        return;
    // Copied before the move, which destroys the current object and its fields with it. Whatever
    // fields the new object came with are overwritten.
    exports->MutableFields() = m_exports->Fields();
    m_exports = std::move(exports);
}

IReportProgress& CReportKitDlg::GetProgress() {
    return *m_progress;
}

ITrendPictureSource& CReportKitDlg::GetTrendPictures() {
    return *m_trendPictures;
}

} // namespace QEL::VY7::Report
