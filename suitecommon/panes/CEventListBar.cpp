#include "suitecommon/panes/CEventListBar.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/panes/CCheckComboBox.h"
#include "suitecommon/panes/CEventlistToolBar.h"

#include <QAction>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace QEL;
using VY7::Common::CEventList;
using VY7::Common::EventRow;

namespace {

QColor FromColorRef(std::uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

} // namespace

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
    m_grid = new UI::CGrid(body);
    m_grid->setObjectName(QStringLiteral("grid%1").arg(kGridId));
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Wide enough for the texts in the platform's font.
    const int widths[7] = {24, 50, 44, 150, 70, 70, 280};
    for (int column = 0; column < 7; ++column)
        m_grid->AddColumn({CEventList::kColumnKeys[column], widths[column], left,
                           column == 1 ? UI::GridSortOrder::Integer : UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    QTableWidget* table = m_grid->GetTable();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionsMovable(true);
    table->horizontalHeader()->setDefaultAlignment(left);
    // The rows keep the list's order (epoch, start, ID), so a header click
    // does not re-sort them; the mark shows the order they are in.
    m_grid->EnableHeaderSort(false);
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    layout->addWidget(m_grid, 1);
    setWidget(body);

    connect(m_toolBar->GetCheckAllAction(), &QAction::triggered, this, &CEventListBar::OnCheckAll);
    connect(m_toolBar->GetOutputAction(), &QAction::triggered, this, &CEventListBar::OnOutputEvent);
    connect(m_filter, &CCheckComboBox::checksChanged, this, &CEventListBar::OnCKCBEventTypeSelChange);
    connect(m_grid, &UI::CGrid::itemDoubleClicked, this, [this](int row, int) { OnGridDoubleClicked(row); });
    m_list.SetSink(this);
    UpdateUI();
}

CEventListBar::~CEventListBar() {
    m_list.SetSink(nullptr);
}

void CEventListBar::SetRule(double recordingStart, int reviewOffset, VY7::Common::CAnalysisRules* rules) {
    m_list.SetRule(recordingStart, reviewOffset, rules);
}

int CEventListBar::Init() {
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
    const int done = paths ? m_list.Init(paths->GetAnalysisDBPath()) : 0;
    FillFilterBox();
    ShowCheckAllState();
    return done;
}

void CEventListBar::SetHwnd(Win32::HWND hwnd) {
    if (hwnd != nullptr)
        m_hwnd = hwnd;
}

void CEventListBar::FillFilterBox() {
    QSignalBlocker quiet(m_filter);
    m_filter->ResetContent();
    for (const auto& type : m_list.GetMainTypes())
        m_filter->AddItem(CEventList::MainTypeText(type), type.shown);
}

void CEventListBar::ShowCheckAllState() {
    m_toolBar->SetCheckAllImage(m_list.GetCheckAll() == 1 ? 0 : 3);
}

void CEventListBar::SetRowCells(int gridRow, const EventRow& row) {
    m_grid->SetRowData(gridRow, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(row.id)));
    m_grid->SetText(gridRow, 0, row.confirmed);
    m_grid->SetInt(gridRow, 1, row.epoch);
    m_grid->SetText(gridRow, 2, row.stage);
    if (QTableWidgetItem* stage = m_grid->GetTable()->item(gridRow, 2)) {
        const QColor background = FromColorRef(row.stageColor);
        stage->setBackground(background);
        // The label stays readable on dark stage colours.
        stage->setForeground(background.lightness() < 128 ? Qt::white : Qt::black);
    }
    m_grid->SetText(gridRow, 3, row.subType);
    m_grid->SetText(gridRow, 4, row.start);
    m_grid->SetText(gridRow, 5, row.duration);
    m_grid->SetText(gridRow, 6, row.detail);
}

void CEventListBar::OnRowsReset() {
    QTableWidget* table = m_grid->GetTable();
    table->setUpdatesEnabled(false);
    // The cells that stay are written over; only the difference is made or dropped.
    const auto& rows = m_list.Rows();
    const int wanted = static_cast<int>(rows.size());
    while (m_grid->GetRowCount() > wanted)
        table->setRowCount(wanted);
    std::vector<std::uintptr_t> ids;
    for (int row = m_grid->GetRowCount(); row < wanted; ++row)
        ids.push_back(0);
    m_grid->AddRows(ids);
    for (int row = 0; row < wanted; ++row)
        SetRowCells(row, rows[static_cast<std::size_t>(row)]);
    table->setUpdatesEnabled(true);
}

void CEventListBar::OnRowInserted(int row) {
    const EventRow& inserted = m_list.Rows()[static_cast<std::size_t>(row)];
    SetRowCells(m_grid->InsertRow(row, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(inserted.id))),
                inserted);
}

void CEventListBar::OnRowRemoved(int row) {
    m_grid->RemoveRow(row);
}

void CEventListBar::OnRowChanged(int row) {
    SetRowCells(row, m_list.Rows()[static_cast<std::size_t>(row)]);
}

void CEventListBar::SelectRow(int gridRow) {
    if (gridRow >= 0) {
        m_grid->SetCurrentRow(gridRow);
        m_grid->GetTable()->selectRow(gridRow);
        m_grid->GetTable()->scrollToItem(m_grid->GetTable()->item(gridRow, 0));
    }
}

int CEventListBar::EventlistAdd(const VY7::Entity::EventsLog& event) {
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
        m_filter->ResetContent();
        const auto& types = m_list.GetMainTypes();
        for (std::size_t i = 0; i < types.size(); ++i)
            m_filter->AddItem(CEventList::MainTypeText(types[i]),
                              i < checks.size() ? checks[i] : types[i].shown);
    }
    m_list.RefreshTexts();
}

void CEventListBar::OnCheckAll() {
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

bool CEventListBar::ExportEvents(const std::filesystem::path& target, std::string& error) const {
    VY7::Common::CEventsTxtWriter writer;
    if (!writer.Begin(target, CEventList::HeaderFields(), error))
        return false;
    for (int row = 0; row < m_grid->GetRowCount(); ++row) {
        VY7::Common::CEventsTxtWriter::Fields fields;
        for (int column = 1; column <= 6; ++column)
            fields[static_cast<std::size_t>(column - 1)] = m_grid->GetText(row, column);
        if (!writer.AddLine(fields))
            break;
    }
    return writer.Commit(error);
}

void CEventListBar::OnOutputEvent() {
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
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
    if (row < 0 || row >= m_grid->GetRowCount() || m_hwnd == nullptr)
        return;
    Win32::SendMessage(m_hwnd, WM_EVENT_LIST_DBLCLK, static_cast<Win32::WPARAM>(m_grid->GetInt(row, 1)),
                       static_cast<Win32::LPARAM>(static_cast<std::int32_t>(m_grid->GetRowData(row))));
}
