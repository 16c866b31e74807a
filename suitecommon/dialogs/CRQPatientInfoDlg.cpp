/*
 * Builds the RQ patient dialog in code, fills it from an optional earlier patient and turns its
 * boxes into a checked record on OK. Two maps tie the parts together: boxes are found by patient
 * field, for filling, reading and placing an error balloon, and labels by language key, for
 * setting their texts. The constructor creates the balloons, then the controls, then their
 * starting values, then the texts, and each step relies on the ones before it. On OK the form is
 * read and checked, and the dialog closes only if the check passes.
 */
#include "suitecommon/dialogs/CRQPatientInfoDlg.h"

#include "platform/ui/CBalloonTip.h"
#include "suitecommon/controls/SuiteCommonResources.h"
#include "suitecommon/dialogs/CPatientInfoRules.h"
#include "suitecommon/dialogs/CRQPatientInfoChecker.h"
#include "suitecommon/dialogs/internal/CFieldText.h"
#include "suitecommon/dialogs/internal/CFieldValidator.h"
#include "suitecommon/dialogs/internal/CLimitedTextEdit.h"
#include "suitecommon/dialogs/internal/CommonText.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace QEL::VY7::Common {

using Text = CFieldText;
using Checker = CRQPatientInfoChecker;

namespace {

const QString kDigits = QStringLiteral("1234567890");
const QString kDecimal = QStringLiteral("0123456789.");
// The box takes more digits than an age needs, so leading zeros can be typed. CheckAge sets the
// real limit of 120.
constexpr int kAgeLength = 8;
// Five characters are enough for the largest value the rules allow with one decimal, 999.9.
constexpr int kMeasureLength = 5;
const QDate kEarliestDate(1900, 1, 1);
const QDate kLatestDate(2100, 1, 1);
constexpr int kHalfDaySeconds = 12 * 3600;

// Fills only the three parts that RecordingDuration and the start time need; the date comes from
// its own box.
Entity::StudyDateTime TimeOfDay(const QTime& time) {
    Entity::StudyDateTime value;
    value.Hour = time.hour();
    value.Minute = time.minute();
    value.Second = time.second();
    return value;
}

} // namespace

// The patient is copied, so the caller's object need not outlive the constructor call.
CRQPatientInfoDlg::CRQPatientInfoDlg(const Entity::Patient* patient, QWidget* parent) : QDialog(parent) {
    if (patient)
        m_presetPatient = std::make_unique<Entity::Patient>(*patient);
    setObjectName(QStringLiteral("rqPatientDialog"));
    setWindowIcon(QIcon(QStringLiteral(":/SuiteCommon/ICON/%1").arg(kIdiPatientInfo)));
    // Both balloons must exist before UpdateUI runs, because it ends in InitTooltip, which uses
    // the prompt balloon.
    m_tipPrompt = new UI::CBalloonTip(this, UI::BalloonIcon::Information);
    m_tipError = new UI::CBalloonTip(this, UI::BalloonIcon::Error);
    BuildControls();
    InitControl();
    UpdateUI();
}

CRQPatientInfoDlg::~CRQPatientInfoDlg() = default;

void CRQPatientInfoDlg::BuildControls() {
    m_group = new QGroupBox(this);
    auto* grid = new QGridLayout(m_group);
    // Labels start without text, and UpdateUI fills them through the map. Each key can serve one
    // label only: a second label with the same key would replace the first in the map and leave it
    // blank.
    auto label = [this](const char* key) {
        auto* text = new QLabel(this);
        m_labels[key] = text;
        return text;
    };
    // Creates a box and registers it under its field, which is how FillControl, ReadForm and the
    // error balloon find it. The recorder's byte limits serve here as lengths in characters, so
    // Check still has to count bytes: a name of 11 two-byte characters fits the box but fails at
    // 22 bytes against 20.
    auto edit = [this](PatientField field, int maxLength, const QString& accepted) {
        auto* box = new QLineEdit(this);
        box->setValidator(new CFieldValidator(maxLength, accepted, box));
        box->setObjectName(QStringLiteral("field%1").arg(static_cast<int>(field)));
        m_fields[field] = box;
        return box;
    };
    // The layout moves the box into the holder, but the field map still points to the box itself,
    // so reading and balloons are unaffected. The unit is fixed text that UpdateUI does not
    // translate.
    auto withUnit = [this](QWidget* box, const char* unit) {
        auto* holder = new QWidget(this);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(box, 1);
        line->addWidget(new QLabel(QString::fromLatin1(unit), holder));
        return holder;
    };
    // Rows take their label key from the checker's table, so a balloon's heading matches the label
    // beside the box.
    auto keyOf = [](PatientField field) { return Checker::GetKeys(field).labelKey; };

    grid->addWidget(label(keyOf(PatientField::SD)), 0, 0);
    grid->addWidget(edit(PatientField::SD, Checker::kNumberBytes, QString()), 0, 1);
    grid->addWidget(label(keyOf(PatientField::Name)), 0, 2);
    grid->addWidget(edit(PatientField::Name, Checker::kNameBytes, QString()), 0, 3);

    grid->addWidget(label(keyOf(PatientField::Age)), 1, 0);
    grid->addWidget(edit(PatientField::Age, kAgeLength, kDigits), 1, 1);
    grid->addWidget(label("common_patient_info_gender"), 1, 2);
    // The two buttons share a parent of their own, which makes Qt treat them as one exclusive
    // pair. One is checked from the start, so ReadForm need ask only the male button.
    auto* sexes = new QWidget(this);
    auto* sexLine = new QHBoxLayout(sexes);
    sexLine->setContentsMargins(0, 0, 0, 0);
    m_male = new QRadioButton(sexes);
    m_female = new QRadioButton(sexes);
    m_male->setChecked(true);
    sexLine->addWidget(m_male);
    sexLine->addWidget(m_female);
    sexLine->addStretch(1);
    grid->addWidget(sexes, 1, 3);

    grid->addWidget(label(keyOf(PatientField::Height)), 2, 0);
    grid->addWidget(withUnit(edit(PatientField::Height, kMeasureLength, kDecimal), "cm"), 2, 1);
    grid->addWidget(label(keyOf(PatientField::Weight)), 2, 2);
    grid->addWidget(withUnit(edit(PatientField::Weight, kMeasureLength, kDecimal), "kg"), 2, 3);
    // Systolic stands before diastolic here, but the checker tests diastolic first, so with both
    // wrong the balloon appears at the diastolic box.
    grid->addWidget(label(keyOf(PatientField::WakeupSBP)), 3, 0);
    grid->addWidget(edit(PatientField::WakeupSBP, kMeasureLength, kDecimal), 3, 1);
    grid->addWidget(label(keyOf(PatientField::WakeupDBP)), 3, 2);
    grid->addWidget(edit(PatientField::WakeupDBP, kMeasureLength, kDecimal), 3, 3);

    grid->addWidget(label(keyOf(PatientField::PostCode)), 4, 0);
    grid->addWidget(edit(PatientField::PostCode, Checker::kPostCodeBytes, QString()), 4, 1);
    grid->addWidget(label(keyOf(PatientField::Phone)), 4, 2);
    grid->addWidget(edit(PatientField::Phone, Checker::kPhoneBytes, QString()), 4, 3);
    grid->addWidget(label(keyOf(PatientField::Address)), 5, 0);
    grid->addWidget(edit(PatientField::Address, Checker::kAddressBytes, QString()), 5, 1, 1, 3);
    grid->addWidget(label(keyOf(PatientField::WatchKeeper)), 6, 0);
    grid->addWidget(edit(PatientField::WatchKeeper, Checker::kWatchKeeperBytes, QString()), 6, 1);
    grid->addWidget(label(keyOf(PatientField::Remark)), 7, 0, Qt::AlignTop);
    // The remark is not a line edit, so it bypasses the helper above and needs the same object
    // name and map entry set by hand.
    auto* remark = new CLimitedTextEdit(Checker::kRemarkBytes, this);
    remark->setObjectName(QStringLiteral("field%1").arg(static_cast<int>(PatientField::Remark)));
    remark->setFixedHeight(56);
    m_fields[PatientField::Remark] = remark;
    grid->addWidget(remark, 7, 1, 1, 3);

    QFont larger = font();
    larger.setPointSizeF(larger.pointSizeF() + 1.0);
    grid->addWidget(label("common_patient_record_date"), 8, 0);
    m_recordDate = new QDateEdit(this);
    m_recordDate->setObjectName(QStringLiteral("recordDate"));
    m_recordDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_recordDate->setDateRange(kEarliestDate, kLatestDate);
    grid->addWidget(m_recordDate, 8, 1);
    grid->addWidget(label("common_patient_record_begin_time"), 9, 0);
    m_beginTime = new QTimeEdit(this);
    m_beginTime->setObjectName(QStringLiteral("beginTime"));
    grid->addWidget(m_beginTime, 9, 1);
    grid->addWidget(label("common_patient_record_end_time"), 9, 2);
    m_endTime = new QTimeEdit(this);
    m_endTime->setObjectName(QStringLiteral("endTime"));
    grid->addWidget(m_endTime, 9, 3);
    // The casts give the list a single element type, which the loop needs because date and time
    // boxes are different classes.
    for (QDateTimeEdit* control :
         {static_cast<QDateTimeEdit*>(m_recordDate), static_cast<QDateTimeEdit*>(m_beginTime),
          static_cast<QDateTimeEdit*>(m_endTime)}) {
        control->setFont(larger);
        control->setCalendarPopup(false);
    }
    // Seconds are shown because the recording's duration is counted in seconds, so the user must
    // be able to see and edit them.
    m_beginTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_endTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_okButton = new QPushButton(this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // OK goes through the check instead of accepting directly, while Cancel closes without reading
    // the boxes.
    connect(m_okButton, &QPushButton::clicked, this, &CRQPatientInfoDlg::OnBnClickedOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addLayout(buttons);
}

void CRQPatientInfoDlg::InitControl() {
    // The clock is read once, so the date and both times come from the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    m_recordDate->setDate(now.date());
    m_beginTime->setTime(now.time());
    // addSecs wraps at midnight: a start of 20:15:00 gives an end of 08:15:00, which
    // RecordingDuration places on the next day, making 43200 seconds.
    m_endTime->setTime(now.time().addSecs(kHalfDaySeconds));
    // A preset patient fills the patient boxes only; the date and times set above stay.
    if (m_presetPatient)
        FillControl(m_presetPatient.get());
}

void CRQPatientInfoDlg::FillControl(const Entity::Patient* patient) {
    if (!patient)
        return;
    Text::Set(m_fields[PatientField::SD], patient->SD);
    Text::Set(m_fields[PatientField::Name], patient->Name);
    // Unlike the measures below, an age that was not given empties the box.
    Text::Set(m_fields[PatientField::Age], CPatientInfoRules::FormatAge(patient->Age));
    (patient->Gender == 1 ? m_male : m_female)->setChecked(true);
    const std::pair<PatientField, float> measures[] = {
        {PatientField::Height, patient->Height},
        {PatientField::Weight, patient->Weight},
        {PatientField::WakeupSBP, patient->WakeupSBP},
        {PatientField::WakeupDBP, patient->WakeupDBP},
    };
    for (const auto& [field, value] : measures) {
        const std::string shown = CPatientInfoRules::FormatMeasure(value);
        if (!shown.empty()) // a value not given keeps what the box holds
            Text::Set(m_fields[field], shown);
    }
    // The checker stores the post code in this field, so a record made by this dialog shows it
    // again when it is loaded.
    Text::Set(m_fields[PatientField::PostCode], patient->Diagnosis);
    Text::Set(m_fields[PatientField::Address], patient->Address);
    Text::Set(m_fields[PatientField::Phone], patient->Phone);
    Text::Set(m_fields[PatientField::WatchKeeper], patient->WatchKeeper);
    Text::Set(m_fields[PatientField::Remark], patient->Remark);
}

// Sets texts only and leaves the boxes as typed, so it can run again at any time while the dialog
// is open.
void CRQPatientInfoDlg::UpdateUI() {
    setWindowTitle(Text::Qs(Tr("common_patient_info_register")));
    m_group->setTitle(Text::Qs(Tr("common_patient_info_title")));
    for (const auto& [key, label] : m_labels)
        label->setText(Text::Qs(Tr(key)));
    m_male->setText(Text::Qs(Tr("common_patient_info_male")));
    m_female->setText(Text::Qs(Tr("common_patient_info_female")));
    m_okButton->setText(Text::Qs(Tr("common_patient_info_ok")));
    m_cancelButton->setText(Text::Qs(Tr("common_patient_info_cancel")));
    // This removes the prompts registered so far, so a caller that used SetPrompt has to add them
    // again after each UpdateUI.
    InitTooltip();
}

void CRQPatientInfoDlg::InitTooltip() {
    // No help of its own: tips come only from SetPrompt.
    m_tipPrompt->RemoveAllTools();
}

void CRQPatientInfoDlg::SetPrompt(QWidget* control, const std::string& html) {
    m_tipPrompt->AddTool(control, html);
}

void CRQPatientInfoDlg::ShowError(QWidget* control, const std::string& html) {
    // A field without a box gives a null control, and then no balloon is shown. The centre is
    // converted from the control's own coordinates to screen coordinates.
    if (control)
        m_tipError->ShowAt(control->mapToGlobal(control->rect().center()), html);
}

// Reads the boxes as they stand; trimming and every rule are left to the checker.
RQPatientForm CRQPatientInfoDlg::ReadForm() const {
    // at() throws for a field that has no box, so each field read here must be created in
    // BuildControls.
    auto text = [this](PatientField field) { return Text::Get(m_fields.at(field)); };
    RQPatientForm form;
    form.number = text(PatientField::SD);
    form.name = text(PatientField::Name);
    form.age = text(PatientField::Age);
    form.male = m_male->isChecked();
    form.height = text(PatientField::Height);
    form.weight = text(PatientField::Weight);
    form.sbp = text(PatientField::WakeupSBP);
    form.dbp = text(PatientField::WakeupDBP);
    form.postCode = text(PatientField::PostCode);
    form.address = text(PatientField::Address);
    form.phone = text(PatientField::Phone);
    form.watchKeeper = text(PatientField::WatchKeeper);
    form.remark = text(PatientField::Remark);
    const QDate date = m_recordDate->date();
    // The time part is zero because the checker takes only year, month and day from this value.
    form.recordDate = Entity::StudyDateTime::FromParts(date.year(), date.month(), date.day(), 0, 0, 0);
    form.startTime = TimeOfDay(m_beginTime->time());
    form.endTime = TimeOfDay(m_endTime->time());
    return form;
}

QWidget* CRQPatientInfoDlg::GetFieldControl(PatientField field) const {
    // Uses find because the map is const here and a lookup must not add an empty entry.
    const auto found = m_fields.find(field);
    return found == m_fields.end() ? nullptr : found->second;
}

int CRQPatientInfoDlg::Check() {
    // The record is filled while checking, so after a failure m_patient holds a mix of new and
    // earlier values. It is complete only when this returns 1.
    const FieldFailure failure = Checker().Check(ReadForm(), m_patient);
    if (!failure.Failed())
        return 1;
    // The balloon shows the field's label as a heading, a blue line and then the tip that explains
    // the rule.
    ShowError(GetFieldControl(failure.field),
              "<h3>" + Tr(failure.labelKey) + "</h3><br><hr color=blue><br>" + Tr(failure.tipKey));
    return 0;
}

void CRQPatientInfoDlg::OnBnClickedOk() {
    // On failure the dialog stays open with the typed texts and the balloon at the failing box.
    if (Check())
        accept();
}

// OK and Cancel both end here, since accept and reject call done, so neither balloon stays on the
// screen after the dialog closes. The prompts are removed too and would have to be set again
// before the dialog is shown another time.
void CRQPatientInfoDlg::done(int result) {
    m_tipPrompt->RemoveAllTools();
    m_tipPrompt->Hide();
    m_tipError->Hide();
    QDialog::done(result);
}

} // namespace QEL::VY7::Common
