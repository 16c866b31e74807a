/*
 * Shows the dialogs that pick a case, pick or start an analysis and name a new one, and puts study
 * messages on screen as message boxes. The dialogs hold little more than widgets: the decisions
 * are made by the case list, the analysis choice and the name check. Each dialog overrides accept,
 * asks its decision maker there and closes only if the answer allows it; otherwise it stays open
 * for another try. The outcome is then read from the objects or the fields that accept has set.
 */
#include "analysis/app/CStudyDialogs.h"

#include "analysis/shell/CAnalysisNameCheck.h"
#include "analysis/shell/CStudyMessages.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CThemeIcon.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace QEL::VY7::Analysis::App {

namespace {

QString Text(const char* key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(Text("RA_Dlg_BTN_IDOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text("RA_Dlg_BTN_IDCANCEL"));
    // accept is virtual, so although the base class is named here, OK runs the override of the
    // dialog at hand and its checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// Anything but Ok comes back as Cancel, so a caller that asks before acting goes ahead only on a
// plain Ok. Likewise, buttons other than OkCancel become a single OK, and icons other than Error
// become Information.
StudyMessageAnswer CMessageBoxSink::Ask(const StudyMessage& message) {
    const UI::MessageAnswer answer = UI::CMessageBox::ShowFixedText(
        m_parent, CStudyMessages::Text(message, m_lang), CStudyMessages::Caption(message, m_lang),
        message.buttons == StudyMessageButtons::OkCancel ? UI::MessageButtons::OkCancel
                                                         : UI::MessageButtons::Ok,
        message.icon == StudyMessageIcon::Error ? UI::MessageIcon::Error : UI::MessageIcon::Information);
    return answer == UI::MessageAnswer::Ok ? StudyMessageAnswer::Ok : StudyMessageAnswer::Cancel;
}

CCaseSelectionDlg::CCaseSelectionDlg(CCaseList& cases, QWidget* parent) : QDialog(parent), m_cases(cases) {
    setObjectName(QStringLiteral("case-selection"));
    setWindowTitle(Text("RA_Dlg_CaseSelection"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTableWidget(this);
    // Headers, widths and the texts in Fill are matched by index alone, so a new or moved column
    // has to change in all three, along with the count of 14. Index 8, for example, is the medical
    // record number, 100 wide. The widths add up to 1000, the starting width of the dialog.
    static const char* const kHeaders[] = {
        "",
        "",
        "",
        "",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_Name",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_Gender",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_StartTime",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_Duration",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_MedicalRecordNumber",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_WatchKeeper",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_ProtocolName",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_DeviceModel",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_DataSource",
        "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTitle_DownloadTime"};
    static const int kWidths[] = {40, 40, 40, 40, 60, 40, 120, 80, 100, 60, 100, 70, 70, 140};
    // The count comes first, because header labels are applied only to columns that exist.
    m_list->setColumnCount(14);
    QStringList headers;
    for (const char* key : kHeaders)
        headers << (*key != '\0' ? Text(key) : QString());
    m_list->setHorizontalHeaderLabels(headers);
    // The four status columns are headed by pictures, the review's own for
    // the analysis, the report, the EDF output and the video; each names its
    // column in a tooltip.
    struct StatusHeader {
        const char* themeName;
        const char* tipKey;
    };
    static const StatusHeader kStatusHeaders[] = {
        {"system-run", "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTip_Analysed"},
        {"x-office-document-template", "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTip_Reported"},
        {"document-save-as", "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTip_Edf"},
        {"camera-video", "RA_Dlg_CaseSelection_IDC_LIST_CASE_SELECTION_ColTip_Video"}};
    for (int column = 0; column < 4; ++column) {
        const QString tip = Text(kStatusHeaders[column].tipKey);
        auto* header = new QTableWidgetItem(UI::ThemeIcon(kStatusHeaders[column].themeName, tip), QString());
        header->setToolTip(tip);
        // Replaces the item that setHorizontalHeaderLabels made for this column; the table owns
        // the new one.
        m_list->setHorizontalHeaderItem(column, header);
    }
    for (int column = 0; column < 14; ++column)
        m_list->setColumnWidth(column, kWidths[column]);
    // accept asks for wholly selected rows and takes the first, so whole rows, one at a time,
    // leave no doubt which case is meant.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { accept(); });
    layout->addWidget(m_list);
    auto* boxes = new QHBoxLayout;
    m_notEvaluated = new QCheckBox(Text("RA_Dlg_CaseSelection_IDC_CK_NOT_EVALUATED"), this);
    m_evaluated = new QCheckBox(Text("RA_Dlg_CaseSelection_IDC_CK_EVALUATED"), this);
    // Ticked before toggled is connected below, so building the dialog does not filter or fill the
    // table early.
    m_notEvaluated->setChecked(true);
    m_evaluated->setChecked(true);
    for (QCheckBox* box : {m_notEvaluated, m_evaluated}) {
        boxes->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] {
            // Both boxes run this and both states are read, so the filter is complete whichever
            // one changed: unticking only the second passes true, false. The rows may then differ,
            // hence the refill.
            m_cases.SetFilter(m_notEvaluated->isChecked(), m_evaluated->isChecked());
            Fill();
        });
    }
    boxes->addStretch();
    QDialogButtonBox* buttons = OkCancel(this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text("RA_Dlg_CaseSelection_IDOK"));
    boxes->addWidget(buttons);
    layout->addLayout(boxes);
    resize(1000, 420);
    // Loaded last, when the columns that Fill writes to are in place.
    m_cases.Load();
    Fill();
}

// Rebuilds the table so that table row r shows entry r of the case list. SelectCase and accept
// rely on that match when they exchange row numbers with the list, so the table must not be sorted
// on its own. A shorter list drops the surplus rows, and an empty one leaves no rows.
void CCaseSelectionDlg::Fill() {
    const std::vector<CaseListRow>& rows = m_cases.Rows();
    m_list->setRowCount(static_cast<int>(rows.size()));
    auto mark = [](bool set) { return set ? QStringLiteral("\u25cf") : QStringLiteral("\u25cb"); };
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const CaseListRow& row = rows[r];
        const QString texts[] = {mark(row.analysed),
                                 mark(row.reported),
                                 mark(row.edf),
                                 mark(row.video),
                                 QString::fromStdString(row.name),
                                 QString::fromStdString(row.gender),
                                 QString::fromStdString(row.startTime),
                                 QString::fromStdString(row.duration),
                                 QString::fromStdString(row.medicalRecordNumber),
                                 QString::fromStdString(row.watchKeeper),
                                 QString::fromStdString(row.protocolName),
                                 QString::fromStdString(row.deviceModel),
                                 QString::fromStdString(row.dataSource),
                                 QString::fromStdString(row.downloadTime)};
        for (int column = 0; column < 14; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignCenter);
            // The table owns the item and deletes the one it replaces, so refilling does not pile
            // up items.
            m_list->setItem(r, column, item);
        }
    }
}

// When the list has no row for the guid, the present selection stays and false is returned.
bool CCaseSelectionDlg::SelectCase(const std::string& guid) {
    const int row = m_cases.FindRow(guid);
    if (row < 0)
        return false;
    m_list->selectRow(row);
    return true;
}

void CCaseSelectionDlg::accept() {
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // Without a selection, -1 goes to Choose, which decides what happens then.
    const int row = selected.isEmpty() ? -1 : selected.constFirst().row();
    const CCaseList::ChooseResult result = m_cases.Choose(row);
    if (result == CCaseList::ChooseResult::Chosen) {
        QDialog::accept();
        return;
    }
    // The row numbers on screen may no longer fit the list after a deletion, so the table is
    // refilled and the dialog stays open. Other results leave the table as it is.
    if (result == CCaseList::ChooseResult::Deleted)
        Fill();
}

CNewAnalysisNameDlg::CNewAnalysisNameDlg(CIStudyMessageSink& sink, std::filesystem::path recordFolder,
                                         QWidget* parent)
    : QDialog(parent), m_sink(sink), m_recordFolder(std::move(recordFolder)) {
    setObjectName(QStringLiteral("new-analysis-name"));
    setWindowTitle(Text("RA_Dlg_NewAnalysisName"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text("RA_Dlg_NewAnalysisName_IDC_STATIC_NEW_ANALYSIS"), this));
    m_edit = new QLineEdit(this);
    layout->addWidget(m_edit);
    QDialogButtonBox* buttons = OkCancel(this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    // textChanged also fires when accept clears the field, so OK is greyed again after such a
    // refusal.
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!text.isEmpty()); });
    layout->addWidget(buttons);
}

void CNewAnalysisNameDlg::accept() {
    const CAnalysisNameCheck::Result check =
        CAnalysisNameCheck::Check(m_edit->text().toStdString(), m_recordFolder);
    if (check.refusal) {
        // The message only informs: its answer is not used, and the dialog stays open. The typed
        // text is kept for correction unless the check wants it cleared.
        m_sink.Ask(*check.refusal);
        if (check.clearEdit)
            m_edit->clear();
        return;
    }
    // Takes the name the check returned, not the raw text of the field, and only once it has
    // passed.
    m_name = check.name;
    QDialog::accept();
}

COpenAnalysisDlg::COpenAnalysisDlg(CAnalysisChoice& choice, CAnalysisChoice::NameAsker askName,
                                   QWidget* parent)
    : QDialog(parent), m_choice(choice), m_askName(std::move(askName)) {
    setObjectName(QStringLiteral("open-analysis"));
    setWindowTitle(Text("RA_Dlg_Open"));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(Text("RA_Dlg_Open_IDC_STATIC_NAME"), this));
    nameRow->addWidget(new QLabel(QString::fromStdString(choice.GetPatientName()), this));
    nameRow->addStretch();
    layout->addLayout(nameRow);
    layout->addWidget(new QLabel(Text("RA_Dlg_Open_IDC_STATIC_ANALYSED"), this));
    m_analyses = new QListWidget(this);
    // Added in the order of Analyses(), so the row passed to ClickAnalysisList below is the index
    // of the analysis.
    for (const Entity::AnalysisData& analysis : choice.Analyses())
        m_analyses->addItem(QString::fromStdString(analysis.AnalysisName));
    layout->addWidget(m_analyses);
    layout->addWidget(new QLabel(Text("RA_Dlg_Open_IDC_STATIC_NEW_ANALYSIS"), this));
    m_newAnalysis = new QListWidget(this);
    if (choice.GetNewAnalysisEntry())
        m_newAnalysis->addItem(Text("RA_Dlg_Open_IDC_LIST_NEW_ANALYSIS_NewAnalysis"));
    m_newAnalysis->setMaximumHeight(60);
    layout->addWidget(m_newAnalysis);
    // A click in one list clears the other, as the choice's mode follows it.
    connect(m_analyses, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt reports -1 when the list has no current row; that is not a choice.
        if (row < 0)
            return;
        // Clearing comes first: if the other list had a selection, its handler runs at once and
        // calls ClickNewAnalysisList(false). ClickAnalysisList has to come after that to have the
        // last word on the mode.
        m_newAnalysis->clearSelection();
        m_choice.ClickAnalysisList(row);
    });
    connect(m_newAnalysis, &QListWidget::itemSelectionChanged, this, [this] {
        // The signal carries no state, so the selection is read back. It also arrives when the
        // handler above clears this list, and then false is passed on.
        const bool selected = !m_newAnalysis->selectedItems().isEmpty();
        if (selected)
            m_analyses->clearSelection();
        m_choice.ClickNewAnalysisList(selected);
    });
    connect(m_analyses, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(OkCancel(this));
    resize(420, 360);
}

// The choice gets the name asker along with the OK, so it can ask for a name itself. Every result
// but Stay closes the dialog as accepted, so m_result, not the dialog code, tells them apart.
void COpenAnalysisDlg::accept() {
    m_result = m_choice.Ok(m_askName);
    if (m_result != CAnalysisChoice::OkResult::Stay)
        QDialog::accept();
}

} // namespace QEL::VY7::Analysis::App
