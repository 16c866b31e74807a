#pragma once
// The rule sheets' pages as thin forms over their models: each builds its
// controls when first shown, loads its model then, and writes only when its
// own save button ("IDAPPLYNOW") is pressed. A refusal is shown in a message
// box and the form shows what the model gave back.

#include "analysis/autoanalysis/autoanalysis_export.h"
#include "analysis/autoanalysis/sheets/RulePageModels.h"

#include "platform/ui/CPropertyPage.h"
#include "platform/win32/Win32Types.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace QEL::UI {
class CQtMessageLoop;
}
namespace QEL::VY7::Curve {
class CKXCurveControl;
}

namespace QEL::VY7::Analysis::Auto::Sheets {

class CSTAnalysisKXHandler;

// What every page shares: the save button and the message box.
class AUTOANALYSIS_EXPORT CRulePageWindow : public UI::CPropertyPage {
    Q_OBJECT
public:
    CRulePageWindow(const std::string& captionKey, QWidget* parent = nullptr);
    QPushButton* SaveButton() const { return m_save; }
    // Presses the save button as the user does; true when the page wrote.
    bool Save();
    void UpdateUI() override;

protected:
    // Takes the controls into the model, saves, shows the model again.
    virtual SaveResult SaveNow() = 0;
    virtual void Retranslate() {}
    // The save button at the foot of `this` (call once from OnInitPage).
    void AddSaveButton();
    void Show(const PageMessage& message);

private:
    QPushButton* m_save = nullptr;
};

class AUTOANALYSIS_EXPORT CAnalysisRangePage : public CRulePageWindow {
    Q_OBJECT
public:
    explicit CAnalysisRangePage(AnalysisContext& context, QWidget* parent = nullptr);
    void OnInitPage() override;
    CAnalysisRangeModel& Model() { return m_model; }
    QRadioButton* WholeFile() const { return m_whole; }
    QRadioButton* EpochRange() const { return m_range; }
    QLineEdit* StartEdit() const { return m_start; }
    QLineEdit* EndEdit() const { return m_end; }

protected:
    SaveResult SaveNow() override;
    void Retranslate() override;

private:
    void ShowModel();
    CAnalysisRangeModel m_model;
    QLabel* m_prompt = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_range = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
};

class AUTOANALYSIS_EXPORT CChannelListPage : public CRulePageWindow {
    Q_OBJECT
public:
    CChannelListPage(AnalysisContext& context, ChannelPage page, QWidget* parent = nullptr);
    void OnInitPage() override;
    QComboBox* List() const { return m_list; }

protected:
    SaveResult SaveNow() override;
    void Retranslate() override;

private:
    AnalysisContext& m_context;
    ChannelPage m_page;
    CChannelListModel m_model;
    QLabel* m_prompt = nullptr;
    QComboBox* m_list = nullptr;
};

class AUTOANALYSIS_EXPORT CCharacteristicWaveChannelPage : public CRulePageWindow {
    Q_OBJECT
public:
    explicit CCharacteristicWaveChannelPage(AnalysisContext& context, QWidget* parent = nullptr);
    void OnInitPage() override;

protected:
    SaveResult SaveNow() override;
    void Retranslate() override;

private:
    AnalysisContext& m_context;
    CCharacteristicWaveChannelModel m_model;
    std::array<QLabel*, 2> m_prompts{};
    std::array<QComboBox*, 2> m_lists{};
};

class AUTOANALYSIS_EXPORT CRespirationChannelPage : public CRulePageWindow {
    Q_OBJECT
public:
    explicit CRespirationChannelPage(AnalysisContext& context, QWidget* parent = nullptr);
    void OnInitPage() override;
    const std::vector<QCheckBox*>& Boxes() const { return m_boxes; }

protected:
    SaveResult SaveNow() override;
    void Retranslate() override;

private:
    CRespirationChannelModel m_model;
    QLabel* m_prompt = nullptr;
    std::vector<QCheckBox*> m_boxes;
};

// The ECG, leg, respiration, snore and SpO2 pages: label, edit and unit per
// field, the respiration page's check box, the restore-defaults button.
class AUTOANALYSIS_EXPORT CFieldPage : public CRulePageWindow {
    Q_OBJECT
public:
    CFieldPage(std::unique_ptr<CFieldPageModel> model, QWidget* parent = nullptr);
    ~CFieldPage() override;
    void OnInitPage() override;
    CFieldPageModel& Model() { return *m_model; }
    QLineEdit* Edit(std::size_t field) const { return m_edits[field]; }
    QCheckBox* CheckBox() const { return m_check; }
    QPushButton* DefaultsButton() const { return m_defaults; }

protected:
    SaveResult SaveNow() override;
    void Retranslate() override;

private:
    void ShowModel();
    std::unique_ptr<CFieldPageModel> m_model;
    std::vector<QLabel*> m_labels;
    std::vector<QLabel*> m_units;
    std::vector<QLabel*> m_hints;
    std::vector<QLineEdit*> m_edits;
    QCheckBox* m_check = nullptr;
    QPushButton* m_defaults = nullptr;
};

class AUTOANALYSIS_EXPORT CBadDataRulePage : public CRulePageWindow {
    Q_OBJECT
public:
    explicit CBadDataRulePage(AnalysisContext& context, QWidget* parent = nullptr);
    void OnInitPage() override;
    QTableWidget* List() const { return m_list; }
    CBadDataRuleModel& Model() { return m_model; }
    void OnAdd();
    void OnModify();
    void OnDelete();

protected:
    // The page writes with every action; it has no save button.
    SaveResult SaveNow() override { return std::nullopt; }
    void Retranslate() override;

private:
    void Refill();
    std::string SelectedChannel(int column) const;
    CBadDataRuleModel m_model;
    QTableWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
};

// The add and modify dialogs of the bad-data page: channel, upper and lower
// limit; OK closes only after the model wrote.
class AUTOANALYSIS_EXPORT CBadDataChannelDlg : public QDialog {
    Q_OBJECT
public:
    // Add: `channel` empty, the candidates are offered. Modify: the channel
    // is the only entry.
    CBadDataChannelDlg(CBadDataRuleModel& model, const std::string& channel, const std::string& upper,
                       const std::string& lower, QWidget* parent = nullptr);
    QComboBox* Channels() const { return m_channels; }
    QLineEdit* Upper() const { return m_upper; }
    QLineEdit* Lower() const { return m_lower; }
    void accept() override;

private:
    CBadDataRuleModel& m_model;
    bool m_adding;
    std::vector<ChannelInfoRow> m_candidates;
    QComboBox* m_channels = nullptr;
    QLineEdit* m_upper = nullptr;
    QLineEdit* m_lower = nullptr;
};

// Sent by the ST page's curve handler to the page: wParam the dragged
// label's time (ms, signed), lParam the label id 1 to 4.
inline constexpr Win32::UINT UWM_ST_POINT_MOVED = 0x436;

class AUTOANALYSIS_EXPORT CRuleSTAnalysisPage : public CRulePageWindow {
    Q_OBJECT
public:
    explicit CRuleSTAnalysisPage(AnalysisContext& context, QWidget* parent = nullptr);
    ~CRuleSTAnalysisPage() override;
    void OnInitPage() override;
    CSTRuleModel& Model() { return m_model; }
    Curve::CKXCurveControl* Curve() const { return m_curve; }
    QLineEdit* PointEdit(CSTRuleModel::Point point) const { return m_edits[point]; }
    QComboBox* QrsList() const { return m_qrs; }
    Win32::HWND Handle() const { return m_hwnd; }
    // Leaving point edit `point` (what EN_KILLFOCUS does).
    void OnPointEditLeft(CSTRuleModel::Point point);
    // The beat was shown (16 R waves or more and a readable recording).
    bool HasBeat() const { return m_hasBeat; }

protected:
    SaveResult SaveNow() override;
    void Retranslate() override;

private:
    void BuildCurve();
    void PlaceLabel(CSTRuleModel::Point point);
    Win32::LRESULT OnPointMoved(Win32::WPARAM wParam, Win32::LPARAM lParam);
    void ShowTexts();

    CSTRuleModel m_model;
    std::unique_ptr<CSTAnalysisKXHandler> m_handler;
    std::unique_ptr<UI::CQtMessageLoop> m_loop;
    Win32::HWND m_hwnd = nullptr;
    Curve::CKXCurveControl* m_curve = nullptr;
    QComboBox* m_qrs = nullptr;
    QLabel* m_qrsLabel = nullptr;
    QLabel* m_group = nullptr;
    std::array<QLineEdit*, 4> m_edits{};
    bool m_hasBeat = false;
};

} // namespace QEL::VY7::Analysis::Auto::Sheets
