/*
 * Builds the respiration page's widgets from the logic object and feeds each edit back into it.
 * OnInitPage loads the logic first, creates the controls under numeric ids, and ends with
 * UpdateUI, which finds them by those ids to set texts and help. Typing or toggling goes straight
 * to the logic, after which the modified state is worked out again. Checking and writing are left
 * to the logic, reached through the base class.
 */
#include "suitecommon/rules/CRespiratoryRulePage.h"

#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using L = CRespiratoryRuleLogic;

// The page passes itself to the logic as the surface that shows its messages; the base class is
// already constructed by then, because bases come before members.
CRespiratoryRulePage::CRespiratoryRulePage(unsigned model, const std::filesystem::path& dbPath,
                                           CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                           QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase("MODEL_PROPERTY_SHEET_Respiration", balloon, parent),
      m_logic(model, dbPath, rules, handler, this) {}

CRespiratoryRulePage::~CRespiratoryRulePage() = default;

void CRespiratoryRulePage::OnInitPage() {
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    QGroupBox* display = MakeSubTypeGroup(L::kGridId, m_logic.Grid());
    // MakeSubTypeGroup registers only the grid, so the group needs its own id here for UpdateUI to
    // set its title.
    Register(7101, display);
    layout->addWidget(display, 1);

    auto* rule = new QGroupBox(this);
    Register(7102, rule);
    auto* grid = new QGridLayout(rule);
    const int labels[] = {7103, 7106, 7109, 7110};
    // In Field order: 7111 and 7113 belong to the two thresholds and get a percent sign, 7112 and
    // 7114 to the durations and get seconds.
    const int units[] = {7111, 7113, 7112, 7114};
    for (const L::Field field : {L::Apnea, L::Hypopnea, L::MinTime, L::MaxTime}) {
        const L::FieldSpec& spec = L::Spec(field);
        // The field's value doubles as the layout row, 0 to 3, which is why the SpO2 box goes into
        // row 4.
        AddEditRow(grid, field, labels[field], spec.edit, units[field], m_logic.Text(field), spec.maxLength,
                   QStringLiteral("[0-9]*"), [this, field](const std::string& text) {
                       m_logic.SetText(field, text);
                       RefreshModified();
                   });
    }
    m_spo2 = new QCheckBox(rule);
    // Set before the connect below, so the loaded state does not come back as a user change.
    m_spo2->setChecked(m_logic.IncludeSpO2());
    Register(L::kSpO2Box, m_spo2);
    grid->addWidget(m_spo2, 4, 0, 1, 3);
    connect(m_spo2, &QCheckBox::toggled, this, [this](bool on) {
        m_logic.SetIncludeSpO2(on);
        RefreshModified();
    });
    layout->addWidget(rule);
    layout->addWidget(MakeChannelBoxGroup(7116, L::kFirstChannelBox, m_logic.Channels()));
    UpdateUI();
}

bool CRespiratoryRulePage::OnApply() {
    const bool ok = CRulePageBase::OnApply();
    // A successful write may have refilled the sub-type model, so the grid is drawn from it again.
    // After a failure the entries stay as the user left them.
    if (ok)
        RefillSubTypeGrid(L::kGridId, m_logic.Grid());
    return ok;
}

void CRespiratoryRulePage::UpdateUI() {
    SetTexts({{7101, "DisplaySetting"},
              {7102, "PublicText_AnalysisRule"},
              {7103, "RULE_RESPIRATION_IDC_STATIC_APN_THRESH"},
              {7106, "RULE_RESPIRATION_IDC_STATIC_HYP_THRESH"},
              {7109, "RULE_RESPIRATION_IDC_STATIC_MIN_DURATION"},
              {7110, "RULE_RESPIRATION_IDC_STATIC_MAX_DURATION"},
              {7112, "PublicText_SECOND"},
              {7114, "PublicText_SECOND"},
              {L::kSpO2Box, "RULE_RESPIRATION_IDC_CK_INCLUDE_SPO2_FLAG"},
              {7116, "ANALYSIS_IDD_CHANNEL_ALLOCATE"}});
    for (const int id : {7111, 7113})
        if (auto* label = qobject_cast<QLabel*>(ControlById(id)))
            label->setText(QStringLiteral("%"));
    if (auto* grid = GridById(L::kGridId))
        grid->UpdateUI();
    // The texts above are set even without a balloon; only the range help needs one.
    if (Balloon() == nullptr)
        return;
    for (const L::Field field : {L::Apnea, L::Hypopnea, L::MinTime, L::MaxTime}) {
        const L::FieldSpec& spec = L::Spec(field);
        if (QWidget* edit = ControlById(spec.edit))
            Balloon()->AddTool(edit,
                               HelpHtml(spec.caption, "ANALYSIS_EFFECTIVE_INTERVAL", spec.low, spec.high));
    }
}

} // namespace QEL::VY7::Common::Rules
