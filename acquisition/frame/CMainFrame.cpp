/*
 * Builds the live acquisition window around a device hub and ties the recording, the live view and
 * the review of what is recorded so far together. Make creates the ribbon, status bar, view and
 * docks, then registers the commands that work on them, and near the end makes the frame the hub's
 * owner. User input then arrives as ribbon command ids and hub news through the owner methods,
 * many of which pass it on to the previous owner. The record button follows m_recorderState, with
 * the decisions left to CRecordControl. m_historyCategory stays null until OpenHistory first
 * succeeds, and history handlers test it to learn whether a review exists.
 */
#include "acquisition/frame/CMainFrame.h"

#include "acquisition/CDeviceHub.h"
#include "acquisition/frame/CAcquisitionView.h"
#include "acquisition/frame/CCalibrationDlgBar.h"
#include "acquisition/frame/CCaptionDlg.h"
#include "acquisition/frame/CHistoryCurveBar.h"
#include "acquisition/frame/CHistoryTime.h"
#include "acquisition/frame/CImpedanceDlgBar.h"
#include "acquisition/frame/FrameIds.h"
#include "acquisition/frame/FrameTables.h"
#include "curve/CKXCurveControl.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/CNoFollowFile.h"
#include "foundation/utility/COleDate.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CQtMessageLoop.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonStatusBar.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"
#include "studystore/CAnalysisDataDao.h"
#include "studystore/CPatientDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/controls/CRibbonStatusBarBattery.h"
#include "suitecommon/panes/CChannelPropBar.h"
#include "suitecommon/panes/CEventListBar.h"
#include "suitecommon/panes/CMarkerListBar.h"
#include "suitecommon/rules/CAnalysisRuleSheet.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace QEL::DAq::Frame {

using QEL::UI::CRibbonBar;
using QEL::UI::CRibbonCategory;
using QEL::UI::CRibbonCommandState;
using QEL::UI::CRibbonElement;
using QEL::UI::CRibbonPanel;
using QEL::UI::RibbonElementKind;
using QEL::UI::RibbonElementSize;
using QEL::Util::COleDate;
using QEL::VY7::Common::CCurveController;
using QEL::VY7::Entity::StudyDateTime;

namespace {

QString Text(const std::string& key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// A date that cannot be split into fields gives a default StudyDateTime, so callers get a value
// either way. The result carries nothing finer than a second.
StudyDateTime DateOf(double ole) {
    COleDate::Fields f;
    if (COleDate::ToFields(ole, f) != 1)
        return StudyDateTime{};
    return StudyDateTime::FromParts(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

// The stage buttons carry no text: a small picture of the stage's letter.
QIcon StageIcon(Win32::UINT id) {
    const char* letters = "?";
    switch (id) {
        case ID_STAGE_W:
            letters = "W";
            break;
        case ID_STAGE_N1:
            letters = "N1";
            break;
        case ID_STAGE_N2:
            letters = "N2";
            break;
        case ID_STAGE_N3:
            letters = "N3";
            break;
        case ID_STAGE_R:
        case ID_STAGE_R_J8:
            letters = "R";
            break;
        default:
            // An id without a case of its own, such as ID_STAGE_UNSCORED, is drawn as U.
            letters = "U";
            break;
    }
    QPixmap picture(24, 16);
    // A new QPixmap has undefined content. Without this fill the letter would stand on random
    // pixels instead of the ribbon's background.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(0x20, 0x40, 0x80));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromLatin1(letters));
    return QIcon(picture);
}

// Pairs a command id with the language key of its caption, so that a row of buttons can be written
// as a table and added in a loop.
struct ButtonSpec {
    Win32::UINT id;
    const char* key;
};

} // namespace

// The model is checked before anything is built, so a refused hub keeps its owner and listener
// state. The frame is held by a unique_ptr before Create runs; if Create reports failure, the
// destructor runs and null is returned.
std::unique_ptr<CMainFrame> CMainFrame::Make(CDeviceHub& hub, FrameOptions options) {
    if (!IsVY7(hub.GetModelCode()))
        return nullptr;
    std::unique_ptr<CMainFrame> frame(new CMainFrame(hub, std::move(options)));
    if (!frame->Create())
        return nullptr;
    return frame;
}

// Makes just the timer; ribbon, view and docks wait for Create. The timeout is passed on with the
// id kHistoryTimer, because CRecordControl tells timers apart by number.
CMainFrame::CMainFrame(CDeviceHub& hub, FrameOptions options) : m_hub(hub), m_options(std::move(options)) {
    setObjectName(QString::fromLatin1(kWindowClass));
    m_historyTimer = new QTimer(this);
    connect(m_historyTimer, &QTimer::timeout, this, [this] { OnTimer(kHistoryTimer); });
}

// Undoes what Create did to the hub. The previous owner is put back only while this frame still is
// the owner, so an owner set by someone else in the meantime is kept.
CMainFrame::~CMainFrame() {
    m_historyTimer->stop();
    if (m_hub.GetOwner() == this)
        m_hub.SetOwner(m_previousOwner);
    m_hub.GetListener().SetFrameReady(0);
    if (m_handle != nullptr)
        Win32::DestroyWindow(m_handle);
    // The view unbinds the hub's buffers from its curves before the panes go.
    delete takeCentralWidget();
}

// Gives an OLE date: whole days, with the time of day as the fraction. A clock from the options
// takes precedence over the system's. The fields hold whole seconds, so milliseconds are added as
// their share of the 86400000 in a day; 500 ms add about 0.0000058.
double CMainFrame::Now() const {
    if (m_options.now)
        return m_options.now();
    const QDateTime now = QDateTime::currentDateTime();
    COleDate::Fields f;
    f.year = now.date().year();
    f.month = now.date().month();
    f.day = now.date().day();
    f.hour = now.time().hour();
    f.minute = now.time().minute();
    f.second = now.time().second();
    double date = 0;
    COleDate::FromFields(f, date);
    return date + now.time().msec() / 86400000.0;
}

// The order of steps matters. The recorder state comes before the ribbon, whose record button
// takes its caption from it; the view and the panes come before the commands that use them; the
// hub learns of its new owner when the panes it reports to exist.
bool CMainFrame::Create() {
    auto* client = m_hub.GetWnd().GetActiveClient();
    m_recorderState = client != nullptr ? client->GetState() : kStateNoClient;
    setWindowTitle(Text("daq_main_title"));
    CreateRibbon();
    // CreateRibbon sets only the caption of the record button. This call reads the state again and
    // also sets whether the button is enabled.
    UpdateRecordButton();

    m_status = new QEL::UI::CRibbonStatusBar(this);
    setStatusBar(m_status);
    m_battery = new QEL::VY7::Control::CRibbonStatusBarBattery(ID_BATTERY);
    m_status->AddCustomPane(ID_BATTERY, m_battery, QEL::UI::StatusPaneKind::Extended);
    m_battery->SetBatteryType(m_hub.GetBatteryType(), false);
    m_battery->SetBatteryTime(m_hub.GetMaxBatteryTime(), m_hub.GetLastRemainingTime(), false);
    m_battery->installEventFilter(this);

    // A ventilator already there has its live curves from the view itself.
    m_ventilatorShown = IsVtlt(m_hub.GetVtltCode());
    // As central widget the view belongs to the main window, which is why the destructor has to
    // take it out before it can delete it ahead of the panes.
    m_view = new CAcquisitionView(m_hub, this);
    setCentralWidget(m_view);
    m_view->GetCaption().SetPatientLink([this] { ExecuteCommand(ID_PATIENT); });
    if (m_options.patient != nullptr)
        m_view->GetCaption().SetPatientText(m_options.patient->Name);
    CreatePanes();
    m_view->SetPropertyBar(m_properties);
    RegisterCommands();

    // The window handle exists only with a message loop. OpenHistory gives it to the event and
    // marker lists, and WindowProc answers their double-click messages.
    if (m_options.loop != nullptr) {
        m_handle = UI::CWidgetHandle::Attach(
            this, *m_options.loop,
            [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
                return WindowProc(message, wParam, lParam);
            });
    }
    // The former owner is kept for two uses: callbacks are passed on to it, and the destructor
    // restores it. If the frame is already the owner, null is stored instead, since passing a
    // callback on to itself would recurse without end.
    m_previousOwner = m_hub.GetOwner() != this ? m_hub.GetOwner() : nullptr;
    m_hub.SetOwner(this);
    m_hub.GetListener().SetFrameReady(1);
    // A recorder that is already recording when the window opens gets its timer here, as no press
    // of the record button will start it.
    if (m_recorderState == kStateRecording)
        StartHistoryTimer();
    // Runs the update handlers once for the first display. Several use m_view and m_history
    // without a null check, so this has to stay after the panes are made.
    m_ribbon->UpdateCommands();
    return true;
}

// ---------------------------------------------------------------- ribbon

void CMainFrame::CreateRibbon() {
    // Only ids and caption keys are set here; RegisterCommands later binds the ids to handlers.
    // The category tags matter too, because UpdateRecordButton, AddHistoryPaneToggles and UpdateUI
    // find their categories by tag.
    m_ribbon = new CRibbonBar(this);
    setMenuWidget(m_ribbon);
    m_ribbon->SetMainButton("");
    m_ribbon->SetIdleUpdatePeriod(std::chrono::milliseconds(250));

    CRibbonCategory* file = m_ribbon->AddCategory("daq_ribbon_category_file", kCatFile);
    file->AddPanel("daq_ribbon_panel_patient")
        ->AddButton(ID_PATIENT, "daq_ribbon_button_patient", RibbonElementSize::Large);
    file->AddPanel("daq_ribbon_panel_record")
        ->AddButton(ID_RECORD, CRecordControl::ButtonKey(m_recorderState), RibbonElementSize::Large);
    CRibbonPanel* print = file->AddPanel("daq_ribbon_panel_print");
    print->AddButton(ID_PRINT, "daq_ribbon_button_print", RibbonElementSize::Large);
    print->AddButton(ID_PREVIEW, "daq_ribbon_button_preview", RibbonElementSize::Large);

    CRibbonPanel* device =
        m_ribbon->AddCategory("daq_ribbon_category_device", kCatDevice)->AddPanel("daq_ribbon_panel_device");
    for (const ButtonSpec& b : {ButtonSpec{ID_DEVICE_INFO, "daq_ribbon_button_device_info"},
                                ButtonSpec{ID_IMPEDANCE_DETECTION, "daq_ribbon_button_impedance_detection"},
                                ButtonSpec{ID_BIO_CALIBRATION, "daq_ribbon_button_biological_calibration"},
                                ButtonSpec{ID_TIME_SYNC, "daq_ribbon_button_time_synchronization"}})
        device->AddButton(b.id, b.key, RibbonElementSize::Large);

    CRibbonPanel* tool =
        m_ribbon->AddCategory("daq_ribbon_category_tool", kCatTool)->AddPanel("daq_ribbon_panel_tool");
    tool->AddButton(ID_FREEZE, "daq_ribbon_button_freeze", RibbonElementSize::Large);
    tool->AddButton(ID_SAVE_IMAGE, "daq_ribbon_button_save_image", RibbonElementSize::Large);

    CRibbonPanel* view =
        m_ribbon->AddCategory("daq_ribbon_category_view", kCatView)->AddPanel("daq_ribbon_panel_view");
    view->Add(RibbonElementKind::CheckBox, ID_PANE_IMPEDANCE, "daq_ribbon_button_impedance");
    view->Add(RibbonElementKind::CheckBox, ID_PANE_CALIBRATION, "daq_ribbon_button_calibration");
    view->Add(RibbonElementKind::CheckBox, ID_PANE_PROPERTY, "daq_ribbon_button_property");
    // CreatePanes tests the same flag but also needs makeVideoBar to make the dock. With the flag
    // alone the box appears, and the pane rule in RegisterCommands disables it because no dock has
    // its id.
    if (m_options.cameraEnabled)
        view->Add(RibbonElementKind::CheckBox, ID_PANE_VIDEO, "daq_ribbon_button_video");

    CRibbonCategory* help = m_ribbon->AddCategory("daq_ribbon_category_help", kCatHelp);
    help->AddPanel("daq_ribbon_panel_help")
        ->AddButton(ID_HELP, "daq_ribbon_button_help", RibbonElementSize::Large);
    CRibbonElement* language = help->AddPanel("daq_ribbon_panel_language")
                                   ->Add(RibbonElementKind::Menu, ID_LANGUAGE, "daq_ribbon_button_language",
                                         RibbonElementSize::Large);
    // Language names are plain text, not language keys, so each stays as the table gives it
    // whatever language is current.
    for (const auto& entry : FrameTables::LanguageMenu(m_options.languages))
        language->AddSubItem(entry.id, entry.text, QEL::UI::CaptionKind::PlainText);
    help->AddPanel("daq_ribbon_panel_about")
        ->AddButton(ID_ABOUT, "daq_ribbon_button_about", RibbonElementSize::Large);

    // A ventilator that is there from the start brings its titration category now; for a later one
    // OnVentilatorArrived makes the same call. The null test keeps the category from being added
    // twice.
    if (IsVtlt(m_hub.GetVtltCode()) && m_titrationCategory == nullptr && m_options.addTitration)
        m_titrationCategory = m_options.addTitration(*m_ribbon, *this);
    m_ribbon->SetActiveCategory(file);
    m_ribbon->RecalcLayout();
}

// Adds the history tab once; a second call returns at the null test, so no id enters the ribbon
// twice. The member is set near the end, when the panels are complete.
void CMainFrame::CreateHistoryCategory() {
    if (m_historyCategory != nullptr)
        return;
    CRibbonCategory* h = m_ribbon->AddCategory("daq_ribbon_category_history", kCatHistory);
    CRibbonPanel* stage = h->AddPanel("daq_ribbon_panel_stage");
    // The set of stage buttons depends on the recorder model. They have no caption key, so the
    // drawn icon is what tells them apart.
    for (const Win32::UINT id : FrameTables::StagePanel(m_hub.GetModelCode()))
        stage->AddButton(id, "", RibbonElementSize::Small, StageIcon(id));
    CRibbonPanel* jump = h->AddPanel("daq_ribbon_panel_jump");
    jump->AddButton(ID_FIRST_SCREEN, "daq_ribbon_button_first_screen", RibbonElementSize::Large);
    jump->AddButton(ID_PRE_SCREEN, "daq_ribbon_button_pre_screen", RibbonElementSize::Large);
    CRibbonElement* page =
        jump->Add(RibbonElementKind::Edit, ID_PAGE_EDIT, "ANALYSIS_Ribbon_Category1_ArbitraryFrame");
    page->SetEditWidth(65);
    page->SetEditText("1");
    jump->AddButton(ID_NEXT_SCREEN, "daq_ribbon_button_next_screen", RibbonElementSize::Large);
    jump->AddButton(ID_LAST_SCREEN, "daq_ribbon_button_last_screen", RibbonElementSize::Large);
    const char* units[3] = {"ANALYSIS_Ribbon_Category1_Hour", "ANALYSIS_Ribbon_Category1_Minute",
                            "ANALYSIS_Ribbon_Category1_Second"};
    CRibbonPanel* clock = h->AddPanel("ANALYSIS_Ribbon_Category1_CurrentTime");
    CRibbonPanel* offset = h->AddPanel("ANALYSIS_Ribbon_Category1_OffsetDuration");
    // The hour, minute and second ids have to follow one another in this order: i = 1 turns
    // ID_CLOCK_HOUR into the minute's id. OnClock and OnOffset get the same number back as their
    // unit by subtracting the hour's id.
    for (int i = 0; i < 3; ++i) {
        clock->Add(RibbonElementKind::Edit, ID_CLOCK_HOUR + static_cast<Win32::UINT>(i), units[i])
            ->SetEditWidth(50);
        offset->Add(RibbonElementKind::Edit, ID_OFFSET_HOUR + static_cast<Win32::UINT>(i), units[i])
            ->SetEditWidth(50);
    }
    CRibbonPanel* tools = h->AddPanel("daq_ribbon_panel_tool");
    tools->AddButton(ID_STRAIGHTEDGE, "daq_ribbon_button_straightedge", RibbonElementSize::Large);
    tools->AddButton(ID_CALLIPERS, "daq_ribbon_button_callipers", RibbonElementSize::Large);
    tools->AddButton(ID_MAGNIFIER, "daq_ribbon_button_magnifier", RibbonElementSize::Large);
    h->AddPanel("daq_ribbon_panel_bad_data")
        ->Add(RibbonElementKind::CheckBox, ID_BAD_DATA, "daq_ribbon_checkbox_bad_data");
    CRibbonPanel* play = h->AddPanel("daq_ribbon_panel_auto_play");
    play->AddButton(ID_AUTO_FORWARD, "daq_ribbon_button_forward", RibbonElementSize::Large);
    play->AddButton(ID_AUTO_BACKWARD, "daq_ribbon_button_backward", RibbonElementSize::Large);
    h->AddPanel("ANALYSIS_Ribbon_Category2_ModuleRules")
        ->AddButton(ID_MODULE_RULES, "ANALYSIS_Ribbon_Category2_ModuleRules", RibbonElementSize::Large);
    m_historyCategory = h;
    m_ribbon->RecalcLayout();
}

// Runs at each successful OpenHistory, so a box that is already in the panel is left alone. The
// panel is the first of the view category, the one CreateRibbon filled with the other pane boxes.
void CMainFrame::AddHistoryPaneToggles() {
    CRibbonCategory* view = m_ribbon->FindCategoryByTag(kCatView);
    if (view == nullptr || view->GetPanelCount() == 0)
        return;
    CRibbonPanel* panel = view->GetPanel(0);
    const ButtonSpec toggles[] = {{ID_PANE_HISTORY, "daq_history_curve_title"},
                                  {ID_PANE_EVENTS, "Analysis_Dlg_DOCKPANEL_EVENT"},
                                  {ID_PANE_MARKERS, "Analysis_Dlg_DOCKPANEL_TECHNICIAN_MARKER"}};
    for (const auto& t : toggles) {
        if (panel->FindByID(t.id) == nullptr)
            panel->Add(RibbonElementKind::CheckBox, t.id, t.key);
    }
    m_ribbon->RecalcLayout();
}

// ---------------------------------------------------------------- panes

QDockWidget* CMainFrame::AddDock(QWidget* pane, Win32::UINT id, const char* captionKey,
                                 Qt::DockWidgetArea area) {
    // The list and property panes are docks of their own.
    auto* dock = qobject_cast<QDockWidget*>(pane);
    // A plain widget is wrapped in a new dock, which takes ownership of it. A pane that is a dock
    // already is used as it is, so it does not end up inside a second frame.
    if (dock == nullptr) {
        dock = new QDockWidget(Text(captionKey), this);
        dock->setWidget(pane);
    }
    dock->setWindowTitle(Text(captionKey));
    // QMainWindow identifies docks by object name when it saves and restores a layout, so the name
    // is built from the pane's id and has to be unique.
    dock->setObjectName(QStringLiteral("pane%1").arg(id));
    // The key itself stays with the dock, because UpdateUI translates the title again from it when
    // the language changes. The title text alone could not be translated back.
    dock->setProperty("captionKey", QString::fromLatin1(captionKey));
    addDockWidget(area, dock);
    m_docks.emplace_back(id, dock);
    return dock;
}

// Returns null for an id that has no dock, as for the video pane without a camera. TogglePane and
// the pane rule test for that; callers without a test ask for docks that CreatePanes makes in
// every case.
QDockWidget* CMainFrame::GetDock(Win32::UINT id) const {
    for (const auto& [dockId, dock] : m_docks) {
        if (dockId == id)
            return dock;
    }
    return nullptr;
}

void CMainFrame::CreatePanes() {
    m_properties = new ::CChannelPropBar(this);
    m_history = new CHistoryCurveBar(m_hub, this);
    m_impedance = new CImpedanceDlgBar(m_hub.GetModelCode(), this);
    m_calibration = new CCalibrationDlgBar(this);
    m_events = new ::CEventListBar(this);
    m_markers = new ::CMarkerListBar(this);
    // Without application paths no steps are loaded, and the calibration pane is still created.
    if (auto* paths = QEL::VY7::Common::GetCommonAppPath())
        m_calibration->LoadSteps(paths->GetUsrDBPath());
    // The pane closes itself through ExecuteCommand instead of hiding its dock directly, so the
    // check box in the view category is refreshed at the same time. The other two callbacks need
    // m_view, which Create has made by now.
    m_calibration->SetCallbacks(
        [this](unsigned char step) { m_view->StartBiologicalCalibration(step); },
        [this](unsigned char step, int passed) { m_view->EndBiologicalCalibration(step, passed); },
        [this] { ExecuteCommand(ID_PANE_CALIBRATION); });

    QDockWidget* properties =
        AddDock(m_properties, ID_PANE_PROPERTY, "daq_channel_prop_title", Qt::RightDockWidgetArea);
    QDockWidget* history =
        AddDock(m_history, ID_PANE_HISTORY, "daq_history_curve_title", Qt::LeftDockWidgetArea);
    AddDock(m_impedance, ID_PANE_IMPEDANCE, "daq_impedance_detection_title", Qt::RightDockWidgetArea);
    AddDock(m_calibration, ID_PANE_CALIBRATION, "daq_biological_calibration_title", Qt::LeftDockWidgetArea);
    QDockWidget* events =
        AddDock(m_events, ID_PANE_EVENTS, "Analysis_Dlg_DOCKPANEL_EVENT", Qt::LeftDockWidgetArea);
    QDockWidget* markers = AddDock(m_markers, ID_PANE_MARKERS, "Analysis_Dlg_DOCKPANEL_TECHNICIAN_MARKER",
                                   Qt::LeftDockWidgetArea);
    // The holder is the parent the factory is given. Once AddDock has moved the video bar into a
    // dock, the holder can be deleted; earlier, Qt would delete the bar along with it if the bar
    // were still its child. If the factory gives null, the empty holder fills the dock.
    if (m_options.cameraEnabled && m_options.makeVideoBar) {
        auto* holder = new QWidget(this);
        m_video = m_options.makeVideoBar(holder);
        QDockWidget* video = AddDock(m_video != nullptr ? m_video : holder, ID_PANE_VIDEO, "daq_video_title",
                                     Qt::RightDockWidgetArea);
        if (m_video != nullptr)
            delete holder;
        splitDockWidget(properties, video, Qt::Vertical);
        video->show();
    }
    history->setMinimumWidth(400);
    properties->show();
    // These start hidden and are shown on demand: by their toggles, by the impedance command or by
    // OpenHistory. Properties, and video if there is one, are visible from the start.
    for (QDockWidget* hidden :
         {history, GetDock(ID_PANE_IMPEDANCE), GetDock(ID_PANE_CALIBRATION), events, markers})
        hidden->hide();

    // The history pane reaches the frame through these links. Commands it sends go through
    // ExecuteCommand, so the buttons' states follow as they do for other commands run that way.
    CHistoryCurveBar::Links links;
    links.updateTimeFields = [this] { UpdateHistoryTimeFields(); };
    links.sendCommand = [this](unsigned id) { ExecuteCommand(id); };
    links.properties = m_properties;
    links.events = m_events;
    links.markers = m_markers;
    m_history->SetLinks(links);
}

// Goes by isHidden, not isVisible: before the main window is shown its docks are not visible, yet
// they count as hidden only if hidden explicitly. An unknown id does nothing.
void CMainFrame::TogglePane(Win32::UINT id) {
    QDockWidget* dock = GetDock(id);
    if (dock == nullptr)
        return;
    if (!dock->isHidden()) {
        dock->hide();
    } else {
        dock->show();
        // A shown dock may still lie behind another tab of its group; raise brings it to the
        // front.
        dock->raise();
    }
}

// ---------------------------------------------------------------- commands

bool CMainFrame::ExecuteCommand(Win32::UINT id) {
    // The handler runs first and the update handlers right after it, so check marks and captions
    // show the command's effect without waiting for the periodic update.
    const bool handled = m_ribbon->ExecuteCommand(id);
    m_ribbon->UpdateCommands();
    return handled;
}

// Handlers are registered for a range from a first to a last id; a single command gives its id
// twice. The lambdas read the frame's members when they run, so they follow later changes such as
// a new recorder state.
void CMainFrame::RegisterCommands() {
    CRibbonBar& r = *m_ribbon;
    // The check mark is read from the dock and not from a flag of its own, so it stays right when
    // the user closes a pane by its title bar.
    const auto paneRule = [this](CRibbonCommandState& s) {
        QDockWidget* dock = GetDock(s.GetID());
        s.Enable(dock != nullptr);
        s.SetCheck(dock != nullptr && !dock->isHidden() ? 1 : 0);
    };
    for (const Win32::UINT id : {ID_PANE_PROPERTY, ID_PANE_HISTORY, ID_PANE_EVENTS, ID_PANE_MARKERS,
                                 ID_PANE_VIDEO, ID_PANE_IMPEDANCE, ID_PANE_CALIBRATION}) {
        r.OnCommand(id, id, [this](Win32::UINT i) { TogglePane(i); });
        r.OnUpdateCommand(id, id, paneRule);
    }
    // Calling an empty std::function throws, so a callback left unset in the options makes its
    // command do nothing. The handlers capture this helper by value because it is gone when
    // RegisterCommands returns.
    const auto run = [this](const std::function<void(CMainFrame&)>& fn) {
        if (fn)
            fn(*this);
    };
    r.OnCommand(ID_PATIENT, ID_PATIENT, [this, run](Win32::UINT) { run(m_options.onPatient); });
    r.OnCommand(ID_RECORD, ID_RECORD, [this](Win32::UINT) { OnRecord(); });
    r.OnUpdateCommand(ID_RECORD, ID_RECORD, [this](CRibbonCommandState& s) {
        s.Enable(CRecordControl::ButtonEnabled(m_recorderState, IsVY7(m_hub.GetModelCode())));
    });
    r.OnCommand(ID_PRINT, ID_PRINT, [this](Win32::UINT) { m_view->PrintWithDialog(); });
    r.OnCommand(ID_PREVIEW, ID_PREVIEW, [this](Win32::UINT) { m_view->PrintPreview(); });
    r.OnCommand(ID_DEVICE_INFO, ID_DEVICE_INFO, [this, run](Win32::UINT) { run(m_options.onDeviceInfo); });
    r.OnCommand(ID_IMPEDANCE_DETECTION, ID_IMPEDANCE_DETECTION,
                [this](Win32::UINT) { OnImpedanceDetection(); });
    r.OnUpdateCommand(ID_IMPEDANCE_DETECTION, ID_IMPEDANCE_DETECTION, [this](CRibbonCommandState& s) {
        s.Enable(true);
        s.SetText(LANGPACK::Tr(m_hub.IsImpedanceRunning() != 0 ? "daq_ribbon_button_impedance_stop"
                                                               : "daq_ribbon_button_impedance_detection"));
    });
    r.OnCommand(ID_BIO_CALIBRATION, ID_BIO_CALIBRATION,
                [this](Win32::UINT) { TogglePane(ID_PANE_CALIBRATION); });
    r.OnCommand(ID_TIME_SYNC, ID_TIME_SYNC, [](Win32::UINT) {});
    r.OnCommand(ID_FREEZE, ID_FREEZE, [this](Win32::UINT) { OnFreeze(); });
    r.OnUpdateCommand(ID_FREEZE, ID_FREEZE, [this](CRibbonCommandState& s) {
        s.SetText(LANGPACK::Tr(m_view->GetCurveWindow().IsFrozen() != 0 ? "daq_ribbon_button_unfreeze"
                                                                        : "daq_ribbon_button_freeze"));
    });
    r.OnCommand(ID_SAVE_IMAGE, ID_SAVE_IMAGE, [this](Win32::UINT) { OnSaveImage(); });
    r.OnCommand(ID_ABOUT, ID_ABOUT, [this, run](Win32::UINT) { run(m_options.onAbout); });
    r.OnCommand(ID_ONLINE_UPDATE, ID_ONLINE_UPDATE,
                [this, run](Win32::UINT) { run(m_options.onOnlineUpdate); });
    r.OnCommand(ID_BATTERY, ID_BATTERY, [this, run](Win32::UINT) { run(m_options.onBatteryType); });
    // The id's distance from ID_LANGUAGE_FIRST is the language's index: the third id of the range
    // gives 2.
    r.OnCommand(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, [this](Win32::UINT id) {
        if (m_options.onLanguage)
            m_options.onLanguage(*this, static_cast<int>(id - ID_LANGUAGE_FIRST));
    });
    r.OnUpdateCommand(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, [this](CRibbonCommandState& s) {
        // The callback, if set, is asked at each update, so the check mark follows a change of
        // language while the window is open. The fixed value in the options serves when there is
        // none.
        const int current =
            m_options.getCurrentLanguage ? m_options.getCurrentLanguage() : m_options.currentLanguage;
        s.SetCheck(static_cast<int>(s.GetID() - ID_LANGUAGE_FIRST) == current ? 1 : 0);
    });

    // Calibration pane buttons.
    r.OnCommand(ID_CAL_START, ID_CAL_START, [this](Win32::UINT) { m_calibration->OnStart(); });
    r.OnCommand(ID_CAL_PASS, ID_CAL_PASS, [this](Win32::UINT) { m_calibration->OnPass(); });
    r.OnCommand(ID_CAL_FAIL, ID_CAL_FAIL, [this](Win32::UINT) { m_calibration->OnFail(); });

    // History review.
    const auto idle = [this](CRibbonCommandState& s) { s.Enable(m_history->GetAutoScrollState() == 0); };
    // One handler takes the whole range of stage ids and OnStage looks up which stage is meant.
    // The idle rule disables the buttons while auto scroll runs, so a stage is not given to an
    // epoch that is just moving past.
    r.OnCommand(ID_STAGE_W, ID_STAGE_UNSCORED, [this](Win32::UINT id) { OnStage(id); });
    r.OnUpdateCommand(ID_STAGE_W, ID_STAGE_UNSCORED, idle);
    // Builds a command handler from a page-moving method of the history pane. The inner lambda
    // copies the method pointer, since the parameter no longer exists when the command runs.
    // Refreshing the time fields here keeps the four jumps from forgetting it.
    const auto jump = [this](void (CHistoryCurveBar::*move)()) {
        return [this, move](Win32::UINT) {
            (m_history->*move)();
            UpdateHistoryTimeFields();
        };
    };
    r.OnCommand(ID_FIRST_SCREEN, ID_FIRST_SCREEN, jump(&CHistoryCurveBar::JumpToFirstPage));
    r.OnCommand(ID_PRE_SCREEN, ID_PRE_SCREEN, jump(&CHistoryCurveBar::JumpToPrePage));
    r.OnCommand(ID_NEXT_SCREEN, ID_NEXT_SCREEN, jump(&CHistoryCurveBar::JumpToNextPage));
    r.OnCommand(ID_LAST_SCREEN, ID_LAST_SCREEN, jump(&CHistoryCurveBar::JumpToLastPage));
    r.OnCommand(ID_PAGE_EDIT, ID_PAGE_EDIT, [this](Win32::UINT) { OnJumpToEpoch(); });
    r.OnUpdateCommand(ID_FIRST_SCREEN, ID_LAST_SCREEN, idle);
    r.OnCommand(ID_CLOCK_HOUR, ID_CLOCK_SECOND,
                [this](Win32::UINT id) { OnClock(static_cast<int>(id - ID_CLOCK_HOUR)); });
    r.OnCommand(ID_OFFSET_HOUR, ID_OFFSET_SECOND,
                [this](Win32::UINT id) { OnOffset(static_cast<int>(id - ID_OFFSET_HOUR)); });
    r.OnUpdateCommand(ID_CLOCK_HOUR, ID_OFFSET_SECOND, idle);
    const struct {
        Win32::UINT id;
        QEL::VY7::Curve::CKXContainer::Tools tool;
    } tools[] = {{ID_STRAIGHTEDGE, QEL::VY7::Curve::CKXContainer::Straightedge},
                 {ID_CALLIPERS, QEL::VY7::Curve::CKXContainer::Callipers},
                 {ID_MAGNIFIER, QEL::VY7::Curve::CKXContainer::Magnifier}};
    // Choosing the tool that is already active turns it off, and choosing another replaces it, so
    // at most one of the three is checked. The signal window holds the current tool; the frame
    // keeps no copy.
    for (const auto& t : tools) {
        const auto tool = t.tool;
        r.OnCommand(t.id, t.id, [this, tool](Win32::UINT) {
            auto& signal = m_history->GetSignalWindow();
            signal.SetTool(signal.GetTool() == tool ? QEL::VY7::Curve::CKXContainer::None : tool);
        });
        r.OnUpdateCommand(t.id, t.id, [this, tool](CRibbonCommandState& s) {
            s.SetCheck(m_history->GetSignalWindow().GetTool() == tool ? 1 : 0);
        });
    }
    r.OnCommand(ID_BAD_DATA, ID_BAD_DATA, [this](Win32::UINT) { OnBadData(); });
    r.OnUpdateCommand(ID_BAD_DATA, ID_BAD_DATA, [this](CRibbonCommandState& s) { s.SetCheck(m_badData); });
    r.OnCommand(ID_AUTO_FORWARD, ID_AUTO_FORWARD, [this](Win32::UINT) { OnAutoForward(); });
    r.OnCommand(ID_AUTO_BACKWARD, ID_AUTO_BACKWARD, [this](Win32::UINT) { OnAutoBackward(); });
    // The caption depends on the sign of the scroll state: below zero the pane is scrolling
    // forward and the button offers to stop it. The backward button tests for above zero.
    r.OnUpdateCommand(ID_AUTO_FORWARD, ID_AUTO_FORWARD, [this](CRibbonCommandState& s) {
        s.SetText(LANGPACK::Tr(m_history->GetAutoScrollState() < 0 ? "daq_ribbon_button_forward_stop"
                                                                   : "daq_ribbon_button_forward"));
    });
    r.OnUpdateCommand(ID_AUTO_BACKWARD, ID_AUTO_BACKWARD, [this](CRibbonCommandState& s) {
        s.SetText(LANGPACK::Tr(m_history->GetAutoScrollState() > 0 ? "daq_ribbon_button_backward_stop"
                                                                   : "daq_ribbon_button_backward"));
    });
    r.OnCommand(ID_MODULE_RULES, ID_MODULE_RULES, [this](Win32::UINT) { OnModuleRules(); });

    // Choosing the history tab shows the history pane.
    connect(m_ribbon, &CRibbonBar::activeCategoryChanged, this, [this](int) {
        // Tab changes while the frame is not visible leave the pane alone. A pane that is already
        // shown is not touched either.
        if (m_historyCategory != nullptr && isVisible() &&
            m_ribbon->GetActiveCategory() == m_historyCategory && GetDock(ID_PANE_HISTORY)->isHidden())
            GetDock(ID_PANE_HISTORY)->show();
    });
}

// ---------------------------------------------------------------- record control

std::string CMainFrame::GetRecordButtonText() const {
    return LANGPACK::Tr(CRecordControl::ButtonKey(m_recorderState));
}

// Takes the state from the recorder again. Another model, or no active client, counts as
// kStateNoClient. The state is stored before the button is looked up, so it is current even when
// there is no ribbon or button to update.
void CMainFrame::UpdateRecordButton() {
    auto* client = m_hub.GetWnd().GetActiveClient();
    m_recorderState = IsVY7(m_hub.GetModelCode()) && client != nullptr ? client->GetState() : kStateNoClient;
    if (m_ribbon == nullptr)
        return;
    CRibbonCategory* file = m_ribbon->FindCategoryByTag(kCatFile);
    CRibbonElement* button = file != nullptr ? file->FindByID(ID_RECORD) : nullptr;
    if (button == nullptr)
        return;
    button->SetCaptionKey(CRecordControl::ButtonKey(m_recorderState));
    // Applies the same rule as the button's update handler, but at once, so the button does not
    // stay enabled or disabled wrongly until the next update.
    CRibbonCommandState state(ID_RECORD);
    state.Enable(CRecordControl::ButtonEnabled(m_recorderState, IsVY7(m_hub.GetModelCode())));
    button->ApplyState(state);
}

// The decision whether to start or stop lies in CRecordControl. It is handed the frame, through
// which it can use methods such as SendRecordCommand, ConfirmStop and OpenHistory.
void CMainFrame::OnRecord() {
    CRecordControl::OnRecord(*this);
}

void CMainFrame::CloseOnRequest() {
    CRecordControl::OnCloseRequest(*this);
}

void CMainFrame::OnTimer(int id) {
    CRecordControl::OnTimer(*this, id);
}

bool CMainFrame::IsHistoryTimerActive() const {
    return m_historyTimer->isActive();
}

// Starting a QTimer that already runs restarts its interval; it does not create a second series of
// timeouts.
void CMainFrame::StartHistoryTimer() {
    m_historyTimer->start(kHistoryTimerMs);
}

void CMainFrame::KillHistoryTimer() {
    m_historyTimer->stop();
}

void CMainFrame::SendRecordCommand(int on) {
    // Ten times on the active recorder, when there is one.
    m_hub.GetWnd().RecordData(on);
}

// Any answer other than Ok counts as no.
bool CMainFrame::ConfirmStop() {
    return QEL::UI::CMessageBox::Show(this, "daq_confirm_exit", "", QEL::UI::MessageButtons::OkCancel,
                                      QEL::UI::MessageIcon::Warning) == QEL::UI::MessageAnswer::Ok;
}

// Passes through closeEvent, so the window may still ask, and the user may still refuse, unless
// the question was switched off before.
void CMainFrame::CloseFrame() {
    close();
}

// Lets an agreed close go through without a second question. It affects the built-in question
// only; a confirmClose callback is still asked. The options' callback lets the owner of the
// setting clear its side as well.
void CMainFrame::ClearConfirmOnExit() {
    m_confirmOnExit = 0;
    if (m_options.clearConfirmOnExit)
        m_options.clearConfirmOnExit();
}

// A confirmClose callback replaces the built-in question, even when m_confirmOnExit is 0. On
// refusal the event is ignored and the history timer keeps running; it stops only when the close
// is accepted.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (m_options.confirmClose) {
        if (!m_options.confirmClose(*this)) {
            event->ignore();
            return;
        }
    } else if (m_confirmOnExit != 0 &&
               QEL::UI::CMessageBox::Show(this, "daq_confirm_exit", "", QEL::UI::MessageButtons::OkCancel,
                                          QEL::UI::MessageIcon::Warning) != QEL::UI::MessageAnswer::Ok) {
        event->ignore();
        return;
    }
    m_historyTimer->stop();
    event->accept();
}

// Returns 1 once the review is shown. It returns 0 and leaves the window as it was for another
// model, without an open recording, or when the recorded times are not continuous. The first
// success sets up the review and its database rows; later calls refresh the data and bring the
// pane to the front.
int CMainFrame::OpenHistory() {
    auto& recording = m_hub.GetListener().GetRecording();
    if (!IsVY7(m_hub.GetModelCode()) || recording.IsOpen() == 0)
        return 0;
    // Taken once, so the continuity check and the creation date of the analysis row use the same
    // moment.
    const double now = Now();
    // Has to come before GetDeviceTime, so that the times checked next include what was recorded
    // since the last update.
    recording.UpdateTimeContinuum();
    int count = 0;
    const int* times = recording.GetDeviceTime(count);
    if (CRecordControl::IsTimeContinuous(times, count, now, recording.GetLocalEndTime()) == 0)
        return 0;
    // CreateHistoryCategory sets the tested member, so this setup runs once for the life of the
    // frame.
    if (m_historyCategory == nullptr) {
        CreateHistoryCategory();
        m_history->InitController();
        // The review opens at the last of the device times, so the list needs at least one entry
        // here.
        m_history->SetStartTime(times[count - 1]);
        const double base = m_history->GetBaseTime();
        // Base time and review start are read only after InitController and SetStartTime have run.
        // Both lists receive a pointer to the history pane's own rules, so they work with the same
        // rules as the pane and depend on it staying alive.
        m_events->SetRule(base, m_history->GetReviewMin(), &m_history->GetRules());
        m_events->Init();
        m_events->SetHwnd(m_handle);
        m_markers->SetRule(base, m_history->GetReviewMin(), &m_history->GetRules());
        m_markers->Init();
        m_markers->SetHwnd(m_handle);
        tabifyDockWidget(GetDock(ID_PANE_EVENTS), GetDock(ID_PANE_MARKERS));
        // Gives the review half of the window but not less than 400 pixels: a width of 1200 gives
        // 600, a width of 700 gives 400. The lower limit equals the pane's minimum width from
        // CreatePanes.
        resizeDocks({GetDock(ID_PANE_HISTORY)}, {std::max(400, width() / 2)}, Qt::Horizontal);
        GetDock(ID_PANE_EVENTS)->raise();
        // The study's start is the recording's first second, not the second
        // the review opened at.
        const StudyDateTime recordStart = DateOf(recording.GetDeviceStartTime());
        auto* paths = QEL::VY7::Common::GetCommonAppPath();
        if (paths != nullptr) {
            if (m_options.patient != nullptr) {
                // The patient is written to the system and the user database alike, each with its
                // analysis status set to 1. Without a patient in the options this step is skipped,
                // and the analysis row is still added.
                for (const auto& db : {paths->GetSysDBPath(), paths->GetUsrDBPath()}) {
                    QEL::VY7::DAL::CPatientDao dao(db);
                    dao.UpdatePatient(*m_options.patient);
                    dao.UpdateStatus(m_options.patient->GUID, QEL::VY7::DAL::CPatientDao::kAnalysisStatus, 1);
                }
            }
            QEL::VY7::Entity::AnalysisData row;
            row.DataSource = "1";
            row.AnalysisName = "Default";
            row.CreateDate = DateOf(now);
            row.StartTimeExceptAbandon = recordStart;
            row.DurationExceptAbandon = StudyDateTime{};
            // A row that cannot be stored is logged and nothing more; the review opens all the
            // same.
            if (QEL::VY7::DAL::CAnalysisDataDao(paths->GetUsrDBPath()).AddAnaData(row) != 1)
                QEL_LOG_WARN("The analysis row of the review could not be stored");
        }
    }
    // From here on the steps serve a first opening and a repeated one. The data is refreshed
    // before the pane is shown, as OnRecordedSecond does not refresh a hidden pane.
    m_history->RefreshLive();
    GetDock(ID_PANE_HISTORY)->show();
    GetDock(ID_PANE_HISTORY)->raise();
    AddHistoryPaneToggles();
    m_ribbon->SetActiveCategory(m_historyCategory);
    return 1;
}

// ---------------------------------------------------------------- history commands

std::string CMainFrame::EditText(Win32::UINT id) const {
    // Before the history tab exists, or for an id it does not hold, the text is empty. SetEditText
    // likewise does nothing then.
    CRibbonElement* e = m_historyCategory != nullptr ? m_historyCategory->FindByID(id) : nullptr;
    return e != nullptr ? e->GetEditText() : std::string();
}

void CMainFrame::SetEditText(Win32::UINT id, const std::string& text) {
    if (CRibbonElement* e = m_historyCategory != nullptr ? m_historyCategory->FindByID(id) : nullptr)
        e->SetEditText(text);
}

// Writes the place the history pane really shows into the page, clock and offset fields. The edit
// handlers call it after refused input too, so a wrong entry is replaced by the current position.
// A negative time means there is no position to show, and the fields keep their text.
void CMainFrame::UpdateHistoryTimeFields() {
    if (m_historyCategory == nullptr)
        return;
    const double actual = m_history->GetCurActualTime();
    if (actual < 0)
        return;
    const auto f = CHistoryTime::MakeFields(m_history->GetCurEpoch(), actual, m_history->GetCurOffsetTime());
    SetEditText(ID_PAGE_EDIT, f.page);
    for (int i = 0; i < 3; ++i) {
        SetEditText(ID_CLOCK_HOUR + static_cast<Win32::UINT>(i), f.clock[i]);
        SetEditText(ID_OFFSET_HOUR + static_cast<Win32::UINT>(i), f.offset[i]);
    }
}

// Gives the current epoch a stage and moves on to the next page. The history pane counts epochs
// from 0, the database and the event list from 1, so epoch 4 is stored and reported as 5. An id
// without a stage, or no review, is ignored.
void CMainFrame::OnStage(Win32::UINT id) {
    const StageCommand* stage = FrameTables::FindStage(id);
    if (stage == nullptr || m_historyCategory == nullptr)
        return;
    // Kept in a variable because JumpToNextPage moves the current epoch; the event list below has
    // to be told about the epoch that was scored.
    const int e = m_history->GetCurEpoch();
    m_history->SetStage(e, stage->elementKey);
    m_history->AddorUpdateSleepStageDB(e + 1, stage->stage);
    m_history->JumpToNextPage();
    UpdateHistoryTimeFields();
    m_events->EventlistChangeSleepStage(e + 1, stage->stage);
}

// The field counts pages from 1 and the pane from 0. With 120 epochs, 120 jumps to epoch 119,
// while 0 and 121 are refused. The range is tested on the long long, before the cast to int could
// cut a large number down to a valid one.
void CMainFrame::OnJumpToEpoch() {
    long long n = 0;
    if (CHistoryTime::IsDigits(EditText(ID_PAGE_EDIT), n) && n > 0 && n <= m_history->GetTotalEpoch())
        m_history->JumpToEpoch(static_cast<int>(n - 1));
    UpdateHistoryTimeFields();
}

// Replaces one unit of the current clock time by the typed text and jumps there. The resulting
// time is turned into an offset first, because the review's limits are offsets.
void CMainFrame::OnClock(int unit) {
    double target = 0;
    if (CHistoryTime::ClockTarget(m_history->GetCurActualTime(), static_cast<CHistoryTime::Unit>(unit),
                                  EditText(ID_CLOCK_HOUR + static_cast<Win32::UINT>(unit)), target)) {
        const int offset = m_history->GetOffsetTime(target);
        // The upper limit is excluded: an offset equal to GetReviewMax is refused, one equal to
        // GetReviewMin is accepted.
        if (offset >= m_history->GetReviewMin() && offset < m_history->GetReviewMax())
            m_history->JumpToTime(offset);
    }
    UpdateHistoryTimeFields();
}

// The counterpart of OnClock for time counted from the start. OffsetTarget is given the lower
// limit; the upper one is tested here, and only after it has succeeded, so target is not used for
// refused text.
void CMainFrame::OnOffset(int unit) {
    int target = 0;
    if (CHistoryTime::OffsetTarget(m_history->GetCurOffsetTime(), m_history->GetReviewMin(),
                                   static_cast<CHistoryTime::Unit>(unit),
                                   EditText(ID_OFFSET_HOUR + static_cast<Win32::UINT>(unit)), target) &&
        target < m_history->GetReviewMax())
        m_history->JumpToTime(target);
    UpdateHistoryTimeFields();
}

void CMainFrame::OnBadData() {
    // Kept as 0 or 1 because the same number goes to the history pane and to the check mark.
    m_badData = m_badData != 0 ? 0 : 1;
    m_history->BadDataSelect(m_badData);
}

// Below zero the pane is already scrolling forward, so the button stops it; at zero it starts, and
// above zero it turns a backward scroll around. While a key is scrolling the command is ignored,
// so that two scrolls do not move the pane at once.
void CMainFrame::OnAutoForward() {
    if (m_history->IsKeyScrolling())
        return;
    if (m_history->GetAutoScrollState() < 0)
        m_history->StopAutoScroll();
    else
        m_history->AutoForward();
}

void CMainFrame::OnAutoBackward() {
    if (m_history->IsKeyScrolling())
        return;
    // Mirrors OnAutoForward: zero or a forward scroll starts the backward one, and only a running
    // backward scroll is stopped.
    if (m_history->GetAutoScrollState() <= 0)
        m_history->AutoBackward();
    else
        m_history->StopAutoScroll();
}

// The epoch comes from the list counted from 1, so epoch 5 jumps to the pane's epoch 4.
// OnJumpToMarker follows the same rule.
void CMainFrame::OnJumpToEvent(int epoch1, int id) {
    m_history->JumpToEpoch(epoch1 - 1);
    UpdateHistoryTimeFields();
    m_history->ListSelectEvent(id);
}

void CMainFrame::OnJumpToMarker(int epoch1, int id) {
    m_history->JumpToEpoch(epoch1 - 1);
    UpdateHistoryTimeFields();
    m_history->ListSelectMarker(id);
}

QEL::Win32::LRESULT CMainFrame::WindowProc(QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                           QEL::Win32::LPARAM lParam) {
    // Both list messages carry the epoch, counted from 1, in wParam and the entry's id in lParam.
    // Other messages are answered with 0 and have no effect here.
    if (message == WM_EVENT_LIST_DBLCLK)
        OnJumpToEvent(static_cast<int>(wParam), static_cast<int>(lParam));
    else if (message == WM_MARKER_LIST_DBLCLK)
        OnJumpToMarker(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

// ---------------------------------------------------------------- device and tool commands

void CMainFrame::OnImpedanceDetection() {
    // The hub's flag decides the direction, and the button's caption is read from it as well. The
    // flag and the pane change even when there is no active recorder to send the command to.
    const int on = m_hub.IsImpedanceRunning() != 0 ? 0 : 1;
    m_hub.SetImpedanceRunning(on);
    if (auto* client = m_hub.GetWnd().GetActiveClient())
        client->ImpedanceDetection(on);
    QDockWidget* dock = GetDock(ID_PANE_IMPEDANCE);
    if (on != 0) {
        dock->show();
        dock->raise();
    } else {
        dock->hide();
    }
}

void CMainFrame::OnSaveImage() {
    auto* paths = QEL::VY7::Common::GetCommonAppPath();
    const QString folder =
        paths != nullptr ? QString::fromStdString(paths->GetMyDocumentDir().string()) : QString();
    // A callback in the options takes the place of the file dialog. An empty path, as the dialog
    // gives on cancel, ends the command without a message.
    QString path = m_options.askImagePath
                       ? QString::fromStdString(m_options.askImagePath(*this))
                       : QFileDialog::getSaveFileName(
                             this, QString(), folder,
                             QStringLiteral("Bitmap Files (*.bmp);;Png Files (*.png);;All Files (*.*)"));
    if (path.isEmpty())
        return;
    // The format is taken from the extension, so a name without one has to get one: night becomes
    // night.bmp, while night.png stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".bmp");
    // The picture's format follows the file's extension. A window not drawn
    // yet has no layers to save: its picture is drawn for the file.
    auto& curves = m_view->GetCurveWindow();
    if (curves.SaveImage(path.toStdString()) == 1)
        return;
    // Like every picture, never written through a link put where it goes.
    QByteArray bytes;
    // The picture is encoded in memory first. The conditions run in order and stop at the first
    // failure, so Save is not reached with an incomplete picture and the file already there is
    // left alone.
    QBuffer buffer(&bytes);
    std::string why;
    if (!buffer.open(QIODevice::WriteOnly) ||
        !curves.grab().save(&buffer, QFileInfo(path).suffix().toLower().toLatin1().constData()) ||
        !QEL::Util::CNoFollowFile::Save(
            path.toStdString(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            QEL::Util::CNoFollowFile::Existing::Replace, why))
        QEL_LOG_WARN("The live picture could not be saved to %s %s", path.toStdString().c_str(), why.c_str());
}

void CMainFrame::OnModuleRules() {
    // A callback replaces the built-in sheet completely, and is called even before a review is
    // open.
    if (m_options.onModuleRules) {
        m_options.onModuleRules(*this);
        return;
    }
    auto* paths = QEL::VY7::Common::GetCommonAppPath();
    if (paths == nullptr || m_historyCategory == nullptr)
        return;
    // A ventilator recording that is not open is passed as null, so the sheet works with the
    // recorder's data alone. The sheet gets a pointer to the history pane's rules, not a copy.
    auto& vent = m_hub.GetVtltListener().GetRecording();
    QEL::VY7::Common::Rules::CAnalysisRuleSheet sheet(
        m_hub.GetModelCode(), paths->GetAnalysisDBPath(), &m_history->GetRules(), m_history,
        &m_hub.GetListener().GetRecording(), vent.IsOpen() != 0 ? &vent : nullptr, this);
    // Blocks until the sheet is closed, which lets the sheet be a local variable.
    sheet.exec();
}

void CMainFrame::OnFreeze() {
    // The curve window holds the frozen state, and the button's caption reads it from there too,
    // so the two cannot drift apart.
    auto& curves = m_view->GetCurveWindow();
    if (curves.IsFrozen() != 0)
        curves.Unfreeze();
    else
        curves.Freeze();
}

// ---------------------------------------------------------------- owner

void CMainFrame::OnRecordAlarm(const std::string& text) {
    // With a previous owner the alarm is left to it, so the user is not told twice. The frame
    // shows its own message box only when nobody else would.
    if (m_previousOwner != nullptr)
        m_previousOwner->OnRecordAlarm(text);
    else
        QEL::UI::CMessageBox::ShowText(this, text, "", QEL::UI::MessageButtons::Ok,
                                       QEL::UI::MessageIcon::Error);
}

// The live view gets the new start time before the previous owner hears of the recording.
void CMainFrame::OnRecordingCreated(double deviceStart) {
    m_view->SetCurveTime(deviceStart);
    if (m_previousOwner != nullptr)
        m_previousOwner->OnRecordingCreated(deviceStart);
}

// The battery type is read from the hub with each report, so a changed type shows at the next one.
// This report and the electrode values end at the frame and are not passed to the previous owner.
void CMainFrame::ShowBatteryTime(double maxHours, double remainingHours) {
    m_battery->SetBatteryType(m_hub.GetBatteryType(), false);
    m_battery->SetBatteryTime(maxHours, remainingHours, true);
}

void CMainFrame::OnElectrodeImpedance(const unsigned char* values, int count) {
    m_impedance->SetValues(values, count);
}

void CMainFrame::OnVentilatorArrived() {
    // A ventilator that arrives while the window runs gets its curves at once,
    // in the live view, the history review and the property list. Its setup
    // may come again: the curves and bindings are made once per arrival.
    if (!m_ventilatorShown) {
        // Set before the curves are added, so a repeated arrival skips this block until
        // OnVentilatorLeft clears the flag.
        m_ventilatorShown = true;
        m_view->AddVtlt();
        if (IsHistoryOpen()) {
            m_history->AddVtlt();
            m_history->BindResCurveEvent(2);
            m_history->SetVtltCurveEvent();
        }
        // The property list looks the curves up by data id, so the view and the open review must
        // have added them first. Without a review only the live curves are listed.
        for (const std::uint32_t code : CCurveController::VtltBID) {
            m_properties->OnAddCurve(m_view->GetCurveByDataID(static_cast<int>(code)));
            if (IsHistoryOpen())
                m_properties->OnAddCurve(m_history->GetCurveByDataID(static_cast<int>(code)));
        }
    }
    // Tested apart from the curves, because the two can differ: curves present since Create do not
    // mean that the category was added as well.
    if (m_titrationCategory == nullptr && m_options.addTitration) {
        m_titrationCategory = m_options.addTitration(*m_ribbon, *this);
        m_ribbon->RecalcLayout();
    }
    if (m_previousOwner != nullptr)
        m_previousOwner->OnVentilatorArrived();
}

void CMainFrame::OnVentilatorLeft() {
    // Takes down only what was shown. Clearing the flag lets the next arrival add the curves
    // again.
    if (m_ventilatorShown) {
        m_ventilatorShown = false;
        m_view->DelVtlt();
        if (IsHistoryOpen()) {
            m_history->DelVtlt();
            m_history->BindResCurveEvent(1);
        }
        for (const std::uint32_t code : CCurveController::VtltBID) {
            m_properties->OnDelCurve(m_view->GetCurveByDataID(static_cast<int>(code)));
            if (IsHistoryOpen())
                m_properties->OnDelCurve(m_history->GetCurveByDataID(static_cast<int>(code)));
        }
    }
    if (m_titrationCategory != nullptr) {
        // The pointer is cleared before the callback removes the category, so code that the
        // removal leads back into the frame does not find a category on its way out.
        m_titrationCategory = nullptr;
        if (m_options.removeTitration)
            m_options.removeTitration(*this);
        m_ribbon->RecalcLayout();
    }
    if (m_previousOwner != nullptr)
        m_previousOwner->OnVentilatorLeft();
}

// The frame shows nothing of its own for this; without a previous owner the call has no effect.
// SyncTherapyButton works alike.
void CMainFrame::ShowTitrationMode(int mode) {
    if (m_previousOwner != nullptr)
        m_previousOwner->ShowTitrationMode(mode);
}

void CMainFrame::SyncTherapyButton() {
    if (m_previousOwner != nullptr)
        m_previousOwner->SyncTherapyButton();
}

void CMainFrame::OnRecordedSecond(long long deviceSecond) {
    // The previous owner hears of each second, whether or not a review is open; the return below
    // concerns the review only.
    if (m_previousOwner != nullptr)
        m_previousOwner->OnRecordedSecond(deviceSecond);
    if (m_historyCategory == nullptr || GetDock(ID_PANE_HISTORY)->isHidden())
        return;
    // The second is converted to milliseconds, the unit of the review's start, and the review is
    // refreshed every 5 seconds counted from there. With a start of 2000, second 7 gives 5000 and
    // refreshes, while second 8 gives 6000 and does not.
    const long long fromReview = deviceSecond * 1000 - m_history->GetReviewMin();
    if (fromReview > 0 && fromReview % 5000 == 0)
        m_history->RefreshLive();
}

// ---------------------------------------------------------------- language

void CMainFrame::UpdateUI() {
    // Applies the current language to the window, the record button, the docks and then the
    // ribbon. Texts are rebuilt from their keys, so the method can run any number of times.
    setWindowTitle(Text("daq_main_title"));
    if (CRibbonElement* record = m_ribbon->FindByID(ID_RECORD))
        record->SetCaptionKey(CRecordControl::ButtonKey(m_recorderState));
    for (const auto& [id, dock] : m_docks)
        dock->setWindowTitle(Text(dock->property("captionKey").toString().toStdString()));
    // Each category becomes the active tab while its texts are re-applied,
    // the help category last.
    for (const int tag : {kCatFile, kCatDevice, kCatTool, kCatView}) {
        if (CRibbonCategory* c = m_ribbon->FindCategoryByTag(tag)) {
            c->UpdateUI();
            m_ribbon->SetActiveCategory(c);
        }
    }
    // The index test skips a category that the ribbon no longer holds.
    if (m_titrationCategory != nullptr && m_ribbon->GetCategoryIndex(m_titrationCategory) >= 0) {
        m_titrationCategory->UpdateUI();
        m_ribbon->SetActiveCategory(m_titrationCategory);
    }
    // The history category gets its texts without becoming the active tab, since activating it
    // would bring a hidden history pane into view.
    if (m_historyCategory != nullptr)
        m_historyCategory->UpdateUI();
    if (CRibbonCategory* help = m_ribbon->FindCategoryByTag(kCatHelp)) {
        help->UpdateUI();
        m_ribbon->SetActiveCategory(help);
    }
    // Has to follow the new texts: the update handlers set captions that depend on state, such as
    // those of the freeze and impedance buttons. The layout comes last, because the texts' widths
    // may have changed.
    m_ribbon->UpdateCommands();
    m_ribbon->RecalcLayout();
}

} // namespace QEL::DAq::Frame
