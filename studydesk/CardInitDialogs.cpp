/*
 * Lets the user pick a removable disk from a table and opens a patient form for it. The table is
 * filled once, from the list given to the constructor, and its cells carry the disk's root path
 * out of sight. A double click reads that path back, asks TestWritable about it, and then either
 * runs the form through m_formOpener or shows the error number. The form is built from labelled
 * rows whose line edits come from one helper that sets their length and character limits.
 */
#include "studydesk/CardInitDialogs.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace QEL::VY7::StudyDesk {

namespace {
// A role from Qt::UserRole upwards is free for the program, so the path does not disturb the
// cell's text or alignment.
constexpr int kRootRole = Qt::UserRole + 1;

QString Text(const char* key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// A maxLength of 0 keeps Qt's own limit and null validChars lets any text in; the bed field uses
// both. The parent owns the edit.
QLineEdit* Field(QWidget* parent, int maxLength, const char* validChars) {
    auto* edit = new QLineEdit(parent);
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
    }
    if (validChars != nullptr) {
        // Escaping keeps each character literal inside the brackets. In the phone set
        // "0123456789-()（）" a bare hyphen would be read as a range from 9 to the bracket, which
        // runs backwards and makes the pattern invalid.
        const QString set = QRegularExpression::escape(QString::fromUtf8(validChars));
        // The star also accepts an empty field. The pattern limits which characters appear, not
        // their order; their number is left to maxLength.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[") + set + QStringLiteral("]*")), edit));
    }
    return edit;
}
} // namespace

CSelectRemovableDiskDlg::CSelectRemovableDiskDlg(std::vector<RemovableDisk> disks, QWidget* parent)
    : QDialog(parent), m_disks(std::move(disks)) {
    setWindowTitle(Text("studydesk_removable_disks_title"));
    resize(560, 340);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTableWidget(static_cast<int>(m_disks.size()), 4, this);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The columns as each row fills them: name, total, used, free.
    const char* const headers[4] = {"studydesk_removable_disks_name", "studydesk_removable_disks_total",
                                    "studydesk_removable_disks_used", "studydesk_removable_disks_free"};
    for (int c = 0; c < 4; ++c) {
        auto* header = new QTableWidgetItem(Text(headers[c]));
        header->setTextAlignment(Qt::AlignCenter);
        m_list->setHorizontalHeaderItem(c, header);
    }
    for (int r = 0; r < static_cast<int>(m_disks.size()); ++r) {
        const RemovableDisk& disk = m_disks[static_cast<std::size_t>(r)];
        // Keep this order in step with the headers above, as the two arrays are matched only by
        // index.
        const std::string columns[4] = {disk.name, disk.totalMB, disk.usedMB, disk.freeMB};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(columns[c]));
            item->setTextAlignment(Qt::AlignCenter);
            // The root goes into each cell of the row, though RootOf reads only column 0.
            item->setData(kRootRole, QString::fromStdString(disk.root.string()));
            m_list->setItem(r, c, item);
        }
    }
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text("vy7_ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text("vy7_cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OnRowActivated(row); });
    // Runs the form modally and drops its result; the form is a local, so it is gone before its
    // parent dialog can be.
    m_formOpener = [this](const fs::path& root) {
        CPatientSDIniDlg form(root.string(), this);
        form.exec();
    };
}

// A row outside the table has no item and gives an empty path, which OnRowActivated takes as
// nothing to do.
fs::path CSelectRemovableDiskDlg::RootOf(int row) const {
    const QTableWidgetItem* item = m_list->item(row, 0);
    return item != nullptr ? fs::path(item->data(kRootRole).toString().toStdString()) : fs::path();
}

// Returns 0 both when the form was run and when the row has no root: with two disks, row 5 gives 0
// and opens nothing. Other values are the error from TestWritable, which the user has already seen
// in the message box.
int CSelectRemovableDiskDlg::OnRowActivated(int row) {
    const fs::path root = RootOf(row);
    if (root.empty()) {
        return 0;
    }
    // Tested at each activation, not when the table is filled, so the answer fits the disk's state
    // at that moment.
    const int error = TestWritable(root);
    if (error == 0) {
        m_formOpener(root);
    } else {
        UI::CMessageBox::ShowText(
            this, LANGPACK::Tr("studydesk_removable_disks_not_writable") + " " + std::to_string(error), "",
            UI::MessageButtons::Ok, UI::MessageIcon::None);
    }
    return error;
}

// Builds two groups side by side, with a row of buttons below. Widgets get the group or the dialog
// as parent, so Qt deletes them with the dialog.
CPatientSDIniDlg::CPatientSDIniDlg(const std::string&, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text("studydesk_card_form_title"));
    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QGroupBox(this);
    auto* right = new QGroupBox(this);
    auto* leftForm = new QFormLayout(left);
    auto* rightForm = new QFormLayout(right);

    leftForm->addRow(Text("common_patient_info_name"), Field(left, 48, nullptr));
    auto* genders = new QHBoxLayout;
    auto* male = new QRadioButton(Text("common_patient_info_male"), left);
    male->setChecked(true);
    genders->addWidget(male);
    genders->addWidget(new QRadioButton(Text("common_patient_info_female"), left));
    leftForm->addRow(Text("common_patient_info_gender"), genders);
    auto* kinds = new QHBoxLayout;
    auto* adult = new QRadioButton(Text("common_patient_info_adult"), left);
    adult->setChecked(true);
    kinds->addWidget(adult);
    kinds->addWidget(new QRadioButton(Text("common_patient_info_children"), left));
    leftForm->addRow(Text("common_patient_info_adult_or_children"), kinds);
    // The birthday starts 60 years back to agree with the age text "60" set below; change both
    // together, since no signal here links them.
    auto* birth = new QDateEdit(QDate::currentDate().addYears(-60), left);
    birth->setMinimumDate(QDate(1900, 1, 1));
    birth->setCalendarPopup(false);
    leftForm->addRow(Text("common_patient_info_birthday"), birth);
    QLineEdit* age = Field(left, 3, "1234567890");
    age->setText(QStringLiteral("60"));
    leftForm->addRow(Text("common_patient_info_age"), age);
    leftForm->addRow(Text("common_patient_info_num"),
                     Field(left, 24, "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-"));
    leftForm->addRow(Text("common_patient_info_phone"), Field(left, 24, "0123456789-()（）"));
    // A plain text edit has no maximum length or validator, so unlike most line edits here the
    // address is not limited; only its height is.
    auto* address = new QPlainTextEdit(left);
    address->setMaximumHeight(60);
    leftForm->addRow(Text("common_patient_info_address"), address);

    rightForm->addRow(Text("common_patient_info_height"), Field(right, 6, "0123456789."));
    rightForm->addRow(Text("common_patient_info_weight"), Field(right, 6, "0123456789."));
    // Disabled, so the user cannot type a value here.
    QLineEdit* bmi = Field(right, 6, "0123456789.");
    bmi->setEnabled(false);
    rightForm->addRow(Text("common_patient_info_bmi"), bmi);
    rightForm->addRow(Text("common_patient_info_waistline"), Field(right, 7, "0123456789."));
    rightForm->addRow(Text("common_patient_info_neck"), Field(right, 7, "0123456789."));
    rightForm->addRow(Text("studydesk_card_form_bed"), Field(right, 0, nullptr));
    rightForm->addRow(Text("common_patient_info_watchkeeper"), Field(right, 48, nullptr));

    columns->addWidget(left);
    columns->addWidget(right);
    layout->addLayout(columns);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QCheckBox(Text("common_patient_info_prompt"), this));
    // The stretch takes up the spare width, which keeps the check box at one end and the buttons
    // at the other.
    bottom->addStretch();
    // OK and Clear have no effect: nothing is written to the card.
    auto* ok = new QPushButton(Text("common_patient_info_ok"), this);
    auto* cancel = new QPushButton(Text("common_patient_info_cancel"), this);
    auto* clear = new QPushButton(Text("common_patient_info_clear"), this);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(clear);
    layout->addLayout(bottom);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace QEL::VY7::StudyDesk
