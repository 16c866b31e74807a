/*
 * Builds the widgets of three settings dialogs from their models and hands the user's choices
 * back. The colour and voltmeter dialog passes on each change as it happens and corrects the
 * widget from the model if needed, with m_filling marking such corrections so that they are not
 * taken for user edits. The other two read their widgets only on OK and close only when the model
 * reports success.
 */
#include "analysis/panes/CSettingDialogs.h"

#include "analysis/panes/internal/PaneWidgets.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CColorButton.h"
#include "platform/ui/CMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace QEL::VY7::Analysis::Panes {

namespace {

using Internal::FromColorRef;
using Internal::Text;
using Internal::ToColorRef;

void ShowStoreError(QWidget* parent) {
    UI::CMessageBox::Show(parent, "ANALYSIS_SETTINGS_NOT_SAVED", "", UI::MessageButtons::Ok,
                          UI::MessageIcon::Error);
}

// OK and Cancel at the bottom right; neither is a default button.
QPushButton* AddButtons(QDialog* dialog, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(Text("RULE_IDOK"), dialog);
    auto* cancel = new QPushButton(Text("RULE_IDCANCEL"), dialog);
    ok->setObjectName(QStringLiteral("button1"));
    cancel->setObjectName(QStringLiteral("button2"));
    // A push button in a QDialog is auto-default unless told otherwise, and with the focus on it
    // would take Enter as a click before the dialog's keyPressEvent sees the key.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Only Cancel is connected here. The caller must connect the returned OK button, as each
    // dialog has its own way to finish.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ok;
}

} // namespace

// Sees the Enter keys that the focused child did not use. Other keys go on to QDialog, so Escape
// still cancels.
void CSettingDialogBase::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

CSettingGeneralWIE::CSettingGeneralWIE(AnalysisContext& context, PaneLinks links, QWidget* parent)
    : CSettingDialogBase(parent), m_model(context, std::move(links)) {
    setWindowTitle(Text("ANALYSIS_Ribbon_Category4_SettingWIE"));
    // Must come before the widgets are made, as their first colours and voltmeter item are read
    // from the model.
    m_model.Load();
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < CWindowColorSettings::kCount; ++i) {
        grid->addWidget(new QLabel(Text(CWindowColorSettings::kLabelKeys[i]), this), i, 0);
        auto* button = new UI::CColorButton(this);
        button->setObjectName(QStringLiteral("color%1").arg(CWindowColorSettings::kButtonIds[i]));
        button->SetOtherKey("RULE_MFCCOLORBUTTON_OTHERCOLOR");
        button->SetColor(FromColorRef(m_model.Color(static_cast<CWindowColorSettings::Which>(i))));
        button->setMinimumWidth(80);
        grid->addWidget(button, i, 1);
        m_buttons[static_cast<std::size_t>(i)] = button;
        // Connected after the first SetColor, so filling in the loaded colour does not store it
        // again. i is captured by value and stays the button's own row.
        QObject::connect(button, &UI::CColorButton::colorChanged, this, [this, i](const QColor& color) {
            if (!m_filling)
                OnColor(i, color);
        });
    }
    // The voltmeter row is fixed at 4, so the colour rows above must stay within 0 to 3.
    grid->addWidget(new QLabel(Text("ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_OPEN_VOLTMETER_FLAG"), this), 4,
                    0);
    m_voltmeter = new QComboBox(this);
    m_voltmeter->setObjectName(QStringLiteral("list1199"));
    // The order is part of the contract with the model: index 0 is false and 1 is true, and the
    // bare index is passed to SetVoltmeter.
    m_voltmeter->addItem(Text("PublicText_FALSE"));
    m_voltmeter->addItem(Text("PublicText_TRUE"));
    m_voltmeter->setCurrentIndex(m_model.VoltmeterItem());
    grid->addWidget(m_voltmeter, 4, 1);
    layout->addLayout(grid);
    QObject::connect(m_voltmeter, &QComboBox::currentIndexChanged, this, [this](int item) {
        if (!m_filling)
            OnVoltmeter(item);
    });
    // Every change is stored already: OK only closes.
    QPushButton* ok = AddButtons(this, layout);
    // Cancel does not undo anything either: changes stored before it remain.
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CSettingGeneralWIE::OnColor(int which, const QColor& color) {
    const auto w = static_cast<CWindowColorSettings::Which>(which);
    const auto stored = m_model.SetColor(w, ToColorRef(color));
    // The button is set from code here, and without the flag a colorChanged signal from that would
    // call OnColor again.
    m_filling = true;
    // Black shows as the colour 1 it was stored as; a failed store shows the old colour.
    m_buttons[static_cast<std::size_t>(which)]->SetColor(FromColorRef(stored ? *stored : m_model.Color(w)));
    m_filling = false;
    // Shown last, when the button is corrected and the flag is down, because the box waits for the
    // user.
    if (!stored)
        ShowStoreError(this);
}

// On success the list already shows the choice. On failure it goes back to the model's item;
// QComboBox signals changes made by code too, so without m_filling the reset would try to store
// again.
void CSettingGeneralWIE::OnVoltmeter(int item) {
    if (m_model.SetVoltmeter(item))
        return;
    m_filling = true;
    m_voltmeter->setCurrentIndex(m_model.VoltmeterItem());
    m_filling = false;
    ShowStoreError(this);
}

CSettingGenralDlg::CSettingGenralDlg(AnalysisContext& context, PaneLinks links, QWidget* parent)
    : CSettingDialogBase(parent), m_model(context, std::move(links)) {
    setWindowTitle(Text("ANALYSIS_Dlg_SettingGeneral"));
    m_model.Load();
    static const char* const kLabelKeys[CGeneralDisplaySettings::kCount] = {
        "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_MOUSEWHEEL_BY_SCREEN_FLAG",
        "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_AUTO_BACKWARD_BY_SCREEN_FLAG",
        "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_AUTO_FORWARD_BY_SCREEN_FLAG"};
    // These numbers only name the list widgets. Both arrays run in the order of the model's
    // settings, so a new setting needs an entry in each.
    static const int kListIds[CGeneralDisplaySettings::kCount] = {1185, 1186, 1187};
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < CGeneralDisplaySettings::kCount; ++i) {
        const auto& setting = m_model.Settings()[static_cast<std::size_t>(i)];
        grid->addWidget(new QLabel(Text(kLabelKeys[i]), this), i, 0);
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("list%1").arg(kListIds[i]));
        // Index 0 means by screen and 1 by seconds; OnOk and SecondsShown depend on this order.
        list->addItem(Text("ANALYSIS_Dlg_SettingGeneral_IDC_CB_SCREEN"));
        list->addItem(Text("ANALYSIS_Dlg_SettingGeneral_IDC_CB_SECOND"));
        list->setCurrentIndex(setting.item);
        auto* edit = new QLineEdit(QString::fromStdString(setting.seconds), this);
        // Allows up to three digits, so 0 to 999, and also an empty field, which is left for the
        // model to report on OK.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), edit));
        edit->setMaxLength(3);
        edit->setMaximumWidth(60);
        auto* label = new QLabel(Text("PublicText_SECOND"), this);
        grid->addWidget(list, i, 1);
        grid->addWidget(edit, i, 2);
        grid->addWidget(label, i, 3);
        m_lists[static_cast<std::size_t>(i)] = list;
        m_edits[static_cast<std::size_t>(i)] = edit;
        m_labels[static_cast<std::size_t>(i)] = label;
        // Reads the member arrays, so it must follow the three assignments above. The call sets
        // the first state, since the list is connected only afterwards.
        ShowSeconds(i);
        QObject::connect(list, &QComboBox::currentIndexChanged, this, [this, i](int) { ShowSeconds(i); });
    }
    layout->addLayout(grid);
    QPushButton* ok = AddButtons(this, layout);
    // OK is not tied to accept directly; OnOk decides whether the dialog may close.
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
}

// Hiding keeps the text, so switching to screen and back brings the typed seconds back.
void CSettingGenralDlg::ShowSeconds(int which) {
    const auto w = static_cast<std::size_t>(which);
    const bool shown = CGeneralDisplaySettings::SecondsShown(m_lists[w]->currentIndex());
    m_edits[w]->setVisible(shown);
    m_labels[w]->setVisible(shown);
}

void CSettingGenralDlg::OnOk() {
    std::array<CGeneralDisplaySettings::Setting, CGeneralDisplaySettings::kCount> chosen;
    // Any index other than 1, also -1 for no choice, counts as 0. The seconds are passed on even
    // where their field is hidden.
    for (std::size_t i = 0; i < chosen.size(); ++i)
        chosen[i] = {m_lists[i]->currentIndex() == 1 ? 1 : 0, m_edits[i]->text().toStdString()};
    // All settings go to the model in one call, and only Stored closes the dialog. After the other
    // results the user's entries are still in the widgets and can be corrected or tried again.
    switch (m_model.Ok(chosen)) {
        case CGeneralDisplaySettings::Result::EmptySeconds:
            UI::CMessageBox::Show(this, "ANALYSIS_Dlg_SettingGeneral_TIME_NOT_EMPTY", "",
                                  UI::MessageButtons::Ok, UI::MessageIcon::None);
            return;
        case CGeneralDisplaySettings::Result::Failed:
            ShowStoreError(this);
            return;
        case CGeneralDisplaySettings::Result::Stored:
            accept();
            return;
    }
}

CSettingSysDlg::CSettingSysDlg(AnalysisContext& context, std::filesystem::path systemDb, QWidget* parent)
    : CSettingDialogBase(parent), m_model(context, std::move(systemDb)) {
    setWindowTitle(Text("ANALYSIS_Dlg_SettingSystem"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Text("ANALYSIS_Dlg_SettingSystem_IDC_STATIC_NOTCH_FILTER"), this));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("list1204"));
    // The entries are added in the order of kItems, so the list index is the item index that
    // SelectedItem returns and Ok expects.
    for (const char* item : CNotchSettings::kItems)
        m_list->addItem(QString::fromLatin1(item));
    m_list->setCurrentIndex(m_model.SelectedItem());
    row->addWidget(m_list);
    row->addWidget(new QLabel(QStringLiteral("Hz"), this));
    layout->addLayout(row);
    QPushButton* ok = AddButtons(this, layout);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
}

// The model gets the choice only here, so Cancel leaves the stored frequency as it was.
void CSettingSysDlg::OnOk() {
    if (m_model.Ok(m_list->currentIndex()))
        accept();
    else
        ShowStoreError(this);
}

} // namespace QEL::VY7::Analysis::Panes
