/*
 * Turns ribbon commands and window messages into actions on the active child's view, the command
 * table and the hooks. A click runs OnCommand and the ribbon's display asks OnUpdate; apart from
 * the language entries both rely on IsAvailable, so what is offered and what is carried out rest
 * on the same test. Messages and timer ticks arrive in WindowProc, which passes page turns to the
 * view. The frame begins with a start category only, which StudyOpened replaces with the ribbon of
 * the study's model. The print preview borrows the central area until ClosePrintPreview gives it
 * back.
 */
#include "analysis/app/FrameLinks.h"
#include "analysis/app/CMainFrame.h"

#include "analysis/app/CChildFrame.h"
#include "analysis/app/CPlaceholderPane.h"
#include "analysis/panes/CSleepStageNavigationBar.h"
#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/langpack/LangProp.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CRibbonBar.h"
#include "platform/ui/CRibbonCommandState.h"
#include "platform/ui/CRibbonSpinEdit.h"
#include "platform/ui/CRibbonStatusBar.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/ProgramWindow.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>

#include <cstdio>
#include <cstring>

namespace QEL::VY7::Analysis::App {

namespace {

constexpr Win32::UINT kStatusPaneLeft = 32854;
constexpr Win32::UINT kStatusPaneRight = 32855;
constexpr Win32::UINT kTabGroupCancel = 32851;
// Ends up in the object name of the built-in navigator, pane-1030.
constexpr int kNavigatorPaneId = 1030;
// The same string names the category and its context group. Opening and closing the preview must
// pass the same group name, or the category would not be hidden again.
constexpr const char* kPreviewContext = "daq_ribbon_button_preview";

QString Text(const std::string& key) {
    return QString::fromStdString(LANGPACK::Tr(key));
}

// The stage scoring buttons show only their stage, drawn here.
QIcon StageIcon(Win32::UINT id) {
    const char* letter = nullptr;
    QColor colour;
    switch (id) {
        case 32866:
            letter = "W";
            colour = QColor(230, 170, 40);
            break;
        case 32867:
            letter = "N1";
            colour = QColor(90, 160, 220);
            break;
        case 32868:
            letter = "N2";
            colour = QColor(50, 110, 200);
            break;
        case 32869:
            letter = "N3";
            colour = QColor(30, 60, 150);
            break;
        case 32870:
            letter = "R";
            colour = QColor(200, 60, 60);
            break;
        case ID_STAGE_UNSCORED:
            letter = "?";
            colour = QColor(140, 140, 140);
            break;
        case ID_STAGE_SLEEP:
            letter = "S";
            colour = QColor(50, 110, 200);
            break;
        default:
            // Ids without a stage leave before the painter starts and give a null icon.
            return {};
    }
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // One pixel stays free on each side of the 32-pixel picture, so the smoothed edge is not cut
    // off.
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    QFont font = painter.font();
    font.setBold(true);
    // Two characters such as N1 get 14 pixels and a single one such as W gets 18, so that both fit
    // the box.
    font.setPixelSize(std::strlen(letter) > 1 ? 14 : 18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromLatin1(letter));
    // Painting has to end before the pixmap is handed on as an icon.
    painter.end();
    return QIcon(picture);
}

bool IsSettingsDialog(Win32::UINT id) {
    return id == ID_MARKER_DISPLAY || id == ID_GENERAL_SETTING || id == ID_WINDOW_COLOUR ||
           id == ID_SYSTEM_SETTING;
}

// Relies on the ids from ID_PREVIEW_NEXT to ID_PREVIEW_ZOOM_OUT forming one run. A preview command
// outside this test would not be tied to an open preview by IsAvailable, and OnCommand's preview
// branches use m_preview without a null test.
bool IsPreviewCommand(Win32::UINT id) {
    return id == ID_PREVIEW_CLOSE || (id >= ID_PREVIEW_NEXT && id <= ID_PREVIEW_ZOOM_OUT);
}

// The marker and HRV panes are named singly beside the run of ids. A pane command missed here
// would skip the child's HasPaneCommand test and not reach TogglePane.
bool IsPaneCommand(Win32::UINT id) {
    return (id >= ID_PANE_EVENT && id <= ID_PANE_VIDEO) || id == ID_PANE_MARKER || id == ID_PANE_HRV;
}

} // namespace

// The order of the parts matters: ribbon and status bar, then the central area, then the window
// handle, and the navigator after them, because it is given the handle and page texts that read
// the ribbon. The commands are updated last, once everything the handlers look at exists.
CMainFrame::CMainFrame(AnalysisContext& context, LANGPACK::CQelLangPack& langPack, UI::CQtMessageLoop& loop,
                       CILanguageOutlets& outlets, const WindowHooks& hooks, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_langPack(langPack), m_loop(loop), m_hooks(hooks),
      m_languages(context, langPack, outlets) {
    setObjectName(QStringLiteral("QEL_VY7_ANALYSIS"));
    setWindowTitle(Text("AnalysisModule"));
    m_ribbon = new UI::CRibbonBar(this);
    m_ribbon->SetMainButton("AnalysisModule");
    setMenuWidget(m_ribbon);
    m_status = new UI::CRibbonStatusBar(this);
    m_status->AddPane(kStatusPaneLeft, "", UI::CaptionKind::PlainText, UI::StatusPaneKind::Ordinary);
    m_status->AddPane(kStatusPaneRight, "", UI::CaptionKind::PlainText, UI::StatusPaneKind::Extended);
    setStatusBar(m_status);

    m_mdi = new QMdiArea(this);
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(false);
    m_mdi->setTabsMovable(true);
    m_mdi->setDocumentMode(true);
    // The print preview takes the place of the review windows while it is open.
    m_central = new QStackedWidget(this);
    m_central->addWidget(m_mdi);
    setCentralWidget(m_central);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* window) {
        if (auto* child = qobject_cast<CChildFrame*>(window))
            child->Activated();
    });

    m_navigator = new QDockWidget(Text(m_navigatorCaptionKey), this);
    // saveState and restoreState know docks by their object name, so another name here would lose
    // the stored place of the navigator.
    m_navigator->setObjectName(QStringLiteral("navigator"));
    m_navigator->setMinimumHeight(100);
    addDockWidget(Qt::TopDockWidgetArea, m_navigator);
    m_navigator->hide();

    // Gives the Qt widget a handle to which messages and timers can be addressed; what arrives
    // there runs through WindowProc.
    m_handle = UI::CWidgetHandle::Attach(
        this, loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
            return WindowProc(message, wParam, lParam);
        });
    QWidget* navigator = nullptr;
    if (m_hooks.createNavigator)
        navigator = m_hooks.createNavigator(WindowServices{context, loop, m_handle, nullptr, {}, PageTexts()},
                                            m_navigator);
    // Null both when no hook is set and when the hook returns nothing. The built-in bar then fills
    // the dock, so it has a widget in either case.
    if (navigator == nullptr) {
        auto* bar = new Panes::CSleepStageNavigationBar(context, MainFrameLinks(*this), m_navigator);
        bar->setObjectName(QStringLiteral("pane-%1").arg(kNavigatorPaneId));
        AttachPaneHandle(bar, bar, loop);
        navigator = bar;
    }
    m_navigator->setWidget(navigator);
    BuildStartCategory();
    RegisterHandlers();
    m_ribbon->UpdateCommands();
}

// Qt deletes the child widgets only after this body, so the ribbon and the central stack that
// ClosePrintPreview works on are still alive here.
CMainFrame::~CMainFrame() {
    // The preview goes before the printer it draws on.
    ClosePrintPreview();
    // The timers are tied to the handle, so they are stopped before it is destroyed.
    Win32::KillTimer(m_handle, TIMER_AUTO_FORWARD);
    Win32::KillTimer(m_handle, TIMER_AUTO_BACKWARD);
    Win32::DestroyWindow(m_handle);
}

void CMainFrame::BuildStartCategory() {
    UI::CRibbonCategory* start = m_ribbon->AddCategory("ANALYSIS_Ribbon_Category_Open", TAG_START);
    UI::CRibbonPanel* panel = start->AddPanel("ANALYSIS_Ribbon_Category1_Start");
    panel->AddButton(ID_OPEN_STUDY, "ANALYSIS_Ribbon_Category1_OpenFile", UI::RibbonElementSize::Large);
    m_ribbon->SetActiveCategory(start);
}

void CMainFrame::RenderCategory(const RibbonCategorySpec& spec) {
    UI::CRibbonCategory* category = m_ribbon->AddCategory(spec.nameKey, spec.tag);
    for (const RibbonPanelSpec& panelSpec : spec.panels) {
        UI::CRibbonPanel* panel = category->AddPanel(panelSpec.nameKey, panelSpec.tag);
        for (const RibbonItemSpec& item : panelSpec.items) {
            switch (item.kind) {
                case RibbonItemKind::Button:
                    // An empty caption key is the sign for a drawn icon. An id that StageIcon does
                    // not know would get a button with neither text nor picture.
                    if (item.captionKey.empty())
                        panel->AddButton(item.id, item.captionKey, UI::RibbonElementSize::Small,
                                         StageIcon(item.id));
                    else
                        panel->AddButton(item.id, item.captionKey, UI::RibbonElementSize::Small);
                    break;
                case RibbonItemKind::LargeButton:
                    panel->AddButton(item.id, item.captionKey, UI::RibbonElementSize::Large);
                    break;
                case RibbonItemKind::CheckBox:
                    panel->Add(UI::RibbonElementKind::CheckBox, item.id, item.captionKey);
                    break;
                case RibbonItemKind::Edit: {
                    UI::CRibbonElement* edit =
                        panel->Add(UI::RibbonElementKind::SpinEdit, item.id, item.captionKey);
                    edit->SetEditWidth(item.width);
                    if (UI::CRibbonSpinEdit* spin = edit->GetSpinEdit())
                        spin->SetRange(UI::SpinKind::Integer, item.spinMin, item.spinMax, 1);
                    edit->SetEditText(item.text);
                    break;
                }
                case RibbonItemKind::LanguageMenu: {
                    UI::CRibbonElement* menu = panel->Add(UI::RibbonElementKind::Menu, item.id,
                                                          item.captionKey, UI::RibbonElementSize::Large);
                    int added = 0;
                    for (const LANGPACK::LangProp* language : m_context.m_langHelper.GetAllLang()) {
                        // The count is compared before it grows, so as many entries pass as the id
                        // range holds: with ten ids the difference is 9, the counts 0 to 9 pass
                        // and an eleventh language ends the loop.
                        if (added++ > static_cast<int>(ID_LANGUAGE_LAST - ID_LANGUAGE_FIRST))
                            break;
                        // The order is carried in the id: a language of order 3 gets
                        // ID_LANGUAGE_FIRST + 3, and OnCommand subtracts the base again to hand 3
                        // to ChooseFromMenu.
                        menu->AddSubItem(ID_LANGUAGE_FIRST + language->m_nOrder, language->m_strDisplay,
                                         UI::CaptionKind::PlainText);
                    }
                    break;
                }
            }
        }
    }
}

void CMainFrame::RegisterHandlers() {
    // One pair of handlers covers the ids 1 to 65535, whichever categories exist at the time. A
    // new ribbon id needs no registration, only its branch in OnCommand and, where its look
    // changes, in OnUpdate.
    m_ribbon->OnCommand(1, 0xFFFF, [this](Win32::UINT id) { OnCommand(id); });
    m_ribbon->OnUpdateCommand(1, 0xFFFF, [this](UI::CRibbonCommandState& state) { OnUpdate(state); });
}

void CMainFrame::StudyOpened() {
    // Painting is held back until the new ribbon is complete, so the half-built categories are not
    // seen.
    setUpdatesEnabled(false);
    if (UI::CRibbonCategory* start = m_ribbon->FindCategoryByTag(TAG_START))
        m_ribbon->RemoveCategory(m_ribbon->GetCategoryIndex(start));
    const std::string& model = m_context.m_strDeviceModel;
    m_studyRibbon = StudyRibbon(model);
    for (const RibbonCategorySpec& spec : m_studyRibbon)
        RenderCategory(spec);
    const std::string caption = App::NavigatorCaptionKey(model);
    // An empty caption key leaves both the command state and the navigator's caption as they were.
    // Otherwise the table gets the ids of the ribbon just rendered, which is why this follows
    // StudyRibbon.
    if (!caption.empty()) {
        m_commands.ApplyModel(model, AllItemIds(m_studyRibbon));
        m_navigatorCaptionKey = caption;
        m_navigator->setWindowTitle(Text(caption));
    }
    m_ribbon->SetActiveCategory(m_ribbon->FindCategoryByTag(TAG_ANALYSIS));
    m_ribbon->RecalcLayout();
    m_navigator->show();
    setUpdatesEnabled(true);
    m_ribbon->UpdateCommands();
}

// Activated is also reached through subWindowActivated, so it has to bear being run more than once
// for the same child. The study is loaded after the child is shown and active, and the ribbon is
// updated at the end because many commands depend on an active child.
CChildFrame* CMainFrame::CreateChildFrame() {
    auto* child = new CChildFrame(m_context, m_loop, m_handle, m_hooks, PageTexts());
    m_mdi->addSubWindow(child);
    child->showMaximized();
    m_mdi->setActiveSubWindow(child);
    child->Activated();
    child->LoadStudy();
    m_ribbon->UpdateCommands();
    return child;
}

CChildFrame* CMainFrame::ActiveChild() const {
    // QMdiArea may name no active window, for example while a window outside it is active. The
    // first window of the list then stands in, so that commands and timer ticks still find a view.
    // Null is left when there is no child window or the one found is of another type.
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    if (window == nullptr && !m_mdi->subWindowList().isEmpty())
        window = m_mdi->subWindowList().constFirst();
    return qobject_cast<CChildFrame*>(window);
}

// Runs a command under the ribbon's own rules. True says that the command was enabled and handed
// to OnCommand, not that it had an effect: a cancelled dialog gives true as well.
bool CMainFrame::Execute(Win32::UINT id) {
    if (!IsCommandEnabled(id))
        return false;
    OnCommand(id);
    m_ribbon->UpdateCommands();
    return true;
}

bool CMainFrame::IsCommandEnabled(Win32::UINT id) {
    // Asks OnUpdate with a throwaway state, so the answer cannot drift from what the ribbon shows.
    // A state whose enabled value was not set counts as enabled.
    UI::CRibbonCommandState state(id);
    OnUpdate(state);
    return !state.Enabled().has_value() || *state.Enabled();
}

// Windows of other libraries are offered only when their slot is connected.
bool CMainFrame::HasWindow(Win32::UINT id) const {
    if (CCommandTable::IsRuleSheet(id))
        return static_cast<bool>(m_hooks.openRuleSheet);
    if (IsSettingsDialog(id))
        return static_cast<bool>(m_hooks.openSettingsDialog);
    switch (id) {
        case ID_LOAD_WORKSPACE:
            return static_cast<bool>(m_hooks.loadWorkspace);
        case ID_SAVE_WORKSPACE:
            return static_cast<bool>(m_hooks.saveWorkspace);
        case ID_OUTPUT_EDF:
            return static_cast<bool>(m_hooks.outputEdf);
        case ID_PRINT:
        case ID_PRINT_PREVIEW: {
            // Neither print command is offered while a preview is open, so a second preview cannot
            // be started on top of the first.
            const CChildFrame* child = ActiveChild();
            return m_preview == nullptr && child != nullptr && child->CanPrint();
        }
        default:
            return true;
    }
}

bool CMainFrame::IsAvailable(Win32::UINT id) const {
    // The tests run from the hook behind the command to the open preview, the child's panes and
    // last the need for a view. OnCommand leans on the first two where it calls a hook or uses
    // m_preview without a test of its own.
    if (!HasWindow(id))
        return false;
    if (IsPreviewCommand(id))
        return m_preview != nullptr;
    if (IsPaneCommand(id)) {
        const CChildFrame* child = ActiveChild();
        return child != nullptr && child->HasPaneCommand(id);
    }
    // Commands that talk to the view need one.
    if (id != ID_OPEN_STUDY && !(id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) &&
        id != ID_LANGUAGE_MENU && id != ID_NAVIGATOR && ActiveChild() == nullptr)
        return false;
    return true;
}

void CMainFrame::OnUpdate(UI::CRibbonCommandState& state) {
    const Win32::UINT id = state.GetID();
    if (id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) {
        state.Enable(true);
        // The mark goes to the entry whose offset equals the current order: with order 2 that is
        // ID_LANGUAGE_FIRST + 2, and the others are cleared.
        state.SetCheck(static_cast<int>(id - ID_LANGUAGE_FIRST) == m_context.m_nLanguageOrder ? 1 : 0);
        return;
    }
    if (id == ID_LANGUAGE_MENU) {
        state.Enable(true);
        return;
    }
    const bool available = IsAvailable(id);
    if (IsPreviewCommand(id)) {
        state.Enable(available);
        return;
    }
    if (IsPaneCommand(id)) {
        state.Enable(available);
        const CChildFrame* child = ActiveChild();
        state.SetCheck(child != nullptr && child->IsPaneCommandTicked(id) ? 1 : 0);
        return;
    }
    // Both have to agree: the frame is able to carry the command out now, and the command table
    // has not switched it off for the model or during automatic turning.
    state.Enable(available && m_commands.IsEnabled(id));
    if (id == ID_TOOL_STRAIGHTEDGE || id == ID_TOOL_CALLIPERS || id == ID_TOOL_MAGNIFIER) {
        state.SetRadio(m_commands.GetTool(id) != 0);
    } else if ((id >= ID_CHECK_BADDATA && id <= ID_SELECT_ALL) || id == ID_CHECK_EYEMOVEMENT) {
        // This range takes in select-all, whose tick the table keeps together with those of the
        // single boxes.
        state.SetCheck(m_commands.IsTicked(id) ? 1 : 0);
    } else if (id == ID_SHOW_BAD_DATA) {
        state.SetCheck(m_commands.GetBadDataDisplay());
    } else if (id == ID_NAVIGATOR) {
        state.SetCheck(m_navigator->isVisible() ? 1 : 0);
    } else if (id == ID_AUTO_FORWARD) {
        // One button both starts and stops the turning, so its caption follows the flag. The
        // backward button below works alike.
        state.SetText(LANGPACK::Tr(m_commands.IsAutoForward() ? "ANALYSIS_Properties_StopAutoPreTurn"
                                                              : "ANALYSIS_Properties_AutoPreTurn"));
        state.SetRadio(m_commands.IsAutoForward());
    } else if (id == ID_AUTO_BACKWARD) {
        state.SetText(LANGPACK::Tr(m_commands.IsAutoBackward() ? "ANALYSIS_Properties_StopAutoBackwardTurn"
                                                               : "ANALYSIS_Properties_AutoBackwardTurn"));
        state.SetRadio(m_commands.IsAutoBackward());
    }
}

void CMainFrame::OnCommand(Win32::UINT id) {
    // Tested again because the registered handler calls this directly, and the ribbon's display
    // may be older than the present state. The table's enabled flag is not looked at here; Execute
    // does that through IsCommandEnabled.
    if (!IsAvailable(id))
        return;
    if (id >= ID_LANGUAGE_FIRST && id <= ID_LANGUAGE_LAST) {
        m_languages.ChooseFromMenu(static_cast<int>(id - ID_LANGUAGE_FIRST));
        return;
    }
    // Ends at ID_CHECK_SPINDLE, while the range in OnUpdate goes on to ID_SELECT_ALL: select-all
    // is no single box and has its own case in the switch below.
    if ((id >= ID_CHECK_BADDATA && id <= ID_CHECK_SPINDLE) || id == ID_CHECK_EYEMOVEMENT) {
        m_commands.ToggleAnalysisCheck(id);
        return;
    }
    if (IsPaneCommand(id)) {
        if (CChildFrame* child = ActiveChild())
            child->TogglePane(id);
        return;
    }
    if (CCommandTable::IsRuleSheet(id)) {
        // Only the sleep sheet's result would be looked at; nothing follows from it.
        m_hooks.openRuleSheet(id, CCommandTable::RuleSheetKeyPrefix(id), this);
        return;
    }
    if (IsSettingsDialog(id)) {
        m_hooks.openSettingsDialog(id, this);
        return;
    }
    // The stage buttons, the page commands and the page edits are the view's.
    if (id >= ID_STAGE_FIRST && id <= ID_OFFSET_SECOND) {
        // The id travels as the wParam of WM_COMMAND, so one message serves the whole range.
        SendToView(WM_COMMAND, id, 0);
        return;
    }
    switch (id) {
        case ID_OPEN_STUDY:
            if (m_openStudy)
                m_openStudy();
            break;
        case ID_SELECT_ALL:
            if (!m_commands.SelectAll(m_context.m_strDeviceModel))
                UI::CMessageBox::Show(this, "ANALYSIS_CAN_NOT_RECOGONIZED_MODEL", "PublicText_Error",
                                      UI::MessageButtons::Ok, UI::MessageIcon::Error);
            break;
        case ID_START_AUTO_ANALYSIS: {
            // The view owns the job from here and frees it when the worker ended.
            auto* job = new Auto::AutoAnalysisJob(m_commands.BuildJob());
            // Zero means that there was no view to send to, so the job was not handed over and is
            // freed here.
            if (SendToView(UWM_START_AUTO_ANALYSIS, reinterpret_cast<Win32::WPARAM>(job), 0) == 0)
                delete job;
            break;
        }
        case ID_TOOL_STRAIGHTEDGE:
            // ToggleTool clears the other two flags and returns this tool's new one, which the
            // view receives as lParam.
            SendToView(UWM_TOOL_STRAIGHTEDGE, 0, m_commands.ToggleTool(id));
            break;
        case ID_TOOL_CALLIPERS:
            SendToView(UWM_TOOL_CALLIPERS, 0, m_commands.ToggleTool(id));
            break;
        case ID_TOOL_MAGNIFIER:
            SendToView(UWM_TOOL_MAGNIFIER, 0, m_commands.ToggleTool(id));
            break;
        case ID_SHOW_BAD_DATA:
            // Unlike the tools' flags, this one travels in wParam.
            SendToView(UWM_SHOW_BAD_DATA, static_cast<Win32::WPARAM>(m_commands.ToggleBadDataDisplay()), 0);
            break;
        case ID_NAVIGATOR:
            m_navigator->setVisible(!m_navigator->isVisible());
            break;
        case ID_LOAD_WORKSPACE:
            if (CChildFrame* child = ActiveChild())
                m_hooks.loadWorkspace(this, child->ViewHandle());
            break;
        case ID_SAVE_WORKSPACE:
            m_hooks.saveWorkspace(this);
            break;
        case ID_REPORT:
            if (CChildFrame* child = ActiveChild())
                child->Report();
            break;
        case ID_OUTPUT_EDF:
            m_hooks.outputEdf(m_context.m_strRawDataPath, this);
            break;
        case ID_PRINT:
            Print();
            break;
        case ID_PRINT_PREVIEW:
            OpenPrintPreview();
            break;
        case ID_PREVIEW_PRINT:
            // Without a connected chooser, or when the choice is declined, the preview stays open
            // as it was.
            if (m_hooks.choosePrinter && m_hooks.choosePrinter(*m_previewPrinter, this)) {
                m_preview->print();
                ClosePrintPreview();
            }
            break;
        case ID_PREVIEW_ZOOM_IN:
            m_preview->zoomIn();
            break;
        case ID_PREVIEW_ZOOM_OUT:
            m_preview->zoomOut();
            break;
        case ID_PREVIEW_NEXT:
            // Pages count from 1. With 3 pages, next on page 3 gives min(3, 4) = 3, and previous
            // on page 1 gives max(1, 0) = 1, so both buttons stop at the ends.
            m_preview->setCurrentPage(std::min(m_preview->pageCount(), m_preview->currentPage() + 1));
            break;
        case ID_PREVIEW_PREVIOUS:
            m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1));
            break;
        case ID_PREVIEW_CLOSE:
            ClosePrintPreview();
            break;
        case ID_AUTO_FORWARD:
            // The step settings are taken from the context afresh at each click. The frame passes
            // itself as the timers, so the table's calls end in SetTimer and KillTimer below.
            m_commands.AutoForwardCommand(TurnSettings::From(m_context), *this);
            break;
        case ID_AUTO_BACKWARD:
            m_commands.AutoBackwardCommand(TurnSettings::From(m_context), *this);
            break;
        case ID_LANGUAGE_MENU:
        case kTabGroupCancel:
        default:
            break;
    }
}

// The result tells only whether there was a view to send to, 1 or 0; the view's own answer is
// dropped. OnCommand decides by it who frees an analysis job.
Win32::LRESULT CMainFrame::SendToView(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    CChildFrame* child = ActiveChild();
    if (child == nullptr || child->ViewHandle() == nullptr)
        return 0;
    Win32::SendMessage(child->ViewHandle(), message, wParam, lParam);
    return 1;
}

// The pointer leads into the frame's own members, so it holds as long as the frame does. It is
// null for an id that is no page edit, which the callers test for.
std::string* CMainFrame::StoredPageText(Win32::UINT id) {
    switch (id) {
        case ID_EPOCH_EDIT:
            return &m_strEpoch;
        case ID_CURRENT_HOUR:
            return &m_strCurHour;
        case ID_CURRENT_MINUTE:
            return &m_strCurMinute;
        case ID_CURRENT_SECOND:
            return &m_strCurSecond;
        case ID_OFFSET_HOUR:
            return &m_strOffsetHour;
        case ID_OFFSET_MINUTE:
            return &m_strOffsetMinute;
        case ID_OFFSET_SECOND:
            return &m_strOffsetSecond;
        default:
            return nullptr;
    }
}

// Gives access to the page edits without handing out the frame. The first function reads what
// stands in the ribbon now, the second what was last stored, and the two can differ once the user
// has typed. All three hold this, so whoever keeps them must not call them after the frame is
// gone.
FramePageTexts CMainFrame::PageTexts() {
    FramePageTexts texts;
    texts.shown = [this](Win32::UINT id) {
        const UI::CRibbonElement* element = m_ribbon->FindByID(id);
        return element != nullptr ? element->GetEditText() : std::string();
    };
    texts.stored = [this](Win32::UINT id) {
        const std::string* stored = StoredPageText(id);
        return stored != nullptr ? *stored : std::string();
    };
    texts.set = [this](Win32::UINT id, const std::string& text) {
        // An id that is no page edit is ignored. For the others the text is kept even when the
        // ribbon has no such element yet, as before a study opens.
        std::string* stored = StoredPageText(id);
        if (stored == nullptr)
            return;
        *stored = text;
        if (UI::CRibbonElement* element = m_ribbon->FindByID(id))
            element->SetEditText(text);
    };
    return texts;
}

void CMainFrame::Print() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr || !m_hooks.choosePrinter)
        return;
    // This printer lives only for the call, so PrintPage has to be done with it on return.
    // Landscape is set before the chooser runs, so the chooser is given a printer that already has
    // it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (m_hooks.choosePrinter(printer, this))
        child->PrintPage(printer);
}

void CMainFrame::OpenPrintPreview() {
    CChildFrame* child = ActiveChild();
    if (child == nullptr || m_preview != nullptr)
        return;
    // The preview widget keeps a bare pointer to the printer, so the printer is made first and
    // held in a member until the widget is gone.
    m_previewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_previewPrinter->setPageOrientation(QPageLayout::Landscape);
    m_preview = new QPrintPreviewWidget(m_previewPrinter.get(), m_central);
    m_preview->setObjectName(QStringLiteral("print-preview"));
    // Child frames live until the program ends.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [child](QPrinter* printer) { child->PrintPage(*printer); });
    m_central->addWidget(m_preview);
    m_central->setCurrentWidget(m_preview);
    // updatePreview makes the widget emit paintRequested, so the connection above has to be in
    // place by now.
    m_preview->updatePreview();

    // The tag is remembered and not the pointer, so ClosePrintPreview looks the category up afresh
    // and copes with one that is no longer there.
    if (UI::CRibbonCategory* active = m_ribbon->GetActiveCategory())
        m_tagBeforePreview = active->GetTag();
    // The preview's own category, made once and hidden while no preview is
    // open (its close button must outlive its own click); the one/two-page
    // switch is left out.
    UI::CRibbonCategory* category = m_ribbon->FindCategoryByTag(TAG_PRINT_PREVIEW);
    if (category == nullptr) {
        category = m_ribbon->AddContextCategory(kPreviewContext, TAG_PRINT_PREVIEW, kPreviewContext,
                                                QColor(0, 112, 192));
        AddPreviewPanels(*category);
    }
    m_ribbon->ShowContextCategories(kPreviewContext, true);
    m_ribbon->SetActiveCategory(category);
    m_ribbon->RecalcLayout();
}

void CMainFrame::AddPreviewPanels(UI::CRibbonCategory& category) {
    category.AddPanel("daq_ribbon_button_print")
        ->AddButton(ID_PREVIEW_PRINT, "daq_ribbon_button_print", UI::RibbonElementSize::Large);
    UI::CRibbonPanel* zoom = category.AddPanel("daq_ribbon_button_preview_zoom");
    zoom->AddButton(ID_PREVIEW_ZOOM_IN, "daq_ribbon_button_preview_zoomin", UI::RibbonElementSize::Large);
    zoom->AddButton(ID_PREVIEW_ZOOM_OUT, "daq_ribbon_button_preview_zoomout", UI::RibbonElementSize::Large);
    UI::CRibbonPanel* pages = category.AddPanel("daq_ribbon_button_preview");
    pages->AddButton(ID_PREVIEW_NEXT, "daq_ribbon_button_preview_next", UI::RibbonElementSize::Large);
    pages->AddButton(ID_PREVIEW_PREVIOUS, "daq_ribbon_button_preview_pre", UI::RibbonElementSize::Large);
    pages->AddButton(ID_PREVIEW_CLOSE, "vy7_close", UI::RibbonElementSize::Large);
}

// Without an open preview this returns at once, so the destructor can call it in either case.
void CMainFrame::ClosePrintPreview() {
    if (m_preview == nullptr)
        return;
    m_ribbon->ShowContextCategories(kPreviewContext, false);
    if (UI::CRibbonCategory* before = m_ribbon->FindCategoryByTag(m_tagBeforePreview))
        m_ribbon->SetActiveCategory(before);
    m_ribbon->RecalcLayout();
    m_central->setCurrentWidget(m_mdi);
    // removeWidget only takes the page out of the stack and leaves it alive, hence the delete. The
    // printer goes last because the widget points to it. The null m_preview is what makes printing
    // and a new preview available again.
    m_central->removeWidget(m_preview);
    delete m_preview;
    m_preview = nullptr;
    m_previewPrinter.reset();
}

// Called by the command table through CITurnTimers. The ticks come back to WindowProc as WM_TIMER
// with this id as wParam.
void CMainFrame::SetTimer(Win32::UINT id, int periodMs) {
    Win32::SetTimer(m_handle, id, static_cast<Win32::UINT>(periodMs));
}

void CMainFrame::KillTimer(Win32::UINT id) {
    Win32::KillTimer(m_handle, id);
}

Win32::LRESULT CMainFrame::WindowProc(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    switch (message) {
        case Win32::WM_TIMER: {
            const int direction = CCommandTable::TurnDirectionOfTimer(static_cast<Win32::UINT>(wParam));
            // Direction 0 is backward and has to pass; only the -1 of an unrelated timer is held
            // back.
            if (direction >= 0)
                SendToView(UWM_AUTO_PAGE_TURN, static_cast<Win32::WPARAM>(direction), 0);
            break;
        }
        case UWM_STOP_AUTO_FORWARD:
            m_commands.StopAutoForward(*this);
            break;
        case UWM_STOP_AUTO_BACKWARD:
            m_commands.StopAutoBackward(*this);
            break;
        case UWM_UPDATE_NAVIGATION_STATE:
            m_commands.UpdateNavigationState();
            break;
        case UWM_RESET_AUTO_TURN:
            m_commands.ResetAutoTurn();
            break;
        case UWM_FRAME_ACTIVATED:
            FrameActivated();
            break;
        case UWM_STUDY_OPENED:
            StudyOpened();
            break;
        case Win32::WM_COPYDATA:
            // Nonzero only when the request was carried out, so the sender can tell.
            return OnCopyData(reinterpret_cast<const Win32::COPYDATASTRUCT*>(lParam)) ? 1 : 0;
        default:
            return 0;
    }
    // Reached after the messages that may have changed the command state. WM_COPYDATA returns
    // before this, and its language branch updates the ribbon itself; messages not handled here
    // cost no update.
    m_ribbon->UpdateCommands();
    return 0;
}

bool CMainFrame::OnCopyData(const Win32::COPYDATASTRUCT* data) {
    if (data == nullptr)
        return false;
    switch (data->dwData) {
        case Common::CVY7ProcessComm::PROCESS_COMM_EXIT:
            CloseWithoutAsking();
            return true;
        case Common::CVY7ProcessComm::PROCESS_COMM_RAISE:
            Common::RaiseProgramWindow(this);
            return true;
        case Common::CVY7ProcessComm::PROCESS_COMM_CHANGE_LANGUAGE: {
            if (data->lpData == nullptr || data->cbData == 0)
                return false;
            // The listener hands a NUL-terminated name; take it up to the NUL.
            const char* bytes = static_cast<const char*>(data->lpData);
            // The block may hold bytes after the NUL: abc, NUL, x gives abc. Without a NUL all
            // cbData bytes are the name, so the reading does not run past the block.
            std::string name(bytes, data->cbData);
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
            setUpdatesEnabled(false);
            const bool switched = m_languages.Receive(static_cast<unsigned long>(data->dwData), name);
            setUpdatesEnabled(true);
            m_ribbon->UpdateCommands();
            return switched;
        }
        default:
            return false;
    }
}

void CMainFrame::CloseWithoutAsking() {
    QEL_LOG_INFO("the program closes on request");
    // Set before close(), which runs closeEvent at once, and there the flag suppresses the
    // question.
    m_closeWithoutAsking = true;
    // The study dialogs or a sheet may be open: they end as on Cancel.
    Common::EndModalDialogs();
    close();
}

void CMainFrame::FrameActivated() {
    // An edit missing from the present ribbon is passed over, so this may run before the study's
    // ribbon is built.
    auto setEdit = [this](Win32::UINT id, const std::string& text) {
        if (UI::CRibbonElement* element = m_ribbon->FindByID(id))
            element->SetEditText(text);
    };
    setEdit(ID_EPOCH_EDIT, "1");
    // The context's start time becomes the current time. It is stored first and then shown from
    // the stored texts, so the two agree.
    m_strCurHour = m_context.m_strStartHour;
    m_strCurMinute = m_context.m_strStartMinute;
    m_strCurSecond = m_context.m_strStartSecond;
    setEdit(ID_CURRENT_HOUR, m_strCurHour);
    setEdit(ID_CURRENT_MINUTE, m_strCurMinute);
    setEdit(ID_CURRENT_SECOND, m_strCurSecond);
    m_strOffsetHour = m_strOffsetMinute = m_strOffsetSecond = "00";
    setEdit(ID_OFFSET_HOUR, m_strOffsetHour);
    setEdit(ID_OFFSET_MINUTE, m_strOffsetMinute);
    setEdit(ID_OFFSET_SECOND, m_strOffsetSecond);
}

void CMainFrame::UpdateUI() {
    // The caption is kept as a key and not as text, so it can be translated again after a language
    // switch, also when StudyOpened has put in the key of the model.
    m_navigator->setWindowTitle(Text(m_navigatorCaptionKey));
    setWindowTitle(Text("AnalysisModule"));
    // The ribbon re-reads its own keys; the settings category comes to front.
    if (UI::CRibbonCategory* settings = m_ribbon->FindCategoryByTag(TAG_SETTINGS))
        m_ribbon->SetActiveCategory(settings);
}

void CMainFrame::RestoreLayout() {
    std::error_code code;
    // On a first start there is no file yet, and the present layout stays. The overload with an
    // error code makes a failing lookup count as no file instead of throwing.
    if (m_layoutFile.empty() || !std::filesystem::is_regular_file(m_layoutFile, code))
        return;
    QSettings layout(QString::fromStdString(m_layoutFile.string()), QSettings::IniFormat);
    // A value missing from the file gives an empty byte array, which Qt refuses without changing
    // the window. The docks have to exist by now, since restoreState matches them by object name.
    restoreGeometry(layout.value(QStringLiteral("MainFrame/geometry")).toByteArray());
    restoreState(layout.value(QStringLiteral("MainFrame/state")).toByteArray());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The flag is tested first, so a close on request shows no box. Any answer but Ok keeps the
    // window open, and then no layout is written.
    if (!m_closeWithoutAsking &&
        UI::CMessageBox::Show(this, "ANALYSIS_ARE_YOU_SURE_QUIT", "ANALYSIS_CLOSE_PROGRAME",
                              UI::MessageButtons::OkCancel,
                              UI::MessageIcon::Warning) != UI::MessageAnswer::Ok) {
        event->ignore();
        return;
    }
    if (!m_layoutFile.empty()) {
        QSettings layout(QString::fromStdString(m_layoutFile.string()), QSettings::IniFormat);
        layout.setValue(QStringLiteral("MainFrame/geometry"), saveGeometry());
        layout.setValue(QStringLiteral("MainFrame/state"), saveState());
        layout.sync();
    }
    event->accept();
}

} // namespace QEL::VY7::Analysis::App
