#pragma once
// The titration category of the acquisition's ribbon over the titration
// link's model: mode buttons, the settings panel (decimal spin edits and
// lists of the model's parameters, the "VT OFF" switch) and the submit panel
// (submit, therapy start/stop, show the floating panel), with the floating
// titration panel beside it.
//
// The main window adds it when the ventilator's setup arrives and destroys
// it when the ventilator leaves (AddTitrationCategory / the destructor).
// User-interface thread only.

#include "acquisition/bars/CTitrationRibbonLogic.h"
#include "acquisition/bars/acquisitionbars_export.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace QEL::UI {
class CRibbonBar;
class CRibbonCategory;
class CRibbonPanel;
} // namespace QEL::UI
namespace QEL::Titration {
class CQelVtlt;
class CSettingParamentDlgs;
class CTitrationDlg;
} // namespace QEL::Titration

namespace QEL::DAq::Bars {

// What the main window lends the category. Every member may stay empty.
struct TitrationRibbonHooks {
    // Stores the setup snapshot in the titration database (VtltDB); false
    // when it was not stored. Submit sends nothing without a stored snapshot
    // (empty: StoreTitrationSnapshot on the VtltDB of SuiteCommon's CAppPath).
    std::function<bool()> storeSnapshot;
    // The launch button of the settings panel, run after the command returns
    // (empty: the titration module's parameter dialog, modal, on the model;
    // ended with Cancel when the category is removed).
    std::function<void()> openSettings;
    // The ventilator curves of the realtime and history views: true when the
    // category was built, false when it is removed.
    std::function<void(bool present)> ventilatorCurves;
    // Parent of the floating panel (null: none); the panel is made only
    // when `floatingPanel` is true.
    QWidget* panelParent = nullptr;
    bool floatingPanel = true;
};

class ACQUISITIONBARS_EXPORT CTitrationRibbon {
public:
    static constexpr int kCategoryTag = 30000;
    // The category's tab: after the main window's five, before the history
    // review's, whichever came first.
    static constexpr int kTabPosition = 5;

    CTitrationRibbon(QEL::UI::CRibbonBar& bar, QEL::Titration::CQelVtlt& vtlt, TitrationRibbonHooks hooks);
    // Removes the category, the floating panel and the ventilator curves.
    ~CTitrationRibbon();
    CTitrationRibbon(const CTitrationRibbon&) = delete;
    CTitrationRibbon& operator=(const CTitrationRibbon&) = delete;

    // The ventilator answered an update (device mode) or a button chose a mode;
    // the floating panel and an open further-settings dialog show the model again.
    void ShowTitrationMode(int deviceMode, int wantedMode);
    // The ventilator's setup arrived with `currentMode`, the model's mode now:
    // the settings panel shows that mode's fields, whatever was chosen before.
    void ShowVentilatorMode(int currentMode) { ShowTitrationMode(m_logic.GetSelectedMode(), currentMode); }
    // The ventilator reported its run state.
    void SyncTherapyButton();

    QEL::UI::CRibbonCategory* GetCategory() const { return m_category; }
    QEL::Titration::CTitrationDlg* GetFloatingPanel() const { return m_panel.get(); }
    CTitrationRibbonLogic& Logic() { return m_logic; }

private:
    void Build();
    void FillSettings(QEL::UI::CRibbonPanel& panel, int mode);
    void AddParameter(QEL::UI::CRibbonPanel& panel, unsigned index);
    void AddSubmitPanel();
    void ShowTherapyButton();
    void RegisterHandlers();
    void OnCommand(Win32::UINT id);
    void OpenSettings();
    void OnParameterEdited(unsigned index);
    void RefreshRanges();
    void OnVtSwitch();
    void OnSubmit();
    void OnTherapy();
    QEL::UI::CRibbonPanel* SettingsPanel() const;

    QEL::UI::CRibbonBar& m_bar;
    QEL::Titration::CQelVtlt& m_vtlt;
    TitrationRibbonHooks m_hooks;
    CTitrationRibbonLogic m_logic;
    QEL::UI::CRibbonCategory* m_category = nullptr;
    std::unique_ptr<QEL::Titration::CTitrationDlg> m_panel;
    QEL::Titration::CSettingParamentDlgs* m_settingsDialog = nullptr; // while it is open
    // Handlers stay registered with the bar; they reach this object only while it lives.
    std::shared_ptr<CTitrationRibbon*> m_self;
};

// The hook for the main window: builds the titration category on `bar` for
// the link's model; destroying the result removes it again.
ACQUISITIONBARS_EXPORT std::unique_ptr<CTitrationRibbon>
AddTitrationCategory(QEL::UI::CRibbonBar& bar, QEL::Titration::CQelVtlt& vtlt, TitrationRibbonHooks hooks);

} // namespace QEL::DAq::Bars
