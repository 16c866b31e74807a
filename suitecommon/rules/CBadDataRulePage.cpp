/*
 * Shows the bad-data sub-types and the limits per channel, and passes the user's actions to the
 * logic object that holds the data. OnInitPage loads the logic, builds the controls and registers
 * them by id, then fills them; the later lookups through GridById and ControlById depend on that
 * registration. A cell edit goes to the logic and marks the page modified, whereas Add and Delete
 * call the logic and then rebuild the limit grid and the combo from its lists.
 */
#include "suitecommon/rules/CBadDataRulePage.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace QEL::VY7::Common::Rules {

using QEL::LANGPACK::Tr;
using QEL::UI::CGrid;
using QEL::UI::GridEditKind;
using QEL::UI::GridSortOrder;

namespace {

QString Q(const std::string& key) {
    return QString::fromStdString(Tr(key));
}

} // namespace

// The page passes itself to the logic as its surface. The logic is a member, so it is destroyed
// before the page's base and the pointer holds for the logic's whole lifetime.
CBadDataRulePage::CBadDataRulePage(unsigned model, const std::filesystem::path& dbPath, CAnalysisRules* rules,
                                   CIAnalysisRuleHandler* handler, QEL::UI::CBalloonTip* balloon,
                                   QWidget* parent)
    : CRulePageBase("MODEL_PROPERTY_SHEET_BadData", balloon, parent),
      m_logic(model, dbPath, rules, handler, this) {}

CBadDataRulePage::~CBadDataRulePage() = default;

void CBadDataRulePage::OnInitPage() {
    // Loading comes first because the sub-type group and both refills read the logic's data.
    m_logic.Load();
    auto* layout = new QVBoxLayout(this);
    QGroupBox* display = MakeSubTypeGroup(CBadDataRuleLogic::kSubTypeGrid, m_logic.Grid());
    Register(7198, display);
    layout->addWidget(display, 1);

    auto* rules = new QGroupBox(this);
    Register(7199, rules);
    auto* inner = new QVBoxLayout(rules);
    auto* grid = new CGrid(rules);
    // Sorting stays off because a row's position in the grid is also its index into the logic's
    // limits; in a sorted grid an edit or Delete would reach another channel.
    grid->EnableHeaderSort(false);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    grid->AddColumn({"RULE_BADDATA_IDC_STATIC_CHANNEL_NAME", 150});
    grid->AddColumn(
        {"RULE_BADDATA_IDC_STATIC_LOWER_LIMIT", 130, left, GridSortOrder::Integer, GridEditKind::Text});
    grid->AddColumn(
        {"RULE_BADDATA_IDC_STATIC_UPPER_LIMIT", 130, left, GridSortOrder::Integer, GridEditKind::Text});
    Register(CBadDataRuleLogic::kLimitGrid, grid);
    inner->addWidget(grid, 1);
    connect(grid, &CGrid::cellEdited, this, [this, grid](int row, int) {
        // The row is bound to its channel name, kept in the logic's row of the same position.
        m_logic.SetLimit(row, grid->GetText(row, CBadDataRuleLogic::kLowerColumn),
                         grid->GetText(row, CBadDataRuleLogic::kUpperColumn));
        SetModified(true);
    });

    auto* add = new QGridLayout;
    m_channels = new QComboBox(rules);
    m_lower = new QLineEdit(QStringLiteral("50"), rules);
    m_upper = new QLineEdit(QStringLiteral("100"), rules);
    // The validator takes digits only and the length stops at 5, so an entry is empty or lies
    // between 0 and 99999, with no sign. Each validator is a child of its edit, which deletes it.
    for (QLineEdit* edit : {m_lower, m_upper}) {
        edit->setMaxLength(5);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    }
    Register(CBadDataRuleLogic::kChannelCombo, m_channels);
    Register(CBadDataRuleLogic::kLowerEdit, m_lower);
    Register(CBadDataRuleLogic::kUpperEdit, m_upper);
    // The two arrays run in parallel: label i stands in row 0 above field i in row 1, for example
    // 7210 above the lower limit.
    const int labels[] = {7209, 7210, 7211};
    QWidget* fields[] = {m_channels, m_lower, m_upper};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(rules);
        Register(labels[i], label);
        add->addWidget(label, 0, i);
        add->addWidget(fields[i], 1, i);
    }
    auto* addButton = new QPushButton(rules);
    auto* deleteButton = new QPushButton(rules);
    Register(7208, addButton);
    Register(7204, deleteButton);
    add->addWidget(addButton, 1, 3);
    add->addWidget(deleteButton, 1, 4);
    inner->addLayout(add);
    layout->addWidget(rules, 1);
    connect(addButton, &QPushButton::clicked, this, &CBadDataRulePage::OnAdd);
    connect(deleteButton, &QPushButton::clicked, this, &CBadDataRulePage::OnDelete);
    // These run last: RefillLimits finds the grid by its id, and UpdateUI sets the captions of
    // controls registered above.
    RefillLimits();
    RefillChannels();
    UpdateUI();
}

void CBadDataRulePage::RefillLimits() {
    CGrid* grid = GridById(CBadDataRuleLogic::kLimitGrid);
    // Blocked while filling, so that no signal of the grid is taken for a user's edit, which would
    // call SetLimit and mark the page modified.
    const QSignalBlocker quiet(grid);
    grid->RemoveAllRows();
    for (const auto& limit : m_logic.Limits()) {
        const int r = grid->AddRow();
        grid->SetText(r, 0, limit.channel);
        grid->SetText(r, CBadDataRuleLogic::kLowerColumn, limit.lower);
        grid->SetText(r, CBadDataRuleLogic::kUpperColumn, limit.upper);
    }
}

void CBadDataRulePage::RefillChannels() {
    const QSignalBlocker quiet(m_channels);
    m_channels->clear();
    // The items keep the order of the logic's channel list, because OnAdd passes the combo index
    // as an index into that list.
    for (const auto& item : m_logic.Channels())
        m_channels->addItem(QString::fromStdString(item.name), item.wave);
    m_channels->setCurrentIndex(m_channels->count() > 0 ? 0 : -1);
}

void CBadDataRulePage::OnAdd() {
    // Any result but Added leaves the grid, the combo and both edits as they are, so the typed
    // limits can be corrected and tried again.
    if (m_logic.Add(m_channels->currentIndex(), m_lower->text().toStdString(),
                    m_upper->text().toStdString()) != CBadDataRuleLogic::AddResult::Added)
        return;
    RefillLimits();
    RefillChannels();
    // The size is read after the add, so this selects the last row: row 2 when there are now three
    // limits.
    GridById(CBadDataRuleLogic::kLimitGrid)->SetCurrentRow(static_cast<int>(m_logic.Limits().size()) - 1);
    m_lower->setText(QStringLiteral("50"));
    m_upper->setText(QStringLiteral("100"));
}

void CBadDataRulePage::OnDelete() {
    const int row = GridById(CBadDataRuleLogic::kLimitGrid)->GetCurrentRow();
    // A negative row means that no row is current; it is tested first so that Delete is not called
    // with it.
    if (row < 0 || !m_logic.Delete(row))
        return;
    // Re-bound after the removal: every row shows its own channel again.
    RefillLimits();
    RefillChannels();
}

bool CBadDataRulePage::OnApply() {
    // Read before the base call, since a successful apply can reset the grid's changed state and
    // the refill below would then be skipped.
    const bool display = m_logic.Grid().Changed();
    const bool ok = CRulePageBase::OnApply();
    if (ok) {
        if (display)
            RefillSubTypeGrid(CBadDataRuleLogic::kSubTypeGrid, m_logic.Grid());
        RefillLimits();
    }
    return ok;
}

void CBadDataRulePage::UpdateUI() {
    const std::pair<int, const char*> texts[] = {{7198, "DisplaySetting"},
                                                 {7199, "PublicText_AnalysisRule"},
                                                 {7209, "ANALYSIS_Dlg_Rule_BadData_Add_Channel_Name"},
                                                 {7210, "ANALYSIS_Dlg_Rule_BadData_Add_Channel_Lower_Limit"},
                                                 {7211, "ANALYSIS_Dlg_Rule_BadData_Add_Channel_Upper_Limit"},
                                                 {7208, "RULE_IDC_BTN_ADD"},
                                                 {7204, "IDC_BTN_DELETE"}};
    for (const auto& [id, key] : texts) {
        // The control's type picks the setter, as a group box has a title and the others a text. A
        // null widget fails all three casts and is skipped.
        QWidget* widget = ControlById(id);
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(Q(key));
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(Q(key));
        else if (auto* button = qobject_cast<QPushButton*>(widget))
            button->setText(Q(key));
    }
    for (const int id : {CBadDataRuleLogic::kSubTypeGrid, CBadDataRuleLogic::kLimitGrid})
        if (CGrid* grid = GridById(id))
            grid->UpdateUI();
}

} // namespace QEL::VY7::Common::Rules
