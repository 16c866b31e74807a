#pragma once
// The acquisition program's main window (window class "QEL_VY7_ACQUISITION"):
// the ribbon, the status bar with the recorder's battery, the realtime view
// in the middle, and the docking panes (channel properties, history review,
// impedance, calibration, event list, technician markers, video). It drives
// the record button, opens the history review of the stored night once the
// device time runs without gaps, and carries out the history commands.
//
// Construction: CMainFrame::Make(hub, options) after the recorder, the
// patient and the record folder are set up; it returns null for a recorder
// model outside the main family. The frame becomes the hub's owner and hands
// what it does not handle itself on to the owner the hub had before. Neighbour
// parts plug in through FrameOptions (titration category, video bar, dialogs,
// language choice). GUI thread only.

#include "acquisition/CIAcquisitionOwner.h"
#include "acquisition/frame/CRecordControl.h"
#include "acquisition/frame/acquisitionframe_export.h"
#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/win32/Win32Types.h"
#include "studystore/entity/Patient.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QDockWidget;
class QTimer;

namespace QEL::UI {
class CRibbonBar;
class CRibbonCategory;
class CRibbonStatusBar;
class CQtMessageLoop;
} // namespace QEL::UI
namespace QEL::VY7::Control {
class CRibbonStatusBarBattery;
}
class CChannelPropBar;
class CEventListBar;
class CMarkerListBar;

namespace QEL::DAq {
class CDeviceHub;
}

namespace QEL::DAq::Frame {

class CAcquisitionView;
class CHistoryCurveBar;
class CImpedanceDlgBar;
class CCalibrationDlgBar;
class CMainFrame;

struct FrameOptions {
    // The connection settings' camera switch: the video pane and its toggle.
    bool cameraEnabled = false;
    // Makes the video bar (the camera's live view) as a child of the given dock.
    std::function<QWidget*(QWidget* parent)> makeVideoBar;
    // Adds the titration category to the ribbon (at creation when the hub has
    // a ventilator model, and whenever the ventilator arrives later); returns
    // the category or null. The hook's side keeps whatever owns the category.
    std::function<QEL::UI::CRibbonCategory*(QEL::UI::CRibbonBar& ribbon, CMainFrame& frame)> addTitration;
    // The ventilator left: the category goes (its owner removes it).
    std::function<void(CMainFrame&)> removeTitration;
    // The application's patient record (updated in both databases when the
    // history review opens); null: no patient updates.
    QEL::VY7::Entity::Patient* patient = nullptr;
    // Dialogs of the neighbours; unset commands do nothing.
    std::function<void(CMainFrame&)> onPatient;     // 32887
    std::function<void(CMainFrame&)> onDeviceInfo;  // 32894
    std::function<void(CMainFrame&)> onBatteryType; // 32855
    std::function<void(CMainFrame&)> onAbout;       // 32905
    std::function<void(CMainFrame&)> onOnlineUpdate;
    // 32931; unset: the analysis rule sheet over the history review.
    std::function<void(CMainFrame&)> onModuleRules;
    // The file the live picture is saved to (32902); unset: a save dialog.
    std::function<std::string(CMainFrame&)> askImagePath;
    // The language menu: (order number, display text) in the library's
    // order, the current order, and what a choice does (load, store, tell the
    // other programs; the frame refreshes itself through UpdateUI).
    std::vector<std::pair<int, std::string>> languages;
    int currentLanguage = -1;
    std::function<void(CMainFrame&, int order)> onLanguage;
    // The current order after a switch; unset: `currentLanguage`.
    std::function<int()> getCurrentLanguage;
    // The exit question when another part owns it (the program's messages,
    // which other programs and a stop signal may clear): true when the window
    // may close. Unset: the frame's own flag and question.
    std::function<bool(CMainFrame&)> confirmClose;
    // A confirmed record stop clears the exit question there too.
    std::function<void()> clearConfirmOnExit;
    // The message loop the list panes' double-click messages come on; null:
    // the frame makes none and the lists do not jump.
    QEL::UI::CQtMessageLoop* loop = nullptr;
    // The PC's local time as an OLE date (tests replace it).
    std::function<double()> now;
};

class ACQUISITIONFRAME_EXPORT CMainFrame : public QMainWindow,
                                           public Util::UI::CIUpdateUI,
                                           public CIAcquisitionOwner,
                                           public CIRecordHost {
    Q_OBJECT
public:
    static constexpr const char* kWindowClass = "QEL_VY7_ACQUISITION";

    // Null when the hub's recorder model is outside the main family.
    static std::unique_ptr<CMainFrame> Make(CDeviceHub& hub, FrameOptions options = {});
    ~CMainFrame() override;

    // Record control.
    void UpdateRecordButton() override;
    std::string GetRecordButtonText() const;
    int OpenHistory() override;
    void OnRecord();
    // Another program's close request: a running recording stops in order,
    // then the window closes without its question.
    void CloseOnRequest();
    void OnTimer(int id);
    bool IsHistoryTimerActive() const;
    int GetRecorderState() const override { return m_recorderState; }
    int GetConfirmOnExit() const { return m_confirmOnExit; }
    // Inter-program code 1.
    void ClearConfirmOnExit() override;

    // History review.
    void UpdateHistoryTimeFields();
    void OnStage(Win32::UINT id);
    void OnJumpToEpoch();
    void OnClock(int unit);
    void OnOffset(int unit);
    void OnBadData();
    void OnAutoForward();
    void OnAutoBackward();
    void OnJumpToEvent(int epoch1, int id);
    void OnJumpToMarker(int epoch1, int id);
    bool IsHistoryOpen() const { return m_historyCategory != nullptr; }

    void OnImpedanceDetection();
    void OnFreeze();
    void OnSaveImage();
    void OnModuleRules();
    void TogglePane(Win32::UINT id);
    QDockWidget* GetDock(Win32::UINT id) const;

    // Runs a command as the ribbon does; false when nothing handles it.
    bool ExecuteCommand(Win32::UINT id);

    QEL::UI::CRibbonBar& GetRibbon() const { return *m_ribbon; }
    QEL::UI::CRibbonStatusBar& GetStatusBar() const { return *m_status; }
    QEL::VY7::Control::CRibbonStatusBarBattery& GetBattery() const { return *m_battery; }
    CAcquisitionView& GetView() const { return *m_view; }
    CHistoryCurveBar& GetHistory() const { return *m_history; }
    CImpedanceDlgBar& GetImpedance() const { return *m_impedance; }
    CCalibrationDlgBar& GetCalibration() const { return *m_calibration; }
    ::CChannelPropBar& GetProperties() const { return *m_properties; }
    ::CEventListBar& GetEventList() const { return *m_events; }
    ::CMarkerListBar& GetMarkerList() const { return *m_markers; }
    QWidget* GetVideoBar() const { return m_video; }
    QEL::UI::CRibbonCategory* GetHistoryCategory() const { return m_historyCategory; }
    CDeviceHub& GetHub() const { return m_hub; }
    Win32::HWND GetHandle() const { return m_handle; }
    int IsBadDataSelected() const { return m_badData; }

    // CIAcquisitionOwner: the frame's own part, the rest goes on to the previous owner.
    void OnRecordAlarm(const std::string& text) override;
    void OnRecordingCreated(double deviceStart) override;
    void ShowBatteryTime(double maxHours, double remainingHours) override;
    void OnElectrodeImpedance(const unsigned char* values, int count) override;
    void OnVentilatorArrived() override;
    void OnVentilatorLeft() override;
    void ShowTitrationMode(int mode) override;
    void SyncTherapyButton() override;
    void OnRecordedSecond(long long deviceSecond) override;

    void UpdateUI() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CMainFrame(CDeviceHub& hub, FrameOptions options);
    bool Create();
    void CreateRibbon();
    void CreateHistoryCategory();
    void AddHistoryPaneToggles();
    void CreatePanes();
    void RegisterCommands();
    QDockWidget* AddDock(QWidget* pane, Win32::UINT id, const char* captionKey, Qt::DockWidgetArea area);
    void StartHistoryTimer() override;
    void KillHistoryTimer() override;
    void SendRecordCommand(int on) override;
    bool ConfirmStop() override;
    void CloseFrame() override;
    double Now() const;
    QEL::Win32::LRESULT WindowProc(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                   QEL::Win32::LPARAM lParam);
    std::string EditText(Win32::UINT id) const;
    void SetEditText(Win32::UINT id, const std::string& text);

    CDeviceHub& m_hub;
    FrameOptions m_options;
    CIAcquisitionOwner* m_previousOwner = nullptr;
    QEL::UI::CRibbonBar* m_ribbon = nullptr;
    QEL::UI::CRibbonStatusBar* m_status = nullptr;
    QEL::VY7::Control::CRibbonStatusBarBattery* m_battery = nullptr;
    CAcquisitionView* m_view = nullptr;
    CImpedanceDlgBar* m_impedance = nullptr;
    CCalibrationDlgBar* m_calibration = nullptr;
    ::CChannelPropBar* m_properties = nullptr;
    ::CEventListBar* m_events = nullptr;
    ::CMarkerListBar* m_markers = nullptr;
    CHistoryCurveBar* m_history = nullptr;
    QWidget* m_video = nullptr;
    std::vector<std::pair<Win32::UINT, QDockWidget*>> m_docks;
    QEL::UI::CRibbonCategory* m_titrationCategory = nullptr;
    QEL::UI::CRibbonCategory* m_historyCategory = nullptr;
    int m_confirmOnExit = 1;
    int m_recorderState = 2;
    int m_badData = 0;
    // The ventilator's curves are in the views (from its arrival to its leaving).
    bool m_ventilatorShown = false;
    QTimer* m_historyTimer = nullptr;
    Win32::HWND m_handle = nullptr;
};

} // namespace QEL::DAq::Frame
