/*
 * Fixes the numbers by which ribbon commands, timers, panes and ribbon categories are told apart,
 * as compile-time constants that can serve as case labels and range bounds. Numbers of one kind
 * have to stay distinct, because the number is all that separates one command from another. Most
 * command ids lie from 32864 to 32961, while the print, print preview and language ids lie outside
 * that stretch. The lines do not follow numeric order everywhere, so search for a value before
 * giving it to a new command.
 */
#pragma once
// Command ids of the review program's ribbon and child frames.

#include "platform/win32/Win32Types.h"

namespace QEL::VY7::Analysis::App {

using Win32::UINT;

inline constexpr UINT ID_OPEN_STUDY = 32865;
// Stage scoring buttons; 32871 has no enabled flag of its own.
inline constexpr UINT ID_STAGE_FIRST = 32866;
// Upper end of a run of five ids, 32866 to 32870. An id minus ID_STAGE_FIRST gives a place from 0
// to 4, so 32868 gives 2. The run cannot grow at either end, because 32865 and 32871 belong to
// other commands.
inline constexpr UINT ID_STAGE_LAST = 32870;
inline constexpr UINT ID_STAGE_UNSCORED = 32871;
inline constexpr UINT ID_STAGE_SLEEP = 32872;
inline constexpr UINT ID_FIRST_SCREEN = 32873;
inline constexpr UINT ID_PREVIOUS_SCREEN = 32874;
inline constexpr UINT ID_NEXT_SCREEN = 32875;
inline constexpr UINT ID_LAST_SCREEN = 32876;
inline constexpr UINT ID_EPOCH_EDIT = 32877;
inline constexpr UINT ID_CURRENT_HOUR = 32878;
inline constexpr UINT ID_CURRENT_MINUTE = 32879;
inline constexpr UINT ID_CURRENT_SECOND = 32880;
inline constexpr UINT ID_OFFSET_HOUR = 32881;
inline constexpr UINT ID_OFFSET_MINUTE = 32882;
inline constexpr UINT ID_OFFSET_SECOND = 32883;
inline constexpr UINT ID_CHECK_BADDATA = 32884;
inline constexpr UINT ID_CHECK_RESPIRATORY = 32885;
inline constexpr UINT ID_CHECK_SNORE = 32886;
inline constexpr UINT ID_CHECK_AROUSAL = 32887;
inline constexpr UINT ID_CHECK_SPO2 = 32888;
inline constexpr UINT ID_CHECK_ECG = 32889;
inline constexpr UINT ID_CHECK_JUDGEK = 32890;
inline constexpr UINT ID_CHECK_PLM = 32891;
inline constexpr UINT ID_CHECK_HRV = 32892;
inline constexpr UINT ID_CHECK_ST = 32893;
inline constexpr UINT ID_CHECK_PTT = 32894;
inline constexpr UINT ID_CHECK_SLEEPSTAGE = 32895;
inline constexpr UINT ID_CHECK_SPINDLE = 32896;
inline constexpr UINT ID_SELECT_ALL = 32897;
inline constexpr UINT ID_TOOL_STRAIGHTEDGE = 32898;
inline constexpr UINT ID_TOOL_CALLIPERS = 32899;
inline constexpr UINT ID_TOOL_MAGNIFIER = 32900;
inline constexpr UINT ID_SHOW_BAD_DATA = 32901;
// 32902 has no name here, so the ids around this one cannot be walked as a run without a gap.
inline constexpr UINT ID_AUTO_FORWARD = 32903;
inline constexpr UINT ID_START_AUTO_ANALYSIS = 32904;
inline constexpr UINT ID_LOAD_WORKSPACE = 32905;
inline constexpr UINT ID_SAVE_WORKSPACE = 32906;
// Lies apart from the other ID_CHECK ids, 32884 to 32896, so a range test over those misses it.
inline constexpr UINT ID_CHECK_EYEMOVEMENT = 32907;
// Lies below the other ID_RULES ids, 32908 to 32916, and needs its own case beside a range test
// over them.
inline constexpr UINT ID_RULES_SLEEP = 32864;
inline constexpr UINT ID_RULES_AROUSAL = 32908;
inline constexpr UINT ID_RULES_EYEMOVE = 32909;
inline constexpr UINT ID_RULES_RESP = 32910;
inline constexpr UINT ID_RULES_SNORE = 32911;
inline constexpr UINT ID_RULES_SPO2 = 32912;
inline constexpr UINT ID_RULES_PLM = 32913;
inline constexpr UINT ID_RULES_ECG = 32914;
inline constexpr UINT ID_RULES_BADDATA = 32915;
inline constexpr UINT ID_RULES_CHARWAVE = 32916;
inline constexpr UINT ID_MARKER_DISPLAY = 32917;
inline constexpr UINT ID_PANE_EVENT = 32918;
inline constexpr UINT ID_PANE_PROPERTIES = 32919;
inline constexpr UINT ID_PANE_TREND = 32920;
inline constexpr UINT ID_PANE_VIDEO = 32921;
inline constexpr UINT ID_NAVIGATOR = 32922;
inline constexpr UINT ID_PANE_MARKER = 32923;
inline constexpr UINT ID_PANE_HRV = 32924;
inline constexpr UINT ID_GENERAL_SETTING = 32925;
inline constexpr UINT ID_WINDOW_COLOUR = 32926;
inline constexpr UINT ID_SYSTEM_SETTING = 32927;
inline constexpr UINT ID_LANGUAGE_MENU = 32928;
inline constexpr UINT ID_REPORT = 32929;
inline constexpr UINT ID_OUTPUT_EDF = 32930;
inline constexpr UINT ID_AUTO_BACKWARD = 32961;
inline constexpr UINT ID_PRINT = 26367;
inline constexpr UINT ID_PRINT_PREVIEW = 26368;
// The print preview's own commands.
inline constexpr UINT ID_PREVIEW_CLOSE = 58112;
// Two above ID_PREVIEW_CLOSE, since 58113 has no name here.
inline constexpr UINT ID_PREVIEW_NEXT = 58114;
inline constexpr UINT ID_PREVIEW_PREVIOUS = 58115;
inline constexpr UINT ID_PREVIEW_PRINT = 58116;
inline constexpr UINT ID_PREVIEW_ZOOM_IN = 58117;
inline constexpr UINT ID_PREVIEW_ZOOM_OUT = 58118;
inline constexpr UINT ID_LANGUAGE_FIRST = 10000;
// With both ends counted the range holds 101 ids, and 10003 is place 3 counted from
// ID_LANGUAGE_FIRST.
inline constexpr UINT ID_LANGUAGE_LAST = 10100;

// A ribbon command handed to the view: wParam the command id, lParam 0.
inline constexpr UINT WM_COMMAND = 0x0111;

// Timers of the main frame: forward and backward page turning.
inline constexpr UINT TIMER_AUTO_FORWARD = 1073;
inline constexpr UINT TIMER_AUTO_BACKWARD = 1083;

// Pane ids of the child frame.
inline constexpr UINT PANE_PROPERTIES = 1109;
inline constexpr UINT PANE_VIDEO = 1029;
inline constexpr UINT PANE_EVENT = 1028;
inline constexpr UINT PANE_MARKER = 1031;
inline constexpr UINT PANE_TREND = 1030;
// The pane ids are neither in order nor adjacent: 1028 to 1031, then 1075 and 1109.
inline constexpr UINT PANE_HRV = 1075;

// The ribbon's category tags.
inline constexpr int TAG_START = 1;
inline constexpr int TAG_ANALYSIS = 2;
inline constexpr int TAG_RULES = 3;
inline constexpr int TAG_VIEW = 4;
inline constexpr int TAG_SETTINGS = 5;
inline constexpr int TAG_OUTPUT = 6;
inline constexpr int TAG_PRINT_PREVIEW = 7;

} // namespace QEL::VY7::Analysis::App
