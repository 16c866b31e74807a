/*
 * Builds the patient entry form, fills it from defaults, a preset patient or a search result, and
 * on OK hands its texts to the checker. Input boxes are registered by field in one map and labels
 * by language key in another, so filling, clearing, reading, help and error balloons all find
 * their controls there. The constructor must build the controls first, then set values, then
 * texts, because the later steps use those maps. OK saves the data folder and closes the dialog
 * only after the check succeeds; otherwise a balloon appears at the failing field and the dialog
 * stays open.
 */
#include "suitecommon/dialogs/CPatientInfoDlg.h"

#include "platform/ui/CBalloonTip.h"
#include "suitecommon/CAppConfig.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/SuiteCommonResources.h"
#include "suitecommon/dialogs/CPatientFindDlg.h"
#include "suitecommon/dialogs/CPatientInfoRules.h"
#include "suitecommon/dialogs/internal/CFieldText.h"
#include "suitecommon/dialogs/internal/CFieldValidator.h"
#include "suitecommon/dialogs/internal/CLimitedTextEdit.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace QEL::VY7::Common {

using Rules = CPatientInfoRules;
using Text = CFieldText;

namespace {

const QString kDigits = QStringLiteral("1234567890");
const QString kAlphanumeric =
    QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
// Must stay below kAlphanumeric: objects at this level are initialized in the order they are
// written, and this one is built from the other.
const QString kSerial = kAlphanumeric + QStringLiteral("-");
// The two escapes are the full-width parentheses, accepted beside the ASCII ones.
const QString kPhone = QStringLiteral("0123456789-()\uFF08\uFF09");
// A set of characters, not a number format. Whether the text is a usable number is decided by the
// checker's rules when OK is pressed.
const QString kDecimal = QStringLiteral("0123456789.");
constexpr int kMeasureLength = 7;
constexpr int kHeightWeightLength = 6;
const QDate kEarliestBirth(1900, 1, 1);
constexpr int kDefaultAge = 60;

// A row of the physical group: field, label key, limit, unit.
struct MeasureRow {
    PatientField field;
    int maxLength;
    const char* unit;
};

} // namespace

// The preset patient is copied, so the caller's object need not outlive this call. Both balloons
// are created before InitControl and UpdateUI, which use the prompt balloon. The protocol row is
// only hidden in edit mode: its boxes still exist, are filled, and are read back by ReadForm.
CPatientInfoDlg::CPatientInfoDlg(std::uint32_t mode, const Entity::Patient* patient, QWidget* parent)
    : QDialog(parent), m_mode(mode) {
    if (patient)
        m_presetPatient = std::make_unique<Entity::Patient>(*patient);
    setObjectName(QStringLiteral("patientInfoDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/SuiteCommon/ICON/%1").arg(kIdiPatientInfo)));
    m_tipPrompt = new UI::CBalloonTip(this, UI::BalloonIcon::Information);
    m_tipError = new UI::CBalloonTip(this, UI::BalloonIcon::Error);
    BuildControls();
    if (IsEditMode())
        m_protocolRow->hide(); // the remark moves up into its place
    InitControl();
    UpdateUI();
}

CPatientInfoDlg::~CPatientInfoDlg() = default;

// Creates a one-line box and registers it under its field. The validator is a child of the box and
// is deleted with it. A second call for the same field would replace the first box in the map,
// which would then no longer be filled or read.
QLineEdit* CPatientInfoDlg::AddEdit(PatientField field, int maxLength, const QString& accepted) {
    auto* edit = new QLineEdit(this);
    edit->setValidator(new CFieldValidator(maxLength, accepted, edit));
    m_fields[field] = edit;
    return edit;
}

void CPatientInfoDlg::BuildControls() {
    // The label stays blank until UpdateUI gives it the text of its key. Each key may be used for
    // one label only, since a second would take the first one's place in m_labels and leave it
    // without text.
    auto label = [this](const char* key) {
        auto* text = new QLabel(this);
        m_labels[key] = text;
        return text;
    };
    // Takes the key from the checker's table, so label and error balloon share one text. It works
    // only for fields with a row there; the protocol and watch keeper have none and name their
    // keys directly.
    auto labelOf = [&](PatientField field) { return label(CPatientInfoChecker::GetKeys(field).labelKey); };

    // Basic data.
    m_basicGroup = new QGroupBox(this);
    auto* basic = new QGridLayout(m_basicGroup);
    // The last widget placed in a row advances this counter, so rows can be inserted without
    // renumbering the ones below.
    int row = 0;
    basic->addWidget(labelOf(PatientField::Name), row, 0);
    basic->addWidget(AddEdit(PatientField::Name, CPatientInfoChecker::kNameLength, QString()), row, 1);
    m_findButton = new QPushButton(this);
    m_findButton->setObjectName(QStringLiteral("findButton"));
    m_findButton->setFlat(true);
    m_findButton->setCursor(Qt::PointingHandCursor);
    m_findButton->setStyleSheet(
        QStringLiteral("QPushButton { color: #0645ad; text-decoration: underline; }"));
    basic->addWidget(m_findButton, row++, 2);
    connect(m_findButton, &QPushButton::clicked, this, &CPatientInfoDlg::OnBnClickedButtonPatientInfoFind);

    // Qt makes radio buttons with the same parent exclude each other. The separate holder keeps
    // the two pairs independent; with a common parent, choosing a sex would clear the choice of
    // adult or child. The first button starts checked, so male and adult are the defaults.
    auto radioRow = [&](const char* key, QRadioButton*& first, QRadioButton*& second) {
        basic->addWidget(label(key), row, 0);
        auto* holder = new QWidget(this);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        first = new QRadioButton(holder);
        second = new QRadioButton(holder);
        line->addWidget(first);
        line->addWidget(second);
        line->addStretch(1);
        first->setChecked(true);
        basic->addWidget(holder, row++, 1, 1, 2);
    };
    radioRow("common_patient_info_gender", m_male, m_female);
    radioRow("common_patient_info_adult_or_children", m_adult, m_child);

    basic->addWidget(label("common_patient_info_birthday"), row, 0);
    m_birth = new QDateEdit(this);
    m_birth->setObjectName(QStringLiteral("birthDate"));
    m_birth->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birth->setCalendarPopup(false);
    m_birth->setMinimumDate(kEarliestBirth);
    QFont larger = m_birth->font();
    larger.setPointSizeF(larger.pointSizeF() + 1.0);
    m_birth->setFont(larger);
    basic->addWidget(m_birth, row++, 1);
    // The handler writes into the age box, which is created further down. The date must not change
    // between this line and that point.
    connect(m_birth, &QDateEdit::dateChanged, this, &CPatientInfoDlg::OnDateChangedBirthday);

    const struct {
        PatientField field;
        int maxLength;
        const QString& accepted;
    } texts[] = {
        {PatientField::Age, 3, kDigits},
        {PatientField::PatientID, CPatientInfoChecker::kNumberLength, kAlphanumeric},
        {PatientField::NHS, CPatientInfoChecker::kNumberLength, kAlphanumeric},
        {PatientField::SD, CPatientInfoChecker::kSerialLength, kSerial},
        {PatientField::MedicalRecordNumber, CPatientInfoChecker::kSerialLength, kSerial},
        {PatientField::Phone, CPatientInfoChecker::kNumberLength, kPhone},
    };
    for (const auto& text : texts) {
        basic->addWidget(labelOf(text.field), row, 0);
        basic->addWidget(AddEdit(text.field, text.maxLength, text.accepted), row++, 1, 1, 2);
    }
    basic->addWidget(labelOf(PatientField::Address), row, 0, Qt::AlignTop);
    // A multi-line control, not a QLineEdit. The map also holds a combo box, which is why values
    // are read and written through CFieldText and not by casting each entry.
    auto* address = new CLimitedTextEdit(CPatientInfoChecker::kAddressLength, this);
    address->setFixedHeight(48);
    m_fields[PatientField::Address] = address;
    basic->addWidget(address, row++, 1, 1, 2);
    basic->setColumnStretch(1, 1);

    // Physical data.
    m_physicalGroup = new QGroupBox(this);
    auto* physical = new QGridLayout(m_physicalGroup);
    const MeasureRow measures[] = {
        {PatientField::Height, kHeightWeightLength, "cm"}, {PatientField::Weight, kHeightWeightLength, "kg"},
        {PatientField::BMI, kHeightWeightLength, ""},      {PatientField::WaistLine, kMeasureLength, "cm"},
        {PatientField::NeckCircum, kMeasureLength, "cm"},  {PatientField::HsDBP, kMeasureLength, "mmHg"},
        {PatientField::HsSBP, kMeasureLength, "mmHg"},     {PatientField::WakeupDBP, kMeasureLength, "mmHg"},
        {PatientField::WakeupSBP, kMeasureLength, "mmHg"},
    };
    row = 0;
    for (const MeasureRow& measure : measures) {
        physical->addWidget(labelOf(measure.field), row, 0);
        QLineEdit* box = AddEdit(measure.field, measure.maxLength, kDecimal);
        box->setMinimumWidth(80);
        physical->addWidget(box, row, 1);
        physical->addWidget(new QLabel(QString::fromLatin1(measure.unit), this), row++, 2);
    }
    // The empty row below the last measure takes up the spare height, so the boxes stay together
    // at the top.
    physical->setRowStretch(row, 1);
    physical->setColumnStretch(1, 1);
    m_bmi = qobject_cast<QLineEdit*>(m_fields[PatientField::BMI]);
    // This signal comes when the user leaves the box or presses Enter, not while typing and not
    // when code sets the text. FillControl can therefore show a patient's stored BMI without
    // having it recalculated.
    for (PatientField field : {PatientField::Height, PatientField::Weight})
        connect(qobject_cast<QLineEdit*>(m_fields[field]), &QLineEdit::editingFinished, this,
                &CPatientInfoDlg::UpdateBMI);

    // Data folder and free space.
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(label("common_patient_info_path"));
    auto* path = new QLineEdit(this);
    m_fields[PatientField::DataDir] = path;
    pathRow->addWidget(path, 1);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("browseButton"));
    m_browse->setFixedWidth(32);
    pathRow->addWidget(m_browse);
    pathRow->addSpacing(12);
    pathRow->addWidget(label("common_patient_info_free_space"));
    m_freeSpace = new QLineEdit(this);
    m_freeSpace->setObjectName(QStringLiteral("freeSpace"));
    m_freeSpace->setFixedWidth(90);
    pathRow->addWidget(m_freeSpace);
    pathRow->addWidget(new QLabel(QStringLiteral("Mb"), this));
    // Connected after the free-space box exists, because the handler writes into it. This signal
    // also fires when code sets the text, so a folder from the browse button or SetDataDir
    // refreshes the free space too.
    connect(path, &QLineEdit::textChanged, this, &CPatientInfoDlg::OnEnChangeEditPatientInfoPath);
    // A cancelled folder dialog returns an empty string, and the present path is then kept.
    connect(m_browse, &QPushButton::clicked, this, [this, path] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), path->text());
        if (!folder.isEmpty())
            path->setText(folder);
    });

    // Protocol and watch keeper (hidden in edit mode).
    m_protocolRow = new QWidget(this);
    auto* protocolLine = new QHBoxLayout(m_protocolRow);
    protocolLine->setContentsMargins(0, 0, 0, 0);
    protocolLine->addWidget(label("common_patient_info_protocol"));
    m_protocol = new QComboBox(m_protocolRow);
    // The list only offers names; any other text may be typed, so readers must use the current
    // text and not the selected index.
    m_protocol->setEditable(true);
    m_fields[PatientField::Protocol] = m_protocol;
    protocolLine->addWidget(m_protocol, 1);
    protocolLine->addSpacing(12);
    protocolLine->addWidget(label("common_patient_info_watchkeeper"));
    // The box is created as a child of the dialog, but adding it to this layout moves it into
    // m_protocolRow, so it disappears with the row in edit mode.
    protocolLine->addWidget(
        AddEdit(PatientField::WatchKeeper, CPatientInfoChecker::kWatchKeeperLength, QString()), 1);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(labelOf(PatientField::Remark), 0, Qt::AlignTop);
    auto* remark = new CLimitedTextEdit(CPatientInfoChecker::kRemarkLength, this);
    remark->setFixedHeight(64);
    m_fields[PatientField::Remark] = remark;
    remarkRow->addWidget(remark, 1);

    auto* buttons = new QHBoxLayout;
    m_promptBox = new QCheckBox(this);
    m_promptBox->setObjectName(QStringLiteral("promptBox"));
    // This signal comes from the user's clicks and not from setChecked, so InitControl can show
    // the stored setting without saving it again.
    connect(m_promptBox, &QCheckBox::clicked, this, &CPatientInfoDlg::OnBnClickedCheckPatientInfoPrompt);
    buttons->addWidget(m_promptBox);
    buttons->addStretch(1);
    m_clearButton = new QPushButton(this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    connect(m_clearButton, &QPushButton::clicked, this, &CPatientInfoDlg::OnBnClickedButtonPatientInfoClear);
    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &CPatientInfoDlg::OnBnClickedOk);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_clearButton);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* groups = new QHBoxLayout;
    groups->addWidget(m_basicGroup, 3);
    groups->addWidget(m_physicalGroup, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(pathRow);
    layout->addWidget(m_protocolRow);
    layout->addLayout(remarkRow);
    layout->addLayout(buttons);

    // Runs once the map is complete and names the controls that have no name yet. The number is
    // the enum value, so reordering PatientField changes the names.
    for (const auto& [field, control] : m_fields) {
        if (control->objectName().isEmpty())
            control->setObjectName(QStringLiteral("field%1").arg(static_cast<int>(field)));
    }
}

void CPatientInfoDlg::InitControl() {
    // A changed date rewrites the age through its handler, so the date comes first. The age is
    // then set explicitly, because no signal is sent if the date was already this one.
    m_birth->setDate(QDate::currentDate().addYears(-kDefaultAge));
    Text::Set(m_fields[PatientField::Age], std::to_string(kDefaultAge));
    m_bmi->setEnabled(false);
    m_freeSpace->setEnabled(false);

    // The folder is chosen in this order: the preset one, the first stored one if not empty, then
    // the default record folder. Without application paths the box stays empty.
    std::string folder = m_presetDataDir;
    if (folder.empty()) {
        std::vector<std::string> stored;
        if (CAppConfig().LoadPatientDataDir(stored) && !stored.empty() && !stored.front().empty())
            folder = stored.front();
        else if (const CAppPath* paths = GetCommonAppPath())
            folder = paths->GetDefaultRecordDataDir().string();
    }
    Text::Set(m_fields[PatientField::DataDir], folder);
    OnEnChangeEditPatientInfoPath(); // also for an unchanged (empty) text

    m_protocol->clear();
    for (const std::string& name : m_protocols)
        m_protocol->addItem(Text::Qs(name));
    // Sorted before the selection, so index 0 is the first name in sorted order. An empty list
    // gets -1, meaning no selection.
    m_protocol->model()->sort(0);
    m_protocol->setCurrentIndex(m_protocol->count() > 0 ? 0 : -1);

    // Must follow the defaults and the protocol list: the patient's values replace the defaults,
    // and filling the list afterwards would clear the patient's protocol.
    if (m_presetPatient)
        FillControl(m_presetPatient.get());

    int prompt = 0;
    // Hover help is on unless it was switched off: no stored value gives on, a stored 0 gives off,
    // and any other number gives on.
    m_prompt = !CAppConfig().LoadPatientInfoDlgPrompt(prompt) || prompt != 0;
    m_promptBox->setChecked(m_prompt);
    m_tipPrompt->SetToolsEnabled(m_prompt);
}

// An empty folder is remembered but leaves the path box as it is.
void CPatientInfoDlg::SetDataDir(const std::string& folder) {
    m_presetDataDir = folder;
    if (!folder.empty())
        Text::Set(m_fields[PatientField::DataDir], folder);
}

// The names are added to those of earlier calls, and the whole list is then rebuilt from
// m_protocols.
void CPatientInfoDlg::SetProtocols(const std::vector<std::string>& names) {
    m_protocols.insert(m_protocols.end(), names.begin(), names.end());
    // Saved before clear(), which empties the edit text as well. The entry is looked up again by
    // its text, because refilling and sorting can move it to another index.
    const QString shown = m_protocol->currentText();
    m_protocol->clear();
    for (const std::string& name : m_protocols)
        m_protocol->addItem(Text::Qs(name));
    m_protocol->model()->sort(0);
    const int index = shown.isEmpty() ? 0 : m_protocol->findText(shown);
    m_protocol->setCurrentIndex(index >= 0 && m_protocol->count() > 0 ? index : 0);
}

void CPatientInfoDlg::SetMinDiskFreeSpace(std::uint64_t mb) {
    m_checker.SetMinDiskFreeSpace(mb);
}

void CPatientInfoDlg::SetFreeSpaceReader(CPatientInfoChecker::FreeSpaceReader reader) {
    // The new checker starts without a minimum, so the old one is carried over; otherwise
    // replacing the reader would switch off the free-space rule. The box is then refreshed with
    // the new reader's figure.
    const std::uint64_t minimum = m_checker.GetMinDiskFreeSpace();
    m_checker = CPatientInfoChecker(std::move(reader));
    m_checker.SetMinDiskFreeSpace(minimum);
    OnEnChangeEditPatientInfoPath();
}

void CPatientInfoDlg::SetPrompt(QWidget* control, const std::string& html) {
    m_tipPrompt->AddTool(control, html);
}

// Shows the balloon at the middle of the control, converted to screen coordinates. Without a
// control nothing appears, though Check still reports the failure.
void CPatientInfoDlg::ShowError(QWidget* control, const std::string& html) {
    if (!control)
        return;
    m_tipError->ShowAt(control->mapToGlobal(control->rect().center()), html);
}

// Both texts go into the markup as they are, so any tags within a language text take effect.
std::string CPatientInfoDlg::BalloonText(const std::string& labelKey, const std::string& tipKey) const {
    return "<h3>" + Tr(labelKey) + "</h3><br><hr color=blue><br>" + Tr(tipKey);
}

// Writes only to the controls; m_patient changes when Check runs. A null patient changes nothing.
void CPatientInfoDlg::FillControl(const Entity::Patient* patient) {
    if (!patient)
        return;
    Text::Set(m_fields[PatientField::Name], patient->Name);
    (patient->Gender == 1 ? m_male : m_female)->setChecked(true);
    (patient->AdultMarker != 0 ? m_adult : m_child)->setChecked(true);
    // An invalid birth date leaves the date box as it was.
    if (patient->Birth.IsValid())
        m_birth->setDate(QDate(patient->Birth.Year, patient->Birth.Month, patient->Birth.Day));
    // After the birth date, whose change rewrites the age.
    Text::Set(m_fields[PatientField::Age], Rules::FormatAge(patient->Age));
    Text::Set(m_fields[PatientField::PatientID], patient->PatientID);
    Text::Set(m_fields[PatientField::NHS], patient->NHS);
    Text::Set(m_fields[PatientField::SD], patient->SD);
    Text::Set(m_fields[PatientField::MedicalRecordNumber], patient->MedicalRecordNumber);
    Text::Set(m_fields[PatientField::Phone], patient->Phone);
    Text::Set(m_fields[PatientField::Address], patient->Address);
    // The BMI shown is the stored one. On OK the checker computes it again from height and weight,
    // so the saved value can differ from the one shown here.
    const std::pair<PatientField, float> measures[] = {
        {PatientField::Height, patient->Height},
        {PatientField::Weight, patient->Weight},
        {PatientField::BMI, patient->BMI},
        {PatientField::WaistLine, patient->WaistLine},
        {PatientField::NeckCircum, patient->NeckCircum},
        {PatientField::HsDBP, patient->HsDBP},
        {PatientField::HsSBP, patient->HsSBP},
        {PatientField::WakeupDBP, patient->WakeupDBP},
        {PatientField::WakeupSBP, patient->WakeupSBP},
    };
    for (const auto& [field, value] : measures)
        Text::Set(m_fields[field], Rules::FormatMeasure(value));
    if (!patient->ProtocolName.empty()) {
        // The patient's own protocol is the one shown (and read back by OK).
        const QString name = Text::Qs(patient->ProtocolName);
        // Added only when missing, so a known protocol does not appear twice. The index is looked
        // up again below because sorting moves the entries.
        if (m_protocol->findText(name) < 0) {
            m_protocol->addItem(name);
            m_protocol->model()->sort(0);
        }
        m_protocol->setCurrentIndex(m_protocol->findText(name));
    }
    // As with the protocol, an empty name leaves the box as it is, whereas the fields above are
    // overwritten even with empty texts.
    if (!patient->WatchKeeper.empty())
        Text::Set(m_fields[PatientField::WatchKeeper], patient->WatchKeeper);
    Text::Set(m_fields[PatientField::Remark], patient->Remark);
}

// Sets captions and help only, so it can run again for another language without touching entered
// data.
void CPatientInfoDlg::UpdateUI() {
    setWindowTitle(Text::Qs(Tr("common_patient_info_title")));
    m_basicGroup->setTitle(Text::Qs(Tr("common_patient_info_basic")));
    m_physicalGroup->setTitle(Text::Qs(Tr("common_patient_info_physical")));
    for (const auto& [key, label] : m_labels)
        label->setText(Text::Qs(Tr(key)));
    m_findButton->setText(Text::Qs(Tr("common_patient_info_find")));
    m_male->setText(Text::Qs(Tr("common_patient_info_male")));
    m_female->setText(Text::Qs(Tr("common_patient_info_female")));
    m_adult->setText(Text::Qs(Tr("common_patient_info_adult")));
    m_child->setText(Text::Qs(Tr("common_patient_info_children")));
    m_promptBox->setText(Text::Qs(Tr("common_patient_info_prompt")));
    m_clearButton->setText(Text::Qs(Tr("common_patient_info_clear")));
    m_okButton->setText(Text::Qs(Tr("common_patient_info_ok")));
    m_cancelButton->setText(Text::Qs(Tr("common_patient_info_cancel")));
    InitTooltip();
}

void CPatientInfoDlg::InitTooltip() {
    // Without this, running UpdateUI again would register each control a second time with the old
    // text still attached.
    m_tipPrompt->RemoveAllTools();
    for (const CPatientInfoChecker::FieldKeys& keys : CPatientInfoChecker::GetTipFields())
        SetPrompt(m_fields[keys.field], BalloonText(keys.labelKey, keys.tipKey));
}

// Copies the texts as typed; trimming and conversion belong to the checker. The BMI box is left
// out because the checker computes that value. A field without a control would throw at at(), so
// each one read here must be created in BuildControls.
PatientInfoForm CPatientInfoDlg::ReadForm() const {
    auto text = [this](PatientField field) { return Text::Get(m_fields.at(field)); };
    PatientInfoForm form;
    form.name = text(PatientField::Name);
    form.male = m_male->isChecked();
    form.adult = m_adult->isChecked();
    const QDate birth = m_birth->date();
    form.birth = Entity::StudyDateTime::FromParts(birth.year(), birth.month(), birth.day(), 0, 0, 0);
    form.age = text(PatientField::Age);
    form.patientID = text(PatientField::PatientID);
    form.nhs = text(PatientField::NHS);
    form.sd = text(PatientField::SD);
    form.medicalRecordNumber = text(PatientField::MedicalRecordNumber);
    form.phone = text(PatientField::Phone);
    form.address = text(PatientField::Address);
    form.height = text(PatientField::Height);
    form.weight = text(PatientField::Weight);
    form.waistLine = text(PatientField::WaistLine);
    form.neckCircum = text(PatientField::NeckCircum);
    form.hsDBP = text(PatientField::HsDBP);
    form.hsSBP = text(PatientField::HsSBP);
    form.wakeupDBP = text(PatientField::WakeupDBP);
    form.wakeupSBP = text(PatientField::WakeupSBP);
    form.dataDir = text(PatientField::DataDir);
    form.protocol = m_protocol->currentText().toStdString();
    form.watchKeeper = text(PatientField::WatchKeeper);
    form.remark = text(PatientField::Remark);
    return form;
}

// Returns null for a field that has no control, and unlike the map's [] adds no empty entry for
// it.
QWidget* CPatientInfoDlg::GetFieldControl(PatientField field) const {
    const auto found = m_fields.find(field);
    return found == m_fields.end() ? nullptr : found->second;
}

int CPatientInfoDlg::Check() {
    // Writes straight into the members, so after a failure m_patient holds new values up to the
    // failing rule and older ones after it. Use them only after a result of 1.
    const FieldFailure failure = m_checker.Check(ReadForm(), m_patient, m_guid, m_dataDir);
    if (!failure.Failed())
        return 1;
    // Uses the keys of the failure and not those of its field, since the folder rule and the
    // free-space rule both point at the data folder box.
    ShowError(GetFieldControl(failure.field), BalloonText(failure.labelKey, failure.tipKey));
    return 0;
}

void CPatientInfoDlg::UpdateBMI() {
    m_bmi->setText(Text::Qs(Rules::FormatBMI(Text::Get(m_fields[PatientField::Height]),
                                             Text::Get(m_fields[PatientField::Weight]))));
}

void CPatientInfoDlg::OnBnClickedOk() {
    if (!Check())
        return;
    // Saved only after the check has accepted the folder. InitControl reads the stored folders
    // when no folder is preset.
    CAppConfig().SavePatientDataDir(m_dataDir);
    accept();
}

// Qt leads accept, reject and the closing of the window through here, so hiding the balloons in
// this one place covers OK, Cancel and the close button.
void CPatientInfoDlg::done(int result) {
    m_tipPrompt->Hide();
    m_tipError->Hide();
    QDialog::done(result);
}

void CPatientInfoDlg::OnBnClickedButtonPatientInfoFind() {
    CPatientFindDlg find(this);
    // The selected patient is read while the find dialog still exists; its values are in the
    // controls before it is destroyed.
    if (find.exec() == QDialog::Accepted)
        FillControl(&find.GetSelectedPatient());
}

// Empties the text fields but keeps sex, adult or child, birth date, data folder and protocol. The
// BMI is in the list because clearing height and weight from code does not trigger UpdateBMI.
void CPatientInfoDlg::OnBnClickedButtonPatientInfoClear() {
    for (PatientField field :
         {PatientField::Name, PatientField::Age, PatientField::PatientID, PatientField::NHS, PatientField::SD,
          PatientField::MedicalRecordNumber, PatientField::Phone, PatientField::Address, PatientField::Height,
          PatientField::Weight, PatientField::BMI, PatientField::WaistLine, PatientField::NeckCircum,
          PatientField::HsDBP, PatientField::HsSBP, PatientField::WakeupDBP, PatientField::WakeupSBP,
          PatientField::WatchKeeper, PatientField::Remark})
        Text::Set(m_fields[field], std::string());
}

// Takes effect and is stored at once, so a later Cancel does not undo it. Error balloons are not
// affected.
void CPatientInfoDlg::OnBnClickedCheckPatientInfoPrompt() {
    m_prompt = m_promptBox->isChecked();
    m_tipPrompt->SetToolsEnabled(m_prompt);
    CAppConfig().SavePatientInfoDlgPrompt(m_prompt ? 1 : 0);
}

// Only the two years are passed on, so month and day have no influence. An age typed by hand is
// overwritten at the next date change.
void CPatientInfoDlg::OnDateChangedBirthday() {
    Text::Set(m_fields[PatientField::Age],
              std::to_string(Rules::AgeFromBirthYear(m_birth->date().year(), QDate::currentDate().year())));
}

// Runs at each change of the path text, including while typing. A half-typed path that is not an
// existing folder empties the box. The figure is for display only, as the check measures again.
void CPatientInfoDlg::OnEnChangeEditPatientInfoPath() {
    m_freeSpace->setText(Text::Qs(m_checker.FreeSpaceText(Text::Get(m_fields[PatientField::DataDir]))));
}

} // namespace QEL::VY7::Common
