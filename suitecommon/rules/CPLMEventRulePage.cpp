/*
 * Builds the leg-movement page from the logic's field table: the sub-type grid, one row for each
 * of the six fields and the channel boxes. Typed text goes straight to the logic and refreshes the
 * modified state; checking and saving are left to the base page and the logic. The same table
 * supplies captions, units and help texts in UpdateUI, which therefore runs after the controls are
 * registered.
 */
#include "suitecommon/rules/CPLMEventRulePage.h"

#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using L = CPLMEventRuleLogic;

namespace {

constexpr L::Field kFields[] = {L::Sensitivity, L::SingleMin, L::SingleMax,
                                L::MinNumber,   L::SeriesMin, L::SeriesMax};

} // namespace

CPLMEventRulePage::CPLMEventRulePage(unsigned model, const std::filesystem::path& dbPath,
                                     CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                     QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase("MODEL_PROPERTY_SHEET_LegMovement", balloon, parent),
      m_logic(model, dbPath, rules, handler, this) {}

CPLMEventRulePage::~CPLMEventRulePage() = default;

void CPLMEventRulePage::OnInitPage() {
    // Loaded first, because the grid, the edits and the channel boxes are filled from the logic.
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    QGroupBox* display = MakeSubTypeGroup(L::kGridId, m_logic.Grid());
    Register(7140, display);
    layout->addWidget(display, 1);
    auto* rule = new QGroupBox(this);
    Register(7141, rule);
    auto* grid = new QGridLayout(rule);
    // The enum value is also the grid row: SingleMax (2) is in row 2, with label 7150 and edit
    // 7148.
    for (const L::Field field : kFields) {
        const L::FieldSpec& spec = L::Spec(field);
        // Seconds take one decimal point; the check refuses what is still wrong.
        const QString allowed =
            spec.seconds ? QStringLiteral("[0-9]*([.][0-9]*)?") : QStringLiteral("[0-9]*");
        AddEditRow(grid, field, spec.label, spec.edit, spec.unit, m_logic.Text(field), spec.maxLength,
                   allowed, [this, field](const std::string& text) {
                       m_logic.SetText(field, text);
                       RefreshModified();
                   });
    }
    layout->addWidget(rule);
    layout->addWidget(MakeChannelBoxGroup(7214, L::kFirstChannelBox, m_logic.Channels()));
    UpdateUI();
}

// The grid is refilled only after a successful apply; a refused one leaves the user's entries in
// place.
bool CPLMEventRulePage::OnApply() {
    const bool ok = CRulePageBase::OnApply();
    if (ok)
        RefillSubTypeGrid(L::kGridId, m_logic.Grid());
    return ok;
}

void CPLMEventRulePage::UpdateUI() {
    std::vector<std::pair<int, const char*>> texts = {
        {7140, "DisplaySetting"}, {7141, "PublicText_AnalysisRule"}, {7214, "ANALYSIS_IDD_CHANNEL_ALLOCATE"}};
    for (const L::Field field : kFields) {
        texts.emplace_back(L::Spec(field).label, L::Spec(field).caption);
        // Sensitivity has no unit key; its unit label gets a plain percent sign below, the same in
        // all languages.
        if (L::Spec(field).unitKey != nullptr)
            texts.emplace_back(L::Spec(field).unit, L::Spec(field).unitKey);
    }
    SetTexts(texts);
    if (auto* label = qobject_cast<QLabel*>(ControlById(L::Spec(L::Sensitivity).unit)))
        label->setText(QStringLiteral("%"));
    if (auto* grid = GridById(L::kGridId))
        grid->UpdateUI();
    if (Balloon() == nullptr)
        return;
    // The help combines the caption with the limits the check uses, such as "[4, 9]" for
    // MinNumber.
    for (const L::Field field : kFields)
        if (QWidget* edit = ControlById(L::Spec(field).edit))
            Balloon()->AddTool(edit, HelpHtml(L::Spec(field).caption, "ANALYSIS_EFFECTIVE_INTERVAL") +
                                         L::IntervalText(field));
}

} // namespace QEL::VY7::Common::Rules
