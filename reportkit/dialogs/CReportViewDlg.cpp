/*
 * Shows the saved reports as a table and passes what the user does to a row on to m_reports. Table
 * row i stands for m_reports.Rows()[i], and the open, delete and rename handlers use the row
 * number as that index, so the table must keep the order FillList gave it. Opening and deleting
 * start from the context menu; a rename starts in the list's edit box and arrives later through
 * the queued Renamed signal. A delete fills the list again, while a rename changes just its own
 * row.
 */
#include "reportkit/dialogs/CReportViewDlg.h"

#include "platform/ui/CMessageBox.h"
#include "reportkit/ReportModule.h"
#include "reportkit/dialogs/CEditListCtrl.h"
#include "reportkit/documents/CmyWord.h"

#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace QEL::VY7::Report {

namespace {

using QEL::UI::CMessageBox;
using QEL::UI::MessageButtons;
using QEL::UI::MessageIcon;

QString Text(const char* key) {
    return QString::fromStdString(ReportText(key));
}

QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Without ItemIsEditable Qt opens no editor of its own on the cell; renaming goes through the
    // edit box of CEditListCtrl.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

CReportViewDlg::CReportViewDlg(const std::filesystem::path& folder, QWidget* parent)
    : QDialog(parent), m_reports(folder) {
    setObjectName(QStringLiteral("reportViewDialog"));
    m_listReports = new CEditListCtrl(this);
    m_listReports->setObjectName(QStringLiteral("reportList"));
    m_listReports->setColumnCount(kColumnCount);
    m_listReports->verticalHeader()->hide();
    m_listReports->setShowGrid(true);
    m_listReports->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listReports->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Moving a section changes just its place on screen; the logical column numbers used by
    // setItem and item stay the same.
    m_listReports->horizontalHeader()->setSectionsMovable(true);
    m_listReports->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Sorting in the table would part its row numbers from the indexes of m_reports.Rows(), and a
    // delete would then hit another file.
    m_listReports->setSortingEnabled(false);
    m_listReports->setWordWrap(false);
    m_listReports->SetEditableColumn(kColumnName);
    m_listReports->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listReports);
    resize(780, 360);

    // Handled after the edit box is gone, so a message box cannot meet it.
    connect(m_listReports, &CEditListCtrl::Renamed, this, &CReportViewDlg::OnRenamed, Qt::QueuedConnection);
    connect(m_listReports, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position arrives in viewport coordinates, hence the mapping through viewport(). A
        // null menu means that no row is selected, and nothing pops up.
        if (std::unique_ptr<QMenu> menu = MakeContextMenu())
            menu->exec(m_listReports->viewport()->mapToGlobal(at));
    });
    FillList();
    UpdateUI();
}

CReportViewDlg::~CReportViewDlg() = default;

void CReportViewDlg::UpdateUI() {
    setWindowTitle(Text("REPORT_ID_LIST_TITLE"));
    // The labels stand in the order of the Column enum, one for each value before kColumnCount.
    m_listReports->setHorizontalHeaderLabels(
        {Text("REPORT_ID_LIST_ITEM_SN"), Text("REPORT_ID_LIST_ITEM_NAME"), Text("REPORT_ID_LIST_ITEM_EXT"),
         Text("REPORT_ID_LIST_ITEM_TYPE"), Text("REPORT_ID_LIST_ITEM_CREATED")});
    // The kind cells hold language texts too, so the rows are built again along with the headers.
    FillList();
}

void CReportViewDlg::FillList() {
    m_reports.Fill();
    // Keeps the table's own change signals quiet while its cells are replaced, so a refill is not
    // taken for an edit.
    const QSignalBlocker quiet(m_listReports);
    m_listReports->clearContents();
    m_listReports->setRowCount(0);
    const auto& rows = m_reports.Rows();
    m_listReports->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        const SavedReportRow& entry = rows[i];
        m_listReports->setItem(row, kColumnSn, Cell(QString::number(row + 1)));
        m_listReports->setItem(row, kColumnName, Cell(QString::fromStdString(entry.report.name)));
        m_listReports->setItem(row, kColumnType, Cell(QString::fromStdString(entry.report.typeText)));
        m_listReports->setItem(
            row, kColumnKind,
            Cell(Text(entry.kind == SavedReportKind::Report ? "REPORT_ID_REPORT_TYPE_ORVANE"
                                                            : "REPORT_ID_REPORT_TYPE_CPAP")));
        m_listReports->setItem(row, kColumnCreated, Cell(QString::fromStdString(entry.report.created)));
    }
}

// The shares 1/12, 9/20, 1/6, 1/10 and 1/5 add up to exactly one. Each division rounds down, so
// the columns never exceed the viewport: a width of 700 gives 58, 315, 116, 70 and 140, together
// 699.
void CReportViewDlg::FitColumns() {
    const int w = m_listReports->viewport()->width();
    m_listReports->setColumnWidth(kColumnSn, w / 12);
    m_listReports->setColumnWidth(kColumnName, w * 9 / 20);
    m_listReports->setColumnWidth(kColumnType, w / 6);
    m_listReports->setColumnWidth(kColumnKind, w / 10);
    m_listReports->setColumnWidth(kColumnCreated, w / 5);
}

void CReportViewDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Widths the user dragged last until the next resize, which sets them all again.
    FitColumns();
}

std::unique_ptr<QMenu> CReportViewDlg::MakeContextMenu() {
    // The selection decides whether there is a menu, but its actions work on the current row, so
    // one row is handled even when several are selected.
    if (m_listReports->selectionModel() == nullptr || !m_listReports->selectionModel()->hasSelection())
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(Text("REPORT_ID_REPORT_VIEW"), this, &CReportViewDlg::OnOpen);
    menu->addAction(Text("REPORT_ID_REPORT_DELETE"), this, &CReportViewDlg::OnDelete);
    return menu;
}

void CReportViewDlg::OnOpen() {
    // currentRow() is -1 without a current cell, so the sign is tested before the cast to an
    // unsigned index.
    const int row = m_listReports->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < m_reports.Rows().size())
        ShowDocument(this, m_reports.Rows()[static_cast<std::size_t>(row)].Path());
}

void CReportViewDlg::OnDelete() {
    const int row = m_listReports->currentRow();
    if (row < 0)
        return;
    if (!m_reports.Delete(static_cast<std::size_t>(row)))
        CMessageBox::Show(this, "REPORT_ID_REPORT_DELETE_FAILED", "", MessageButtons::Ok,
                          MessageIcon::Warning);
    // Runs after a failed delete as well, so a row whose file is already gone disappears.
    FillList();
}

void CReportViewDlg::OnRenamed(int row, const QString& newName, const QString& oldName) {
    // The signal is queued, so the list may have been filled again since the edit; the row is
    // checked against the present rows.
    if (row < 0 || static_cast<std::size_t>(row) >= m_reports.Rows().size())
        return;
    const RenameResult result = m_reports.Rename(static_cast<std::size_t>(row), newName.toStdString());
    if (result == RenameResult::Renamed)
        return;
    CMessageBox::Show(this,
                      result == RenameResult::Exists ? "REPORT_ID_REPORT_EXIST_SAME_FILE"
                                                     : "REPORT_ID_REPORT_RENAME_FAILED",
                      "", MessageButtons::Ok, MessageIcon::Warning);
    // The cell already shows the typed name. The file kept its old one, so the old text goes back,
    // with signals blocked so that this is not reported as another change.
    if (QTableWidgetItem* cell = m_listReports->item(row, kColumnName)) {
        const QSignalBlocker quiet(m_listReports);
        cell->setText(oldName);
    }
}

} // namespace QEL::VY7::Report
