/*
 * Docks the event list as a filter box, a toolbar and a grid, and links them to the list object
 * that holds the rows. User actions go to the list first; its sink, which is also the grid's
 * model, carries row changes to the grid. The bar then brings the tick boxes and the check-all
 * image in line. The Eventlist methods pass on event changes from elsewhere and select the
 * affected row where there is one. Exporting writes the grid's current texts to a file.
 */
#include "suitecommon/panes/CEventListBar.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CModelGrid.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/panes/CCheckComboBox.h"
#include "suitecommon/panes/CEventlistToolBar.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

using namespace QEL;
using VY7::Common::CEventList;

CEventListBar::CEventListBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("EventListBar"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_filter = new CCheckComboBox(body);
    m_filter->setObjectName(QStringLiteral("filter%1").arg(kFilterBoxId));
    m_filter->SetDropDownHeight(kDropDownHeight);
    QFont font = m_filter->font();
    font.setPointSizeF(font.pointSizeF() + 0.75);
    m_filter->setFont(font);
    layout->addWidget(m_filter);
    m_toolBar = new CEventlistToolBar(body);
    layout->addWidget(m_toolBar);
    m_grid = new UI::CModelGrid(body);
    m_grid->setObjectName(QStringLiteral("grid%1").arg(kGridId));
    // m_rows serves as the grid's model here and as the list's sink below, so a change in the list
    // reaches the grid without further code.
    m_grid->SetModel(&m_rows, std::vector<std::string>(CEventList::kColumnKeys, CEventList::kColumnKeys + 7));
    // Wide enough for the texts in the platform's font.
    const int widths[7] = {24, 50, 44, 150, 70, 70, 280};
    for (int column = 0; column < 7; ++column)
        m_grid->SetColumnWidth(column, widths[column]);
    QHeaderView* header = m_grid->GetView()->horizontalHeader();
    header->setSectionsMovable(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The list keeps its rows by epoch: that order shows without sorting.
    m_grid->SetNaturalOrder(1, Qt::AscendingOrder);
    layout->addWidget(m_grid, 1);
    setWidget(body);

    connect(m_toolBar->GetCheckAllAction(), &QAction::triggered, this, &CEventListBar::OnCheckAll);
    connect(m_toolBar->GetOutputAction(), &QAction::triggered, this, &CEventListBar::OnOutputEvent);
    connect(m_filter, &CCheckComboBox::checksChanged, this, &CEventListBar::OnCKCBEventTypeSelChange);
    connect(m_grid, &UI::CModelGrid::itemDoubleClicked, this,
            [this](int row, int) { OnGridDoubleClicked(row); });
    m_list.SetSink(&m_rows);
    // Sets the first texts. No rules are set yet, so RefreshTexts inside returns at once.
    UpdateUI();
}

CEventListBar::~CEventListBar() {
    // Cuts the link first, so the list cannot report to m_rows while the members are being
    // destroyed.
    m_list.SetSink(nullptr);
    // The grid lives on in the base class a moment longer than the model.
    m_grid->SetModel(nullptr, {});
}

void CEventListBar::SetRule(double recordingStart, int reviewOffset, VY7::Common::CAnalysisRules* rules) {
    m_list.SetRule(recordingStart, reviewOffset, rules);
}

int CEventListBar::Init() {
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
    // Without application paths the result is 0, yet the filter box and the check-all image are
    // still brought up to date.
    const int done = paths ? m_list.Init(paths->GetAnalysisDBPath()) : 0;
    FillFilterBox();
    ShowCheckAllState();
    return done;
}

void CEventListBar::SetHwnd(Win32::HWND hwnd) {
    // A null handle is ignored and the earlier target stays.
    if (hwnd != nullptr)
        m_hwnd = hwnd;
}

void CEventListBar::FillFilterBox() {
    // Silences the box during the refill, including the index signals QComboBox itself sends when
    // items come and go.
    QSignalBlocker quiet(m_filter);
    m_filter->ResetContent();
    for (const auto& type : m_list.GetMainTypes())
        m_filter->AddItem(CEventList::MainTypeText(type), type.shown);
}

void CEventListBar::ShowCheckAllState() {
    // Any state other than 1, so also a partly ticked filter, gets image 3.
    m_toolBar->SetCheckAllImage(m_list.GetCheckAll() == 1 ? 0 : 3);
}

void CEventListBar::SelectRow(int listRow) {
    // The list and the grid number their rows separately, so the list's index is translated before
    // selecting. A negative row leaves the selection alone.
    if (listRow >= 0)
        m_grid->SetCurrentRow(m_grid->RowOfSource(listRow));
}

int CEventListBar::EventlistAdd(const VY7::Entity::EventsLog& event) {
    // An event of a hidden type gives -1: it is kept, but the selection does not move.
    const int row = m_list.Add(event);
    if (row >= 0)
        SelectRow(row);
    return 0;
}

int CEventListBar::EventlistDelete(const VY7::Entity::EventsLog& event) {
    m_list.Delete(event);
    return 0;
}

int CEventListBar::EventlistSelected(const VY7::Entity::EventsLog& event) {
    const int row = m_list.Find(event.ID);
    if (row >= 0)
        SelectRow(row);
    return 0;
}

int CEventListBar::EventlistEdit(const VY7::Entity::EventsLog& event) {
    const int row = m_list.Edit(event);
    if (row >= 0)
        SelectRow(row);
    // Returns 1 even when no row was found, unlike the add, delete and select calls, which return
    // 0.
    return 1;
}

int CEventListBar::EventlistChangeSleepStage(int epoch, int stage) {
    m_list.ChangeSleepStage(epoch, stage);
    return 1;
}

int CEventListBar::EventlistChangeLabel(unsigned code) {
    return m_list.ChangeLabel(code);
}

void CEventListBar::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_DOCKPANEL_EVENT")));
    m_toolBar->UpdateTexts();
    m_grid->UpdateUI();
    // Item i keeps its tick.
    const std::vector<bool> checks = m_filter->GetChecks();
    {
        QSignalBlocker quiet(m_filter);
        // The ticks had to be read before this call, which drops the items holding them.
        m_filter->ResetContent();
        const auto& types = m_list.GetMainTypes();
        // Types beyond the ticks read, as when the box was still empty, take their shown flag.
        for (std::size_t i = 0; i < types.size(); ++i)
            m_filter->AddItem(CEventList::MainTypeText(types[i]),
                              i < checks.size() ? checks[i] : types[i].shown);
    }
    m_list.RefreshTexts();
}

void CEventListBar::OnCheckAll() {
    // The list changes first and the boxes then copy its state. With signals blocked, they cannot
    // start a second fill through SetChecks.
    m_list.ToggleCheckAll();
    QSignalBlocker quiet(m_filter);
    for (int i = 0; i < m_filter->count(); ++i)
        m_filter->SetCheck(i, m_list.GetCheckAll() == 1);
    ShowCheckAllState();
}

void CEventListBar::OnCKCBEventTypeSelChange() {
    m_list.SetChecks(m_filter->GetChecks());
    ShowCheckAllState();
}

// Writes what the grid shows, in its current row order, rather than the list's own rows. Hidden
// types are therefore left out. On failure the reason is in error.
bool CEventListBar::ExportEvents(const std::filesystem::path& target, std::string& error) const {
    VY7::Common::CEventsTxtWriter writer;
    if (!writer.Begin(target, CEventList::HeaderFields(), error))
        return false;
    for (int row = 0; row < m_grid->GetRowCount(); ++row) {
        VY7::Common::CEventsTxtWriter::Fields fields;
        // Column 0 is not exported, so grid column 1 goes to field 0 and column 6 to field 5.
        for (int column = 1; column <= 6; ++column)
            fields[static_cast<std::size_t>(column - 1)] = m_grid->GetText(row, column);
        // A line that fails ends the loop, and Commit still decides the result and the error text.
        if (!writer.AddLine(fields))
            break;
    }
    return writer.Commit(error);
}

void CEventListBar::OnOutputEvent() {
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
    // Without an analysis directory there is no target, and the command ends without a message.
    if (paths == nullptr || paths->GetAnalysisDir().empty())
        return;
    const std::filesystem::path target = paths->GetAnalysisDir() / "Events.txt";
    std::string error;
    if (ExportEvents(target, error)) {
        UI::CMessageBox::ShowText(this, LANGPACK::Tr("ANALYSIS_CURRENT_EVENTS_HAS_OUTPUT") + target.string(),
                                  "RA_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok,
                                  UI::MessageIcon::Information);
    } else {
        UI::CMessageBox::ShowText(
            this, LANGPACK::Tr("ANALYSIS_OUTPUT_EVENTS_FAILED") + target.string() + "\n" + error,
            "RA_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok, UI::MessageIcon::Error);
    }
}

void CEventListBar::OnGridDoubleClicked(int row) {
    // A double click is dropped while no target window has been set or when the row is outside the
    // grid.
    if (row < 0 || row >= m_grid->GetRowCount() || m_hwnd == nullptr)
        return;
    // Sends the number from column 1, the epoch, and the row's data value. The cast through 32
    // signed bits keeps a negative value negative when it is widened to LPARAM.
    Win32::SendMessage(m_hwnd, WM_EVENT_LIST_DBLCLK, static_cast<Win32::WPARAM>(m_grid->GetInt(row, 1)),
                       static_cast<Win32::LPARAM>(static_cast<std::int32_t>(m_grid->GetRowData(row))));
}
