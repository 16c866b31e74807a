#pragma once
// The patient dialog laid out for the RQ recorders, whose patient block holds
// short ANSI texts: number, name, age, sex, height, weight, blood pressure,
// post code, address, phone, watch keeper, remark, and the recording's date
// with its start and end times. The rules live in CRQPatientInfoChecker; a
// failing field shows its balloon and the dialog stays open. After OK the
// record carries the start time and the duration in seconds.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/dialogs/PatientInfoForm.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

namespace QEL::UI {
class CBalloonTip;
}

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CRQPatientInfoDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    explicit CRQPatientInfoDlg(const Entity::Patient* patient = nullptr, QWidget* parent = nullptr);
    ~CRQPatientInfoDlg() override;

    void SetPrompt(QWidget* control, const std::string& html);
    void ShowError(QWidget* control, const std::string& html);
    void FillControl(const Entity::Patient* patient);
    void InitTooltip();
    int Check();
    void UpdateUI() override;
    void done(int result) override;

    RQPatientForm ReadForm() const;
    QWidget* GetFieldControl(PatientField field) const;
    QDateEdit* GetRecordDate() const { return m_recordDate; }
    QTimeEdit* GetBeginTime() const { return m_beginTime; }
    QTimeEdit* GetEndTime() const { return m_endTime; }

    // The result after OK.
    const Entity::Patient& GetPatient() const { return m_patient; }
    const UI::CBalloonTip& GetErrorTip() const { return *m_tipError; }

public Q_SLOTS:
    void OnBnClickedOk();

private:
    void BuildControls();
    void InitControl();

    std::unique_ptr<Entity::Patient> m_presetPatient;
    Entity::Patient m_patient;
    UI::CBalloonTip* m_tipPrompt = nullptr;
    UI::CBalloonTip* m_tipError = nullptr;

    std::map<PatientField, QWidget*> m_fields;
    std::map<std::string, QLabel*> m_labels;
    QGroupBox* m_group = nullptr;
    QRadioButton* m_male = nullptr;
    QRadioButton* m_female = nullptr;
    QDateEdit* m_recordDate = nullptr;
    QTimeEdit* m_beginTime = nullptr;
    QTimeEdit* m_endTime = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace QEL::VY7::Common
