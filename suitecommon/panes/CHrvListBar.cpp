/*
 * Shows the stored heart-rate-variability results in a read-only grid inside a dock pane. The
 * constructor builds the columns from the CHrvRows tables but loads no rows; UpdateData does that,
 * clearing the grid and reading the database again in full. UpdateUI renews the title and the
 * grid's own texts without touching the data.
 */
#include "suitecommon/panes/CHrvListBar.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/panes/CHrvRows.h"

#include <QHeaderView>
#include <QTableWidget>

using namespace QEL;
using VY7::Common::CHrvRows;

CHrvListBar::CHrvListBar(QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("HrvListBar"));
    m_grid = new UI::CGrid(this);
    m_grid->setObjectName(QStringLiteral("grid%1").arg(kGridId));
    m_grid->resize(400, 200);
    // The index column sorts as a number, so 10 follows 9; as text it would come before 2.
    for (int column = 0; column < CHrvRows::kColumnCount; ++column)
        m_grid->AddColumn({CHrvRows::kColumnKeys[column], CHrvRows::kColumnWidths[column], Qt::AlignCenter,
                           column == 0 ? UI::GridSortOrder::Integer : UI::GridSortOrder::Text,
                           UI::GridEditKind::ReadOnly});
    QTableWidget* table = m_grid->GetTable();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table->horizontalHeader()->setSortIndicatorShown(true);
    setWidget(m_grid);
    // Sets the first title, and needs m_grid to exist.
    UpdateUI();
}

void CHrvListBar::UpdateData() {
    FillListCtrl();
}

void CHrvListBar::FillListCtrl() {
    QTableWidget* table = m_grid->GetTable();
    // Repainting is off while the rows are replaced; a return added before the end of the method
    // would leave the table frozen.
    table->setUpdatesEnabled(false);
    m_grid->RemoveAllRows();
    const VY7::Common::CAppPath* paths = VY7::Common::GetCommonAppPath();
    // Without paths or a database path the grid simply stays empty, as the old rows are already
    // gone.
    if (paths != nullptr && !paths->GetAnalysisDBPath().empty()) {
        for (const auto& info : CHrvRows::Read(paths->GetAnalysisDBPath())) {
            const CHrvRows::Texts texts = CHrvRows::RowTexts(info);
            // Going through 32 unsigned bits keeps a negative index from being sign-extended in a
            // 64-bit row value: -1 becomes 0xFFFFFFFF.
            const int row =
                m_grid->AddRow(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(info.Index)));
            // Column 0 is set as a number to match its integer sort order, so the text loop starts
            // at 1.
            m_grid->SetInt(row, 0, info.Index);
            for (int column = 1; column < CHrvRows::kColumnCount; ++column)
                m_grid->SetText(row, column, texts[static_cast<std::size_t>(column)]);
        }
    }
    AdjustLayout();
    table->setUpdatesEnabled(true);
}

void CHrvListBar::AdjustLayout() {
    // The dock widget lays its widget over the whole client area.
    m_grid->updateGeometry();
}

void CHrvListBar::UpdateUI() {
    setWindowTitle(QString::fromStdString(LANGPACK::Tr("Analysis_Dlg_DOCKPANEL_HRV")));
    m_grid->UpdateUI();
}
