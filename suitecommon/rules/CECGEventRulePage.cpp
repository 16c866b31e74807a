/*
 * Builds the ECG event page from the logic's field table and feeds the user's input back to the
 * logic. OnInitPage loads the logic, then creates the sub-type grid, one edit row per field and
 * the channel combo. Each edit or channel choice is stored in the logic and followed by
 * RefreshModified, and UpdateUI gives the registered controls their captions and tips.
 */
#include "suitecommon/rules/CECGEventRulePage.h"

#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using L = CECGEventRuleLogic;

namespace {

// This order is also the order of the rows on the page; Beats, HeartRate and QrsWidth must stay
// together after Beats to stand under the shared heading.
constexpr L::Field kFields[] = {L::Tachycardia, L::Bradycardia, L::Pause,
                                L::Beats,       L::HeartRate,   L::QrsWidth};

} // namespace

CECGEventRulePage::CECGEventRulePage(unsigned model, const std::filesystem::path& dbPath,
                                     CAnalysisRules* rules, CIAnalysisRuleHandler* handler,
                                     QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CRulePageBase("MODEL_PROPERTY_SHEET_ECG", balloon, parent),
      m_logic(model, dbPath, rules, handler, this) {}

CECGEventRulePage::~CECGEventRulePage() = default;

void CECGEventRulePage::OnInitPage() {
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    QGroupBox* display = MakeSubTypeGroup(L::kGridId, m_logic.Grid());
    Register(7160, display);
    layout->addWidget(display, 1);
    auto* rule = new QGroupBox(this);
    Register(7161, rule);
    auto* grid = new QGridLayout(rule);
    int row = 0;
    for (const L::Field field : kFields) {
        // The heading takes a row of its own across three columns: the first three fields fill
        // rows 0 to 2, the heading row 3, and Beats moves to row 4.
        if (field == L::Beats) {
            // The heading of the wide- or narrow-QRS tachycardia rows.
            auto* heading = new QLabel(rule);
            Register(7171, heading);
            grid->addWidget(heading, row++, 0, 1, 3);
        }
        const L::FieldSpec& spec = L::Spec(field);
        AddEditRow(grid, row++, spec.label, spec.edit, spec.unit, m_logic.Text(field), spec.maxLength,
                   QStringLiteral("[0-9]*"), [this, field](const std::string& text) {
                       // The raw text is stored without a range check, so a half-typed number is
                       // accepted here and judged later by the logic's Check. The field is
                       // captured by value, as the loop variable is gone when the edit changes.
                       m_logic.SetText(field, text);
                       RefreshModified();
                   });
    }
    layout->addWidget(rule);

    auto* channels = new QGroupBox(this);
    Register(7181, channels);
    auto* line = new QHBoxLayout(channels);
    auto* label = new QLabel(channels);
    Register(7215, label);
    m_channel = new QComboBox(channels);
    for (const auto& item : m_logic.Channel().Items())
        m_channel->addItem(QString::fromStdString(item.name), item.wave);
    // The selection is set, and the signal connected, after the items are in. A combo box selects
    // index 0 when its first item is added; with the slot already connected, that would overwrite
    // the logic's selection before this line reads it.
    m_channel->setCurrentIndex(m_logic.Channel().Selection());
    Register(L::kChannelCombo, m_channel);
    line->addWidget(label);
    line->addWidget(m_channel, 1);
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_logic.Channel().Select(index);
        RefreshModified();
    });
    layout->addWidget(channels);
    UpdateUI();
}

bool CECGEventRulePage::OnApply() {
    const bool ok = CRulePageBase::OnApply();
    // After a successful apply the grid is filled again from the logic, so it shows what was
    // stored; a failed apply leaves the user's entries on screen.
    if (ok)
        RefillSubTypeGrid(L::kGridId, m_logic.Grid());
    return ok;
}

void CECGEventRulePage::UpdateUI() {
    std::vector<std::pair<int, const char*>> texts = {
        {7160, "DisplaySetting"},
        {7161, "PublicText_AnalysisRule"},
        {7171, "RULE_ECG_EVENT_IDC_STATIC_WIDE_OR_NARROW_QRS_TACHYCARDIA"},
        {7181, "ANALYSIS_IDD_CHANNEL_ALLOCATE"},
        {7215, "ANALYSIS_IDD_CHANNEL_ALLOCATE_ECG"}};
    for (const L::Field field : kFields) {
        texts.emplace_back(L::Spec(field).label, L::Spec(field).caption);
        texts.emplace_back(L::Spec(field).unit, L::Spec(field).unitKey);
    }
    SetTexts(texts);
    if (auto* grid = GridById(L::kGridId))
        grid->UpdateUI();
    // Without a balloon there are no tips to set, but the captions above are already done.
    if (Balloon() == nullptr)
        return;
    for (const L::Field field : kFields) {
        const L::FieldSpec& spec = L::Spec(field);
        // The tip shows the limits from the same table that Check uses, so the hint and the test
        // agree.
        if (QWidget* edit = ControlById(spec.edit))
            Balloon()->AddTool(edit,
                               HelpHtml(spec.caption, "ANALYSIS_EFFECTIVE_INTERVAL", spec.low, spec.high));
    }
}

} // namespace QEL::VY7::Common::Rules
