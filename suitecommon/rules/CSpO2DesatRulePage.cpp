/*
 * Builds the SpO2 page: a grid for the sub-types' display and three number fields for the rule,
 * all backed by the page logic. OnInitPage loads the logic first, because the controls take their
 * starting contents from it, and ends with UpdateUI, which sets the captions and help tips. Each
 * keystroke in a field is stored in the logic as text; range checks wait until the page is
 * applied.
 */
#include "suitecommon/rules/CSpO2DesatRulePage.h"

#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using L = CSpO2DesatRuleLogic;

CSpO2DesatRulePage::CSpO2DesatRulePage(unsigned model, const std::filesystem::path& dbPath,
                                       CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                       QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase("MODEL_PROPERTY_SHEET_SpO2", balloon, parent),
      m_logic(model, dbPath, rules, handler, this) {}

CSpO2DesatRulePage::~CSpO2DesatRulePage() = default;

void CSpO2DesatRulePage::OnInitPage() {
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    QGroupBox* display = MakeSubTypeGroup(L::kGridId, m_logic.Grid());
    Register(7121, display);
    layout->addWidget(display, 1);
    auto* rule = new QGroupBox(this);
    Register(7122, rule);
    auto* grid = new QGridLayout(rule);
    // Both id lists are indexed by L::Field, like the specs: the minimum time, for instance, uses
    // label 7126 and unit 7128.
    const int labels[] = {7123, 7126, 7129};
    const int units[] = {7125, 7128, 7131};
    for (const L::Field field : {L::Drop, L::MinTime, L::MaxTime}) {
        const L::FieldSpec& spec = L::Spec(field);
        // The pattern admits digits only and maxLength limits their number, but a value such as 0
        // or 999 can still be typed; the logic's Check rejects it.
        AddEditRow(grid, field, labels[field], spec.edit, units[field], m_logic.Text(field), spec.maxLength,
                   QStringLiteral("[0-9]*"), [this, field](const std::string& text) {
                       m_logic.SetText(field, text);
                       RefreshModified();
                   });
    }
    layout->addWidget(rule);
    layout->addStretch(0);
    // Has to come after the controls are registered, since it finds them by id.
    UpdateUI();
}

bool CSpO2DesatRulePage::OnApply() {
    const bool ok = CRulePageBase::OnApply();
    // The grid is refilled after any successful apply, as the logic may have read its rows again
    // from the shared catalogue.
    if (ok)
        RefillSubTypeGrid(L::kGridId, m_logic.Grid());
    return ok;
}

void CSpO2DesatRulePage::UpdateUI() {
    SetTexts({{7121, "DisplaySetting"},
              {7122, "PublicText_AnalysisRule"},
              {7123, "RULE_SPO2_IDC_STATIC_SPO2PERCENTAGE"},
              {7126, "RULE_SPO2_IDC_STATIC_SPO2MINTIME"},
              {7129, "RULE_SPO2_IDC_STATIC_SPO2MAXTIME"},
              {7128, "PublicText_SECOND"},
              {7131, "PublicText_SECOND"}});
    // The percent sign is set directly because it is a literal and not a text key, which is why
    // 7125 is absent from the list above.
    if (auto* label = qobject_cast<QLabel*>(ControlById(7125)))
        label->setText(QStringLiteral("%"));
    if (auto* grid = GridById(L::kGridId))
        grid->UpdateUI();
    // Only the help tips need the balloon, so the captions are already set when a page without one
    // leaves here.
    if (Balloon() == nullptr)
        return;
    for (const L::Field field : {L::Drop, L::MinTime, L::MaxTime}) {
        const L::FieldSpec& spec = L::Spec(field);
        if (QWidget* edit = ControlById(spec.edit))
            Balloon()->AddTool(edit,
                               HelpHtml(spec.caption, "ANALYSIS_EFFECTIVE_INTERVAL", spec.low, spec.high));
    }
}

} // namespace QEL::VY7::Common::Rules
