#pragma once
// The review program's settings dialogs over CSettingsModels: window colours
// and voltmeter (each change stored and sent at once), the general display
// (stored on OK) and the notch frequency (stored on OK). A store that fails
// shows an error and the dialog stays open; Enter neither presses OK nor
// closes. The main frame runs them modally from its commands with the links
// of the active review window and, for the notch, the system database path
// (CAppPath::GetSysDBPath). GUI thread only.

#include "analysis/panes/CSettingsModels.h"
#include "analysis/panes/analysispanes_export.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;

namespace QEL::UI {
class CColorButton;
}

namespace QEL::VY7::Analysis::Panes {

// Enter is swallowed in all three.
class ANALYSISPANES_EXPORT CSettingDialogBase : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class ANALYSISPANES_EXPORT CSettingGeneralWIE : public CSettingDialogBase {
public:
    CSettingGeneralWIE(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr);

    CWindowColorSettings& Model() { return m_model; }
    UI::CColorButton* ColorButton(int which) const { return m_buttons[static_cast<std::size_t>(which)]; }
    QComboBox* Voltmeter() const { return m_voltmeter; }
    // A colour chosen on a button; the voltmeter list changed.
    void OnColor(int which, const QColor& color);
    void OnVoltmeter(int item);

private:
    CWindowColorSettings m_model;
    std::array<UI::CColorButton*, CWindowColorSettings::kCount> m_buttons{};
    QComboBox* m_voltmeter = nullptr;
    bool m_filling = false;
};

class ANALYSISPANES_EXPORT CSettingGenralDlg : public CSettingDialogBase {
public:
    CSettingGenralDlg(AnalysisContext& context, PaneLinks links, QWidget* parent = nullptr);

    CGeneralDisplaySettings& Model() { return m_model; }
    QComboBox* List(int which) const { return m_lists[static_cast<std::size_t>(which)]; }
    QLineEdit* Seconds(int which) const { return m_edits[static_cast<std::size_t>(which)]; }
    QLabel* SecondsLabel(int which) const { return m_labels[static_cast<std::size_t>(which)]; }
    void OnOk();

private:
    void ShowSeconds(int which);

    CGeneralDisplaySettings m_model;
    std::array<QComboBox*, CGeneralDisplaySettings::kCount> m_lists{};
    std::array<QLineEdit*, CGeneralDisplaySettings::kCount> m_edits{};
    std::array<QLabel*, CGeneralDisplaySettings::kCount> m_labels{};
};

class ANALYSISPANES_EXPORT CSettingSysDlg : public CSettingDialogBase {
public:
    CSettingSysDlg(AnalysisContext& context, std::filesystem::path systemDb, QWidget* parent = nullptr);

    CNotchSettings& Model() { return m_model; }
    QComboBox* List() const { return m_list; }
    void OnOk();

private:
    CNotchSettings m_model;
    QComboBox* m_list = nullptr;
};

} // namespace QEL::VY7::Analysis::Panes
