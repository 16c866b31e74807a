#pragma once
// The patient entry dialog: the technician types the patient of a new
// recording (mode 0) or corrects the patient of the running one (mode 1,
// edit: the protocol and watch-keeper rows are hidden, the remark takes their
// place). Every rule lives in CPatientInfoChecker; the dialog reads its boxes
// into a PatientInfoForm, shows the failing field's balloon, and on OK
// remembers the data folder and hands back the record, a new GUID for the
// record folder and the folder.
//
// Texts are language keys; hover help over the fields can be switched off
// with the prompt box (remembered in the system database). The find button
// copies an earlier patient from the system database into the boxes.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "studystore/entity/Patient.h"
#include "suitecommon/dialogs/CPatientInfoChecker.h"
#include "suitecommon/dialogs/PatientInfoForm.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace QEL::UI {
class CBalloonTip;
}

namespace QEL::VY7::Common {

class CLimitedTextEdit;

class SUITECOMMON_EXPORT CPatientInfoDlg : public QDialog, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // Bit 0 of the mode: edit the running recording's patient.
    static constexpr std::uint32_t kModeEdit = 1;

    explicit CPatientInfoDlg(std::uint32_t mode, const Entity::Patient* patient = nullptr,
                             QWidget* parent = nullptr);
    ~CPatientInfoDlg() override;

    // Shown in the path box instead of the remembered folders.
    void SetDataDir(const std::string& folder);
    // Names offered in the protocol box (before the dialog is shown).
    void SetProtocols(const std::vector<std::string>& names);
    // Minimum free space of the data folder in MB; 0 = none.
    void SetMinDiskFreeSpace(std::uint64_t mb);
    // Replaces how the free space is read (tests).
    void SetFreeSpaceReader(CPatientInfoChecker::FreeSpaceReader reader);

    void SetPrompt(QWidget* control, const std::string& html);
    // An error balloon at the centre of the control.
    void ShowError(QWidget* control, const std::string& html);

    void FillControl(const Entity::Patient* patient);
    void InitTooltip();
    // Runs the rules; 1 when every field is valid.
    int Check();
    void UpdateBMI();
    void UpdateUI() override;
    void done(int result) override;

    // The boxes as typed.
    PatientInfoForm ReadForm() const;
    // The box of a field (null for a field this dialog lacks).
    QWidget* GetFieldControl(PatientField field) const;
    bool IsEditMode() const { return (m_mode & kModeEdit) != 0; }

    // Results after OK.
    const Entity::Patient& GetPatient() const { return m_patient; }
    const std::string& GetGUID() const { return m_guid; }
    const std::string& GetDataDir() const { return m_dataDir; }

    const UI::CBalloonTip& GetPromptTip() const { return *m_tipPrompt; }
    const UI::CBalloonTip& GetErrorTip() const { return *m_tipError; }

public Q_SLOTS:
    void OnBnClickedOk();
    void OnBnClickedButtonPatientInfoFind();
    void OnBnClickedButtonPatientInfoClear();
    void OnBnClickedCheckPatientInfoPrompt();
    void OnDateChangedBirthday();
    void OnEnChangeEditPatientInfoPath();

private:
    void BuildControls();
    void InitControl();
    QLineEdit* AddEdit(PatientField field, int maxLength, const QString& accepted);
    std::string BalloonText(const std::string& labelKey, const std::string& tipKey) const;

    std::uint32_t m_mode;
    std::unique_ptr<Entity::Patient> m_presetPatient;
    Entity::Patient m_patient;
    std::string m_guid;
    std::string m_dataDir;
    std::string m_presetDataDir;
    std::vector<std::string> m_protocols;
    CPatientInfoChecker m_checker;
    UI::CBalloonTip* m_tipPrompt = nullptr;
    UI::CBalloonTip* m_tipError = nullptr;
    bool m_prompt = true;

    std::map<PatientField, QWidget*> m_fields;
    std::map<std::string, QLabel*> m_labels; // by language key
    QGroupBox* m_basicGroup = nullptr;
    QGroupBox* m_physicalGroup = nullptr;
    QPushButton* m_findButton = nullptr;
    QRadioButton* m_male = nullptr;
    QRadioButton* m_female = nullptr;
    QRadioButton* m_adult = nullptr;
    QRadioButton* m_child = nullptr;
    QDateEdit* m_birth = nullptr;
    QLineEdit* m_bmi = nullptr;
    QLineEdit* m_freeSpace = nullptr;
    QPushButton* m_browse = nullptr;
    QWidget* m_protocolRow = nullptr;
    QComboBox* m_protocol = nullptr;
    QCheckBox* m_promptBox = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace QEL::VY7::Common
