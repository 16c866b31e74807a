#pragma once
// Every private window message of the review program: the one place its
// numbers are written. Senders and receivers in the frames, the view, the
// curve handlers, the automatic analysis, the panes and the report dialog
// include this header.
//
// All private messages are sent (SendMessage), never posted: the sender waits
// until the receiver has handled the message. A record passed by pointer in
// lParam (or wParam) belongs to the sender and lives only during the call; a
// receiver that needs it later copies it. Handlers return 0 unless noted.
// Messages to a pane go to the pane of the child frame that holds the sending
// view; messages to the hypnogram navigator go to the main frame's navigator;
// messages to the view go to the active view unless the sender holds its own.

#include "analysis/shell/OpenStudyWindowInfo.h"
#include "analysis/shell/StudyDatabaseRows.h"

#include "platform/win32/Win32Types.h"
#include "studystore/entity/EventsLog.h"
#include "studystore/entity/TechnMarkerLog.h"

#include <string>

namespace QEL::VY7::Analysis {

using QEL::Win32::LPARAM;
using QEL::Win32::UINT;
using QEL::Win32::WM_USER;

// --- Frames, view, curve handlers and automatic analysis.
// Child frame on activation -> main frame; lParam the frame's OpenStudyWindowInfo (not read).
inline constexpr UINT UWM_FRAME_ACTIVATED = WM_USER + 0x08;
// Curve handler -> view, a curve removed or hidden; wParam curve id (WaveIndex),
// lParam 2 removed, 0 hidden; returns 1.
inline constexpr UINT UWM_CURVE_REMOVED = WM_USER + 0x19;
// Load-workspace dialog -> view; lParam the property table name (std::string).
inline constexpr UINT UWM_RELOAD_ALL_CURVES = WM_USER + 0x1b;
// Curve handler -> view; wParam signed wheel notches, negative moves forward.
inline constexpr UINT UWM_WHEEL_SCROLL = WM_USER + 0x1d;
// Main frame timer 1073 (forward) or 1083 (backward) -> view; wParam 1 forward, 0 backward.
inline constexpr UINT UWM_AUTO_PAGE_TURN = WM_USER + 0x3a;
// (no sender) -> main frame: navigation enabled again, turn flags cleared.
inline constexpr UINT UWM_RESET_AUTO_TURN = WM_USER + 0x3c;
// Main frame -> view; wParam an AutoAnalysisJob on the heap, freed by the
// view; returns when the analysis and the refresh have ended.
inline constexpr UINT UWM_START_AUTO_ANALYSIS = WM_USER + 0x3d;
// Main frame -> view; wParam 1 bad-data marking on, 0 off.
inline constexpr UINT UWM_SHOW_BAD_DATA = WM_USER + 0x3e;
// View -> main frame: stop the forward (1073) or backward (1083) timer.
inline constexpr UINT UWM_STOP_AUTO_FORWARD = WM_USER + 0x3f;
inline constexpr UINT UWM_STOP_AUTO_BACKWARD = WM_USER + 0x40;
// View -> main frame after every successful move.
inline constexpr UINT UWM_UPDATE_NAVIGATION_STATE = WM_USER + 0x41;
// Application -> main frame after the analysis dialog closed with OK; lParam
// the context's m_strDeviceModel (std::string).
inline constexpr UINT UWM_STUDY_OPENED = WM_USER + 0x43;
// Automatic-analysis worker -> progress dialog; lParam the text of the running pass (std::string).
inline constexpr UINT UWM_ANALYSIS_PROGRESS = WM_USER + 0x46;
// Main frame -> view; lParam 1 tool on, 0 off.
inline constexpr UINT UWM_TOOL_STRAIGHTEDGE = WM_USER + 0x4b;
inline constexpr UINT UWM_TOOL_CALLIPERS = WM_USER + 0x4c;
inline constexpr UINT UWM_TOOL_MAGNIFIER = WM_USER + 0x4d;
// Curve handler of the ST rule page -> the page; wParam position in ms
// relative to the R peak, lParam point 1 to 4; returns 1.
inline constexpr UINT UWM_ST_POINT_MOVED = WM_USER + 0x36;

// --- View and curve handlers -> panes.
// -> event list pane and HRV pane.
inline constexpr UINT UWM_RELOAD_EVENT_LISTS = WM_USER + 0x03;
// -> hypnogram navigator.
inline constexpr UINT UWM_STAGES_CHANGED = WM_USER + 0x0e;
// -> hypnogram navigator at the end of the study load; lParam m_strDeviceModel (std::string).
inline constexpr UINT UWM_INIT_STAGE_NAVIGATOR = WM_USER + 0x0f;
// -> trend pane.
inline constexpr UINT UWM_TREND_STAGES_CHANGED = WM_USER + 0x10;
// -> channel property pane; lParam channel code, -1 refreshes or clears.
inline constexpr UINT UWM_SHOW_CURVE_PROPERTIES = WM_USER + 0x11;
// -> trend pane; wParam event main type, lParam sub-type (0 none).
inline constexpr UINT UWM_TREND_EVENTS_CHANGED = WM_USER + 0x12;
// -> technician marker pane.
inline constexpr UINT UWM_RELOAD_MARKERS = WM_USER + 0x16;
// Navigator curve handler -> trend pane; wParam start, lParam end of the window (ms).
inline constexpr UINT UWM_TREND_NAVIGATOR_CHANGED = WM_USER + 0x1c;
// -> hypnogram navigator and trend pane; lParam the new position (ms).
inline constexpr UINT UWM_STAGE_NAVIGATOR_REFRESH_LINE = WM_USER + 0x24;
inline constexpr UINT UWM_TREND_REFRESH_LINE = WM_USER + 0x25;
// View after a pass -> trend pane (HRV pane for UWM_HRV_UPDATED). For the leg
// pass wParam is 1 when the curve of channel 3342 exists (else -1), lParam 2
// when the curve of channel 3856 exists (else -1).
inline constexpr UINT UWM_TREND_UPDATE_SNORE = WM_USER + 0x29;
inline constexpr UINT UWM_TREND_UPDATE_RESPIRATION = WM_USER + 0x2a;
inline constexpr UINT UWM_TREND_UPDATE_LEG = WM_USER + 0x2b;
inline constexpr UINT UWM_TREND_UPDATE_SPO2 = WM_USER + 0x2d;
inline constexpr UINT UWM_TREND_UPDATE_AROUSAL = WM_USER + 0x2f;
inline constexpr UINT UWM_TREND_UPDATE_ECG = WM_USER + 0x30;
inline constexpr UINT UWM_HRV_UPDATED = WM_USER + 0x34;
inline constexpr UINT UWM_UPDATE_TREND_WND_PTT = WM_USER + 0x37;
inline constexpr UINT UWM_UPDATE_TREND_WND_ST_WAVES = WM_USER + 0x38;
// -> video pane; lParam the time to seek to (ms).
inline constexpr UINT UWM_VIDEO_SEEK = WM_USER + 0x45;
// -> event list pane; lParam the event's EventsLogRow.
inline constexpr UINT UWM_EVENT_LIST_ADD = WM_USER + 0x47;
inline constexpr UINT UWM_EVENT_LIST_UPDATE = WM_USER + 0x48;
// -> event list pane; lParam an Entity::EventsLog of which only ID is read.
inline constexpr UINT UWM_EVENT_LIST_REMOVE = WM_USER + 0x49;
// -> event list pane; lParam the event ID.
inline constexpr UINT UWM_EVENT_LIST_SELECT = WM_USER + 0x4a;
// -> technician marker pane; lParam the marker ID.
inline constexpr UINT UWM_MARKER_LIST_SELECT = WM_USER + 0x52;
// -> channel property pane: channel list rebuilt.
inline constexpr UINT UWM_PROPERTIES_CHANNELS_CHANGED = WM_USER + 0x53;

// --- Panes and settings dialogs -> view.
// Event list pane; lParam an Entity::EventsLog with ID and FrameIndex filled.
inline constexpr UINT UWM_VIEW_GOTO_EVENT = WM_USER + 0x0b;
inline constexpr UINT UWM_RELOAD_STAGE_DISPLAY = WM_USER + 0x0c;
inline constexpr UINT UWM_RELOAD_EVENT_DISPLAY = WM_USER + 0x0d;
// Channel property pane; wParam channel code, lParam "<property label>*<value>" (std::string).
inline constexpr UINT UWM_UPDATE_CURVE = WM_USER + 0x13;
inline constexpr UINT UWM_RELOAD_MARKER_DISPLAY = WM_USER + 0x15;
// Window colour dialog; lParam the colour.
inline constexpr UINT UWM_SIGNAL_BKCOLOR = WM_USER + 0x1e;
// General settings dialog; wParam wheel-by-screen flag, lParam wheel step (s).
inline constexpr UINT UWM_WHEEL_SETTINGS = WM_USER + 0x1f;
// Window colour dialog; lParam 1 on, 0 off.
inline constexpr UINT UWM_SET_VOLTMETER = WM_USER + 0x23;
// Navigator and trend curve handlers; wParam old, lParam new position (ms).
inline constexpr UINT UWM_VIEW_GOTO_POSITION = WM_USER + 0x26;
// Technician marker pane; lParam an Entity::TechnMarkerLog with ID and Time filled.
inline constexpr UINT UWM_VIEW_GOTO_MARKER = WM_USER + 0x32;
// Channel property pane; lParam channel code.
inline constexpr UINT UWM_SELECT_CURVE = WM_USER + 0x4e;

// --- Among the panes and dialogs of the panes' subsystem and from the report dialog.
inline constexpr UINT UWM_PROPERTIES_RELOAD_CHANNELS = WM_USER + 0x17;
inline constexpr UINT UWM_TREND_BKCOLOR = WM_USER + 0x20;
inline constexpr UINT UWM_STAGE_NAVIGATOR_BKCOLOR = WM_USER + 0x21;
inline constexpr UINT UWM_TREND_NAVIGATOR_BKCOLOR = WM_USER + 0x22;
inline constexpr UINT UWM_STAGE_SCALE_CHANGED = WM_USER + 0x27;
inline constexpr UINT UWM_TREND_HIDE_CURVE = WM_USER + 0x28;
inline constexpr UINT UWM_TREND_STAGE_SCALE_CHANGED = WM_USER + 0x39;
inline constexpr UINT WM_SAVE_TREND_GRAPHS = WM_USER + 0x44;

// The record type a message carries by pointer in lParam; senders and
// receivers convert through MessageRecordParam and MessageRecordOf so the two
// ends cannot disagree on it.
template <UINT Message>
struct MessageRecord;
template <>
struct MessageRecord<UWM_FRAME_ACTIVATED> {
    using Type = OpenStudyWindowInfo;
};
template <>
struct MessageRecord<UWM_RELOAD_ALL_CURVES> {
    using Type = std::string;
};
template <>
struct MessageRecord<UWM_STUDY_OPENED> {
    using Type = std::string;
};
template <>
struct MessageRecord<UWM_ANALYSIS_PROGRESS> {
    using Type = std::string;
};
template <>
struct MessageRecord<UWM_INIT_STAGE_NAVIGATOR> {
    using Type = std::string;
};
template <>
struct MessageRecord<UWM_EVENT_LIST_ADD> {
    using Type = EventsLogRow;
};
template <>
struct MessageRecord<UWM_EVENT_LIST_UPDATE> {
    using Type = EventsLogRow;
};
template <>
struct MessageRecord<UWM_EVENT_LIST_REMOVE> {
    using Type = Entity::EventsLog;
};
template <>
struct MessageRecord<UWM_VIEW_GOTO_EVENT> {
    using Type = Entity::EventsLog;
};
template <>
struct MessageRecord<UWM_UPDATE_CURVE> {
    using Type = std::string;
};
template <>
struct MessageRecord<UWM_VIEW_GOTO_MARKER> {
    using Type = Entity::TechnMarkerLog;
};

// lParam for the record of `Message`.
template <UINT Message>
LPARAM MessageRecordParam(const typename MessageRecord<Message>::Type& record) {
    return reinterpret_cast<LPARAM>(&record);
}

// The record of `Message` from its lParam; valid during the call only.
template <UINT Message>
const typename MessageRecord<Message>::Type* MessageRecordOf(LPARAM lParam) {
    return reinterpret_cast<const typename MessageRecord<Message>::Type*>(lParam);
}

} // namespace QEL::VY7::Analysis
