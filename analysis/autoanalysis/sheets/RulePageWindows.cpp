/*
 * Builds the Qt pages on which the analysis rules are edited, each a form over a model that holds
 * the values and does the writing. OnInitPage creates the controls and fills them from the model,
 * so the control pointers are null until it has run. A press of the save button goes through Save
 * to the page's SaveNow; an empty SaveResult means success, a filled one is the message to show.
 * The bad-data page instead writes through its own buttons and CBadDataChannelDlg. Controls and
 * model entries are matched by position, so both sides must keep the same order and count.
 */
#include "analysis/autoanalysis/sheets/RulePageWindows.h"

#include "analysis/shell/AnalysisContext.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace QEL::VY7::Analysis::Auto::Sheets {

namespace {

QString Tr(const char* key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// fromStdString reads UTF-8 and toStdString, used on the way back to the models, writes it, so
// names with non-ASCII characters survive the round trip.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// An edit that takes at most `length` characters, digits only unless
// `decimal` (the leg page's shortest movement).
QLineEdit* NumberEdit(QWidget* parent, int length, bool digitsOnly, bool sign = false) {
    auto* edit = new QLineEdit(parent);
    // The limit counts every character: a length of 4 ends at 9999, and a minus sign would use up
    // one of the places.
    edit->setMaxLength(length);
    // `sign` wins over `digitsOnly`; with neither there is no pattern and any text can be typed.
    // The star also accepts an empty edit, so a model can be handed an empty string.
    const QString pattern = sign         ? QStringLiteral("-?[0-9]*")
                            : digitsOnly ? QStringLiteral("[0-9]*")
                                         : QString();
    if (!pattern.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setFixedWidth(120);
    return edit;
}

QPushButton* Button(QWidget* parent) {
    auto* button = new QPushButton(parent);
    // Enter in an edit neither saves nor closes the sheet.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// --- Base.

CRulePageWindow::CRulePageWindow(const std::string& captionKey, QWidget* parent)
    : CPropertyPage(captionKey, parent) {}

// The page must have installed its box layout before this call, because the row is added through
// layout(). With no layout, or another kind, the button exists but is placed nowhere.
void CRulePageWindow::AddSaveButton() {
    m_save = Button(this);
    m_save->setObjectName(QStringLiteral("IDOK"));
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        auto* row = new QHBoxLayout;
        // The two stretches centre the button, which ends up at position 1 of the row; CFieldPage
        // inserts its second button by that position.
        row->addStretch(1);
        row->addWidget(m_save);
        row->addStretch(1);
        // Takes up the spare height so that the button row stays at the foot. The row must remain
        // the last item of the box, since CFieldPage looks for it there.
        box->addStretch(1);
        box->addLayout(row);
    }
    m_save->setText(Tr("IDAPPLYNOW"));
}

// The result is inverted on return: SaveNow gives a message only when the save was refused, so no
// message means true. The message box is modal to the page and comes after SaveNow has updated the
// form.
bool CRulePageWindow::Save() {
    const SaveResult result = SaveNow();
    if (result)
        Show(*result);
    return !result.has_value();
}

void CRulePageWindow::Show(const PageMessage& message) {
    UI::CMessageBox::ShowText(this, message.Text(), message.captionKey, UI::MessageButtons::Ok, message.icon);
}

void CRulePageWindow::UpdateUI() {
    // Retranslate uses labels and buttons that OnInitPage creates, so a language change before
    // then must do nothing; OnInitPage sets the texts itself later.
    if (!IsInitialized())
        return;
    // Stays null on a page that never calls AddSaveButton, such as the bad-data page.
    if (m_save != nullptr)
        m_save->setText(Tr("IDAPPLYNOW"));
    Retranslate();
}

// --- Analysis range.

CAnalysisRangePage::CAnalysisRangePage(AnalysisContext& context, QWidget* parent)
    : CRulePageWindow("PublicText_PARAMETER_AnalysisRule", parent), m_model(context) {}

void CAnalysisRangePage::OnInitPage() {
    auto* box = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    box->addWidget(m_prompt);
    m_whole = new QRadioButton(this);
    m_range = new QRadioButton(this);
    box->addWidget(m_whole);
    box->addWidget(m_range);
    auto* grid = new QGridLayout;
    m_startLabel = new QLabel(this);
    m_endLabel = new QLabel(this);
    m_start = NumberEdit(this, 4, true);
    m_end = NumberEdit(this, 4, true);
    grid->addWidget(m_startLabel, 0, 0);
    grid->addWidget(m_start, 0, 1);
    grid->addWidget(m_endLabel, 1, 0);
    grid->addWidget(m_end, 1, 1);
    grid->setColumnStretch(2, 1);
    box->addLayout(grid);
    // Bound to clicked and not toggled: ShowModel calls setChecked, which emits toggled but not
    // clicked, so refreshing the form cannot call back into the model.
    connect(m_whole, &QRadioButton::clicked, this, [this] {
        m_model.SetChoice(CAnalysisRangeModel::Choice::WholeFile);
        ShowModel();
    });
    connect(m_range, &QRadioButton::clicked, this, [this] {
        m_model.SetChoice(CAnalysisRangeModel::Choice::EpochRange);
        ShowModel();
    });
    AddSaveButton();
    m_model.Load();
    Retranslate();
    ShowModel();
}

void CAnalysisRangePage::ShowModel() {
    const auto choice = m_model.GetChoice();
    // Neither radio may be shown as chosen: take them out of their group.
    m_whole->setAutoExclusive(false);
    // Qt ignores setChecked(false) on the checked button of an exclusive group. Were the
    // exclusivity left on, a model with neither choice would still show the previous radio as
    // marked.
    m_range->setAutoExclusive(false);
    m_whole->setChecked(choice == CAnalysisRangeModel::Choice::WholeFile);
    m_range->setChecked(choice == CAnalysisRangeModel::Choice::EpochRange);
    // Switched on again so that a user's click on one radio clears the other.
    m_whole->setAutoExclusive(true);
    m_range->setAutoExclusive(true);
    m_start->setText(Q(m_model.Start()));
    m_end->setText(Q(m_model.End()));
    m_start->setEnabled(m_model.EditsEnabled());
    m_end->setEnabled(m_model.EditsEnabled());
}

SaveResult CAnalysisRangePage::SaveNow() {
    // The choice reached the model when a radio was clicked, but the typed texts get there only
    // here, so this has to precede Save. ShowModel then runs after a refusal too and puts the
    // model's texts back in the edits.
    m_model.SetTexts(m_start->text().toStdString(), m_end->text().toStdString());
    SaveResult result = m_model.Save();
    ShowModel();
    return result;
}

void CAnalysisRangePage::Retranslate() {
    m_prompt->setText(Tr("Analysis_Dlg_AnalysisRange_IDC_STATIC_ANALYSIS_RANGE"));
    m_whole->setText(Tr("Analysis_Dlg_AnalysisRange_IDC_RA_LIGHT_CONTROL"));
    m_range->setText(Tr("Analysis_Dlg_AnalysisRange_IDC_RA_FRAME_CONTROL"));
    m_startLabel->setText(Tr("Analysis_Dlg_AnalysisRange_IDC_STATIC_START_FRAME"));
    m_endLabel->setText(Tr("Analysis_Dlg_AnalysisRange_IDC_STATIC_END_FRAME"));
}

// --- One channel.

CChannelListPage::CChannelListPage(AnalysisContext& context, ChannelPage page, QWidget* parent)
    : CRulePageWindow("ANALYSIS_IDD_CHANNEL_ALLOCATE", parent), m_context(context), m_page(page),
      m_model(context, page) {}

void CChannelListPage::OnInitPage() {
    auto* box = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    m_list = new QComboBox(this);
    m_list->setFixedWidth(160);
    box->addWidget(m_prompt);
    box->addWidget(m_list);
    AddSaveButton();
    // Only some of the channel pages narrow their list to the recording's channels; the others
    // load with a default-constructed filter.
    m_model.Load(CChannelListModel::UsesRecording(m_page) ? RecordingChannels(m_context) : ChannelFilter{});
    // Items are added in the order of Entries(), so a combo index and a model index mean the same
    // channel here and in SaveNow.
    for (const auto& entry : m_model.Entries())
        m_list->addItem(Q(entry.name));
    m_list->setCurrentIndex(m_model.Selected());
    Retranslate();
}

SaveResult CChannelListPage::SaveNow() {
    // currentIndex() is -1 when nothing is chosen, and the model receives that value unchanged.
    m_model.Select(m_list->currentIndex());
    return m_model.Save();
}

void CChannelListPage::Retranslate() {
    m_prompt->setText(Tr(CChannelListModel::PromptKey(m_page)));
}

// --- K-complex and spindle channels.

CCharacteristicWaveChannelPage::CCharacteristicWaveChannelPage(AnalysisContext& context, QWidget* parent)
    : CRulePageWindow("ANALYSIS_IDD_CHANNEL_ALLOCATE", parent), m_context(context), m_model(context) {}

void CCharacteristicWaveChannelPage::OnInitPage() {
    auto* box = new QVBoxLayout(this);
    // Must come before the loop, which copies the entries and the selection of both lists into the
    // combos.
    m_model.Load(RecordingChannels(m_context));
    for (int which = 0; which < 2; ++which) {
        m_prompts[which] = new QLabel(this);
        m_lists[which] = new QComboBox(this);
        m_lists[which]->setFixedWidth(160);
        for (const auto& entry : m_model.Lists(which).entries)
            m_lists[which]->addItem(Q(entry.name));
        m_lists[which]->setCurrentIndex(m_model.Lists(which).selected);
        box->addWidget(m_prompts[which]);
        box->addWidget(m_lists[which]);
    }
    AddSaveButton();
    Retranslate();
}

SaveResult CCharacteristicWaveChannelPage::SaveNow() {
    for (int which = 0; which < 2; ++which)
        m_model.Lists(which).selected = m_lists[which]->currentIndex();
    return m_model.Save();
}

void CCharacteristicWaveChannelPage::Retranslate() {
    // Index 0 is the K-complex list and 1 the spindle list; the same index picks the prompt, the
    // combo and the model's list.
    m_prompts[0]->setText(Tr("ANALYSIS_IDD_CHANNEL_ALLOCATE_JUDGE_K"));
    m_prompts[1]->setText(Tr("ANALYSIS_IDD_CHANNEL_ALLOCATE_JUDGE_SPINDLE"));
}

// --- Respiration channels.

CRespirationChannelPage::CRespirationChannelPage(AnalysisContext& context, QWidget* parent)
    : CRulePageWindow("ANALYSIS_IDD_CHANNEL_ALLOCATE", parent), m_model(context) {}

void CRespirationChannelPage::OnInitPage() {
    auto* box = new QVBoxLayout(this);
    m_prompt = new QLabel(this);
    box->addWidget(m_prompt);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 20, 0, 0);
    m_model.Load();
    int index = 0;
    for (const auto& entry : m_model.Boxes()) {
        auto* check = new QCheckBox(Q(entry.name), this);
        check->setChecked(entry.checked);
        check->setMinimumWidth(200);
        // Fills two columns row by row: entries 0 and 1 share row 0, and entry 4 lands in row 2,
        // column 0.
        grid->addWidget(check, index / 2, index % 2);
        m_boxes.push_back(check);
        ++index;
    }
    // The empty third column takes the spare width, which keeps the check boxes together on the
    // left.
    grid->setColumnStretch(2, 1);
    box->addLayout(grid);
    AddSaveButton();
    Retranslate();
}

SaveResult CRespirationChannelPage::SaveNow() {
    // m_boxes got one check box per model entry in OnInitPage, so index i is valid on both sides
    // only while the model's list keeps its size and order.
    for (std::size_t i = 0; i < m_boxes.size(); ++i)
        m_model.Boxes()[i].checked = m_boxes[i]->isChecked();
    return m_model.Save();
}

void CRespirationChannelPage::Retranslate() {
    m_prompt->setText(Tr("ANALYSIS_IDD_CHANNEL_ALLOCATE_RESPIRATION"));
}

// --- Numeric pages.

CFieldPage::CFieldPage(std::unique_ptr<CFieldPageModel> model, QWidget* parent)
    : CRulePageWindow("PublicText_AnalysisRule", parent), m_model(std::move(model)) {}

CFieldPage::~CFieldPage() = default;

void CFieldPage::OnInitPage() {
    auto* box = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    const auto& fields = m_model->Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Each field uses two grid rows, the label above and the edit, unit and hint below: field
        // 0 takes rows 0 and 1, field 2 takes rows 4 and 5.
        const int row = static_cast<int>(i) * 2;
        auto* label = new QLabel(group);
        auto* edit = NumberEdit(group, fields[i].maxLength, fields[i].digitsOnly);
        auto* unit = new QLabel(group);
        auto* hint = new QLabel(group);
        grid->addWidget(label, row, 0, 1, 3);
        grid->addWidget(edit, row + 1, 0);
        grid->addWidget(unit, row + 1, 1);
        grid->addWidget(hint, row + 1, 2);
        // The four vectors grow together, so one field index finds all its controls; ShowModel,
        // SaveNow and Retranslate count on that.
        m_hints.push_back(hint);
        m_labels.push_back(label);
        m_edits.push_back(edit);
        m_units.push_back(unit);
    }
    grid->setColumnStretch(3, 1);
    box->addWidget(group);
    // An empty key means the page has no check box. m_check then stays null, which is why it is
    // tested before each use.
    if (*m_model->CheckBoxKey() != '\0') {
        m_check = new QCheckBox(this);
        box->addWidget(m_check);
    }
    AddSaveButton();
    if (m_model->HasRestoreDefaults()) {
        m_defaults = Button(this);
        connect(m_defaults, &QPushButton::clicked, this, [this] {
            // The form is refilled only when the model reports that the defaults were restored;
            // otherwise the edits keep what was typed.
            if (m_model->RestoreDefaults())
                ShowModel();
        });
        // The last item of the box is the row AddSaveButton has just added, so this must follow
        // that call. Inserting at 1 gives stretch, defaults, save, stretch.
        if (auto* row = qobject_cast<QHBoxLayout*>(box->itemAt(box->count() - 1)->layout()))
            row->insertWidget(1, m_defaults);
    }
    m_model->Load();
    Retranslate();
    ShowModel();
}

void CFieldPage::ShowModel() {
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(Q(m_model->Text(i)));
    if (m_check != nullptr)
        m_check->setChecked(m_model->Checked());
}

// Moves all the texts and the check state into the model before saving, then shows the model again
// whether or not it refused. The result is kept in a local so that the form is up to date before
// Save opens the message box.
SaveResult CFieldPage::SaveNow() {
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        m_model->SetText(i, m_edits[i]->text().toStdString());
    if (m_check != nullptr)
        m_model->SetChecked(m_check->isChecked());
    SaveResult result = m_model->Save();
    ShowModel();
    return result;
}

void CFieldPage::Retranslate() {
    const auto& fields = m_model->Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        m_labels[i]->setText(Tr(fields[i].labelKey));
        // A unit is either a language pack key or literal UTF-8 text, which reads the same in
        // every language.
        m_units[i]->setText(fields[i].unitIsKey ? Tr(fields[i].unit) : QString::fromUtf8(fields[i].unit));
        const std::string hint = m_model->RangeHint(i);
        // A field without a range gets an empty hint, so the prefix never stands alone.
        m_hints[i]->setText(hint.empty() ? QString() : Tr("PublicText_InputInterval") + Q(hint));
    }
    if (m_check != nullptr)
        m_check->setText(Tr(m_model->CheckBoxKey()));
    if (m_defaults != nullptr)
        m_defaults->setText(Tr("RULE_IDC_DEFAULTSET"));
}

// --- Bad data.

CBadDataRulePage::CBadDataRulePage(AnalysisContext& context, QWidget* parent)
    : CRulePageWindow("PublicText_AnalysisRule", parent), m_model(context) {}

void CBadDataRulePage::OnInitPage() {
    auto* box = new QVBoxLayout(this);
    m_list = new QTableWidget(0, 3, this);
    // SelectedChannel asks for selected rows, and Qt reports a row there only when all its cells
    // are selected, which this setting ensures.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    box->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_add = Button(this);
    m_modify = Button(this);
    m_delete = Button(this);
    row->addStretch(1);
    for (QPushButton* button : {m_add, m_modify, m_delete})
        row->addWidget(button);
    row->addStretch(1);
    box->addLayout(row);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_modify, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    Retranslate();
    m_model.Refresh();
    Refill();
}

// Rebuilds the table from the model's rows, so the user's selection is lost. The column order of
// channel, upper and lower limit must match the header labels and the column numbers OnModify
// reads.
void CBadDataRulePage::Refill() {
    m_list->setRowCount(0);
    for (const RuleBadDataRow& row : m_model.Rows()) {
        const int r = m_list->rowCount();
        m_list->insertRow(r);
        int column = 0;
        for (const std::string* text : {&row.ChannelName, &row.UpperLimit, &row.LowerLimit}) {
            auto* item = new QTableWidgetItem(Q(*text));
            item->setTextAlignment(Qt::AlignCenter);
            // The table takes ownership of the item; setRowCount(0) deletes it at the next refill.
            m_list->setItem(r, column++, item);
        }
    }
}

// Returns the text in `column` of the topmost selected row, since several can be selected and Qt
// gives them in no set order: with rows 4 and 2 selected, row 2 counts. Empty when nothing is
// selected.
std::string CBadDataRulePage::SelectedChannel(int column) const {
    const auto rows = m_list->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    if (first < 0)
        return {};
    const QTableWidgetItem* item = m_list->item(first, column);
    return item ? item->text().toStdString() : std::string();
}

void CBadDataRulePage::OnAdd() {
    // The empty channel puts the dialog into add mode. It is accepted only after the model has
    // written, so all that remains here is to refill the table.
    CBadDataChannelDlg dialog(m_model, {}, {}, {}, this);
    if (dialog.exec() == QDialog::Accepted)
        Refill();
}

void CBadDataRulePage::OnModify() {
    const std::string channel = SelectedChannel(0);
    // Has to be caught before the dialog is made, because an empty channel would open it for
    // adding.
    if (channel.empty()) {
        Show(PageMessage{{"RA_Dlg_MessageBox_Content_ChooseChannel"},
                         "",
                         "RA_Dlg_MessageBox_Title_Tips",
                         UI::MessageIcon::None});
        return;
    }
    CBadDataChannelDlg dialog(m_model, channel, SelectedChannel(1), SelectedChannel(2), this);
    if (dialog.exec() == QDialog::Accepted)
        Refill();
}

// Acts on the topmost selected row only. With no selection the model gets an empty name and its
// answer decides the message; the table is refilled in either case.
void CBadDataRulePage::OnDelete() {
    const SaveResult result = m_model.Delete(SelectedChannel(0));
    if (result)
        Show(*result);
    Refill();
}

void CBadDataRulePage::Retranslate() {
    m_add->setText(Tr("RULE_IDC_BTN_ADD"));
    m_modify->setText(Tr("RULE_IDC_BTN_MODIFY"));
    m_delete->setText(Tr("IDC_BTN_DELETE"));
    m_list->setHorizontalHeaderLabels({Tr("RULE_BADDATA_IDC_STATIC_CHANNEL_NAME"),
                                       Tr("RULE_BADDATA_IDC_STATIC_UPPER_LIMIT"),
                                       Tr("RULE_BADDATA_IDC_STATIC_LOWER_LIMIT")});
}

CBadDataChannelDlg::CBadDataChannelDlg(CBadDataRuleModel& model, const std::string& channel,
                                       const std::string& upper, const std::string& lower, QWidget* parent)
    : QDialog(parent), m_model(model), m_adding(channel.empty()) {
    const char* prefix =
        m_adding ? "ANALYSIS_Dlg_Rule_BadData_Add_Channel" : "ANALYSIS_Dlg_Rule_BadData_Modify_Channel";
    const std::string p = prefix;
    setWindowTitle(Tr(prefix));
    auto* grid = new QGridLayout(this);
    m_channels = new QComboBox(this);
    m_upper = NumberEdit(this, 5, true);
    m_lower = NumberEdit(this, 5, true);
    // The label keys derive from the title key, for example
    // "ANALYSIS_Dlg_Rule_BadData_Add_Channel" with "_Name" added, so both modes need the three
    // suffixed texts in the language pack.
    const std::string labels[] = {p + "_Name", p + "_Upper_Limit", p + "_Lower_Limit"};
    QWidget* fields[] = {m_channels, m_upper, m_lower};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(Q(LANGPACK::Tr(labels[i])), this), i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    auto* ok = Button(this);
    ok->setText(Tr("RA_Dlg_BTN_IDOK"));
    grid->addWidget(ok, 3, 0, 1, 2, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &CBadDataChannelDlg::accept);
    if (m_adding) {
        // Kept as a member because accept() hands the model this same list with the combo index,
        // which refers to its order.
        m_candidates = m_model.AddCandidates();
        for (const ChannelInfoRow& row : m_candidates)
            m_channels->addItem(Q(row.WaveLabel));
        // Adding the first item to an empty combo selects it, so the selection is cleared after
        // the loop; the user has to pick a channel, and accept() passes -1 if none was picked.
        m_channels->setCurrentIndex(-1);
    } else {
        // The disabled combo fixes the channel, yet its current text can still be read, and that
        // is how accept() knows which channel to modify.
        m_channels->addItem(Q(channel));
        m_channels->setCurrentIndex(0);
        m_channels->setEnabled(false);
        m_upper->setText(Q(upper));
        m_lower->setText(Q(lower));
    }
}

// Runs when OK is pressed and lets the model write first. On a refusal it returns without calling
// the base method, so the dialog stays open with the typed values; only QDialog::accept makes
// exec() return Accepted.
void CBadDataChannelDlg::accept() {
    const std::string upper = m_upper->text().toStdString();
    const std::string lower = m_lower->text().toStdString();
    const SaveResult result = m_adding
                                  ? m_model.Add(m_candidates, m_channels->currentIndex(), upper, lower)
                                  : m_model.Modify(m_channels->currentText().toStdString(), upper, lower);
    if (result) {
        UI::CMessageBox::ShowText(this, result->Text(), result->captionKey, UI::MessageButtons::Ok,
                                  result->icon);
        return;
    }
    QDialog::accept();
}

} // namespace QEL::VY7::Analysis::Auto::Sheets
