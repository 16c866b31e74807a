/*
 * Shows the sleep stages in an editable grid and passes each edit on to the page logic, which
 * holds the data. OnInitPage loads the logic, builds and registers the grid, fills it and only
 * then connects the edit signal. Edits travel from grid to logic; Refill carries the rows the
 * other way, at start and after an applied change. Grid rows and logic rows share the same index,
 * so the two lists must keep the same order and length.
 */
#include "suitecommon/rules/CSleepStageRulePage.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"

#include <QGroupBox>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using QEL::UI::CGrid;
using QEL::UI::GridEditKind;
using QEL::UI::GridSortOrder;

// The base class is built before m_logic, so the caption comes from the static lookup rather than
// from the logic object. The logic receives this page as the surface for its balloons.
CSleepStageRulePage::CSleepStageRulePage(unsigned model, const std::filesystem::path& dbPath,
                                         CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                         QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase(CSleepStageRuleLogic::CaptionKeyFor(model), balloon, parent),
      m_logic(model, dbPath, rules, handler, this) {}

CSleepStageRulePage::~CSleepStageRulePage() = default;

void CSleepStageRulePage::OnInitPage() {
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromStdString(QEL::LANGPACK::Tr("DisplaySetting")), this);
    Register(7079, group);
    auto* inner = new QVBoxLayout(group);
    auto* grid = new CGrid(group);
    // Sorting by header would move grid rows away from the logic rows they are matched to by
    // index.
    grid->EnableHeaderSort(false);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // The order of these calls fixes the column numbers: the kind is 0, and label, colour and
    // shortcut must land on 1, 2 and 3 as the logic's constants say.
    grid->AddColumn({"ANALYSIS_Dlg_IDC_STATIC_SUBTYPE", 130});
    grid->AddColumn({"ANALYSIS_Dlg_IDC_STATIC_LABEL", 130, left, GridSortOrder::Text, GridEditKind::Text});
    grid->AddColumn({"ANALYSIS_Dlg_IDC_STATIC_COLOR", 110, left, GridSortOrder::Text, GridEditKind::Color});
    grid->AddColumn(
        {"ANALYSIS_Dlg_IDC_STATIC_SHORTCUTKEY", 110, left, GridSortOrder::Text, GridEditKind::Text});
    inner->addWidget(grid);
    layout->addWidget(group);
    // The analysis-range and stage-channel section stays off; it is not built.
    Register(CSleepStageRuleLogic::kGridId, grid);
    Refill();
    connect(grid, &CGrid::cellEdited, this, [this, grid](int row, int column) {
        if (column == CSleepStageRuleLogic::kLabelColumn)
            m_logic.SetLabel(row, grid->GetText(row, column));
        else if (column == CSleepStageRuleLogic::kColourColumn)
            m_logic.SetColour(row, ToColorRef(grid->GetColor(row, column)));
        else if (column == CSleepStageRuleLogic::kShortcutColumn)
            m_logic.SetShortcut(row, grid->GetText(row, column));
        SetModified(true);
    });
}

void CSleepStageRulePage::Refill() {
    CGrid* grid = GridById(CSleepStageRuleLogic::kGridId);
    // Signals stay blocked while the grid is rebuilt, so that filling cells cannot come back as
    // user edits and mark the page changed.
    const QSignalBlocker quiet(grid);
    grid->RemoveAllRows();
    for (const auto& stage : m_logic.Rows()) {
        const int r = grid->AddRow(static_cast<std::uintptr_t>(stage.stage));
        grid->SetText(r, 0, stage.kind);
        grid->SetText(r, CSleepStageRuleLogic::kLabelColumn, stage.label);
        grid->SetColor(r, CSleepStageRuleLogic::kColourColumn, ToColor(stage.colour));
        grid->SetText(r, CSleepStageRuleLogic::kShortcutColumn, stage.shortcut);
    }
}

bool CSleepStageRulePage::OnApply() {
    // Read before the base class applies, because a successful write reloads the logic and clears
    // the flag.
    const bool changed = m_logic.Changed();
    const bool ok = CRulePageBase::OnApply();
    if (ok && changed)
        Refill();
    return ok;
}

} // namespace QEL::VY7::Common::Rules
