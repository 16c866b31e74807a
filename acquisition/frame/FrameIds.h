#pragma once
// Command ids, timers and window-message numbers of the acquisition's main
// window, its ribbon, its panes and the realtime view.

#include "platform/win32/Win32Types.h"

namespace QEL::DAq::Frame {

using Win32::UINT;

// Categories, by their data value.
enum CategoryData : int {
    kCatFile = 1,
    kCatDevice = 2,
    kCatTool = 3,
    kCatView = 4,
    kCatHistory = 6,
    kCatHelp = 7
};

// Panes (also the view category's check boxes).
constexpr UINT ID_PANE_PROPERTY = 32847;
constexpr UINT ID_PANE_HISTORY = 32803;
constexpr UINT ID_PANE_EVENTS = 32794;
constexpr UINT ID_PANE_MARKERS = 33795;
constexpr UINT ID_PANE_VIDEO = 32850;
constexpr UINT ID_PANE_IMPEDANCE = 32848;
constexpr UINT ID_PANE_CALIBRATION = 32849;

// File, device, tool and help categories.
constexpr UINT ID_PATIENT = 32887;
constexpr UINT ID_RECORD = 32889;
constexpr UINT ID_PRINT = 32891;
constexpr UINT ID_PREVIEW = 32892;
constexpr UINT ID_DEVICE_INFO = 32894;
constexpr UINT ID_IMPEDANCE_DETECTION = 32895;
constexpr UINT ID_BIO_CALIBRATION = 32896;
constexpr UINT ID_TIME_SYNC = 32897;
constexpr UINT ID_NO_ACTION = 32898;
constexpr UINT ID_FREEZE = 32901;
constexpr UINT ID_SAVE_IMAGE = 32902;
constexpr UINT ID_HELP = 32903;
constexpr UINT ID_LANGUAGE = 32904;
constexpr UINT ID_ABOUT = 32905;
constexpr UINT ID_ONLINE_UPDATE = 32906;
constexpr UINT ID_LANGUAGE_FIRST = 10000;
constexpr UINT ID_LANGUAGE_LAST = 10100;
constexpr int kMaxLanguageEntries = 101;
constexpr UINT ID_BATTERY = 32855;

// History category.
constexpr UINT ID_STAGE_W = 32907;
constexpr UINT ID_STAGE_N1 = 32908;
constexpr UINT ID_STAGE_N2 = 32909;
constexpr UINT ID_STAGE_N3 = 32910;
constexpr UINT ID_STAGE_R = 32911;
constexpr UINT ID_STAGE_R_J8 = 32912;
constexpr UINT ID_STAGE_UNSCORED = 32913;
constexpr UINT ID_FIRST_SCREEN = 32916;
constexpr UINT ID_PRE_SCREEN = 32917;
constexpr UINT ID_PAGE_EDIT = 32918;
constexpr UINT ID_NEXT_SCREEN = 32919;
constexpr UINT ID_LAST_SCREEN = 32920;
constexpr UINT ID_STRAIGHTEDGE = 32921;
constexpr UINT ID_CALLIPERS = 32899;
constexpr UINT ID_MAGNIFIER = 32900;
constexpr UINT ID_BAD_DATA = 32922;
constexpr UINT ID_AUTO_FORWARD = 32923;
constexpr UINT ID_AUTO_BACKWARD = 32924;
constexpr UINT ID_CLOCK_HOUR = 32925;
constexpr UINT ID_CLOCK_MINUTE = 32926;
constexpr UINT ID_CLOCK_SECOND = 32927;
constexpr UINT ID_OFFSET_HOUR = 32928;
constexpr UINT ID_OFFSET_MINUTE = 32929;
constexpr UINT ID_OFFSET_SECOND = 32930;
constexpr UINT ID_MODULE_RULES = 32931;

// Calibration pane buttons.
constexpr UINT ID_CAL_START = 1070;
constexpr UINT ID_CAL_PASS = 1071;
constexpr UINT ID_CAL_FAIL = 1072;
constexpr UINT ID_CAL_CLOSE = 1047;

// Curve menus.
constexpr UINT ID_CURVE_DELETE = 1124;
constexpr UINT ID_CURVE_DELETE_EVENT = 1126;
constexpr UINT ID_CURVE_ADD = 1224;
constexpr UINT ID_SPAN_FIRST = 2124;
constexpr UINT ID_CAPTION_SPAN_FIRST = 1124;

// Messages of the list panes.
constexpr UINT WM_EVENT_LIST_DBLCLK = 2024;
constexpr UINT WM_MARKER_LIST_DBLCLK = 2025;

// The frame's only timer: opening the history once the device time runs without gaps.
constexpr int kHistoryTimer = 1;
constexpr int kHistoryTimerMs = 1000;

// Recorder states of the frame.
constexpr int kStateReady = 2;
constexpr int kStateRecording = 3;
constexpr int kStateNoClient = 4;

} // namespace QEL::DAq::Frame
