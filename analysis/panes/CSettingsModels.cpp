/*
 * Reads settings into plain members and writes changes back, database first: the cached values,
 * the shared context and the window messages change only after the store has returned 1, so a
 * failed store leaves the old state standing. CWindowColorSettings writes one column per change,
 * CGeneralDisplaySettings gathers six columns into one statement, and CNotchSettings goes through
 * a DAO on its own database path. Load belongs before CGeneralDisplaySettings::Ok, which falls
 * back on the steps that Load remembered.
 */
#include "analysis/panes/CSettingsModels.h"

#include "analysis/shell/AnalysisMessages.h"

#include "platform/log/CQelLog.h"
#include "studystore/CSystemConfigDao.h"

#include <cstdlib>

namespace QEL::VY7::Analysis::Panes {

namespace {

// Indexed by Which, like kButtonIds, kLabelKeys and kColumns below; a further window needs its
// entry at the same place in all four.
const Win32::UINT kColorMessages[CWindowColorSettings::kCount] = {
    UWM_SIGNAL_BKCOLOR, UWM_TREND_NAVIGATOR_BKCOLOR, UWM_TREND_BKCOLOR, UWM_STAGE_NAVIGATOR_BKCOLOR};

} // namespace

const int CWindowColorSettings::kButtonIds[kCount] = {1198, 1200, 1201, 1202};
const char* const CWindowColorSettings::kLabelKeys[kCount] = {
    "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_SIGNAL_WND_BK_COLOR",
    "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_TREND_NAVI_BK_COLOR",
    "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_TREND_BK_COLOR",
    "ANALYSIS_Dlg_SettingGeneral_IDC_STATIC_SLEEPSTAGE_NAVI_BK_COLOR"};
const char* const CWindowColorSettings::kColumns[kCount] = {
    "SignalWndBkColor", "TrendNavigatorWndBkColor", "TrendWndBkColor", "SleepStageNavigatorWndBkColor"};

void CWindowColorSettings::Load() {
    std::vector<SysSettingRow> rows;
    m_context.m_db.SelectSysSetting(rows);
    if (rows.empty()) {
        m_colors.fill(0xFFFFFF);
        m_voltmeterItem = 1;
        return;
    }
    const SysSettingRow& r = rows.front();
    m_colors = {static_cast<std::uint32_t>(r.SignalWndBkColor),
                static_cast<std::uint32_t>(r.TrendNavigatorWndBkColor),
                static_cast<std::uint32_t>(r.TrendWndBkColor),
                static_cast<std::uint32_t>(r.SleepStageNavigatorWndBkColor)};
    m_voltmeterItem = r.OpenVoltmeterFlag == 1 ? 1 : 0;
}

std::optional<std::uint32_t> CWindowColorSettings::SetColor(Which which, std::uint32_t color) {
    // Replaced before the store, so that the column, m_colors, the message and the return value
    // all carry the same number.
    if (color == 0)
        color = 1;
    // A column name cannot be bound as a parameter, so it comes from the fixed kColumns table,
    // while the colour itself is bound. Without a WHERE clause the update reaches every row of the
    // table.
    const std::string sql = std::string("UPDATE SysSettingTable SET ") + kColumns[which] + " = ?1";
    if (m_context.m_db.ExecuteSql(StudyDb::System, sql, {static_cast<std::int64_t>(color)}) != 1) {
        QEL_LOG_ERROR("The window colour %s was not stored", kColumns[which]);
        return std::nullopt;
    }
    m_colors[which] = color;
    // Trend and TrendNavigator share the trend pane as receiver; only the message from
    // kColorMessages tells them apart there.
    const MessageSender& to = which == Signal           ? m_links.toView
                              : which == StageNavigator ? m_links.toNavigator
                                                        : m_links.toTrendPane;
    PaneLinks::Send(to, kColorMessages[which], 0, static_cast<Win32::LPARAM>(color));
    return color;
}

bool CWindowColorSettings::SetVoltmeter(int item) {
    // Anything but 1 counts as off, including a -1 for no selection, so the column only ever
    // receives 0 or 1 from here.
    const int value = item == 1 ? 1 : 0;
    if (m_context.m_db.ExecuteSql(StudyDb::System, "UPDATE SysSettingTable SET OpenVoltmeterFlag = ?1",
                                  {value}) != 1) {
        QEL_LOG_ERROR("The voltmeter setting was not stored");
        return false;
    }
    m_voltmeterItem = value;
    PaneLinks::Send(m_links.toView, UWM_SET_VOLTMETER, 0, value);
    return true;
}

void CGeneralDisplaySettings::Load() {
    std::vector<SysSettingRow> rows;
    m_context.m_db.SelectSysSetting(rows);
    if (rows.empty()) {
        m_settings = {};
        m_before = {};
        return;
    }
    const SysSettingRow& r = rows.front();
    // Both arrays follow Which: Wheel, Backward, Forward. The UPDATE in Ok names Forward before
    // Backward, so the two orders must not be mixed up.
    const int flags[kCount] = {r.MouseWheelByScreenFlag, r.AutoBackwardByScreenFlag,
                               r.AutoForwardByScreenFlag};
    const int steps[kCount] = {r.MouseWheelBySecondStep, r.AutoBackwardBySecondStep,
                               r.AutoForwardBySecondStep};
    for (int i = 0; i < kCount; ++i) {
        // The flag and the list item run opposite ways: flag 1 (by screen) is item 0, and every
        // other flag value gives item 1. Ok turns it round again.
        m_settings[i].item = flags[i] == 1 ? 0 : 1;
        // A stored -1 shows as 4294967295. IsSecondsText refuses those ten digits, so an unedited
        // text makes Ok write the -1 kept in m_before back.
        m_settings[i].seconds = std::to_string(static_cast<unsigned>(steps[i]));
        m_before[i] = steps[i];
    }
}

bool CGeneralDisplaySettings::IsSecondsText(const std::string& text) {
    // Empty text passes this check, so a caller that needs a number tests for it separately, as Ok
    // does. Three digits cap the value at 999, far inside the range of int.
    if (text.size() > 3)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

CGeneralDisplaySettings::Result CGeneralDisplaySettings::Ok(const std::array<Setting, kCount>& chosen) {
    if (chosen[Wheel].item == 1 && chosen[Wheel].seconds.empty())
        return Result::EmptySeconds;
    int byScreen[kCount];
    int seconds[kCount];
    for (int i = 0; i < kCount; ++i) {
        byScreen[i] = chosen[i].item == 0 ? 1 : 0;
        const std::string& text = chosen[i].seconds;
        // Only whole numbers reach the statement; anything else keeps what was there.
        seconds[i] = !text.empty() && IsSecondsText(text)
                         ? static_cast<int>(std::strtol(text.c_str(), nullptr, 10))
                         : m_before[i];
    }
    // One statement for all six columns, so the three lists and their steps are stored together or
    // the call reports Failed with members and context untouched.
    const int stored = m_context.m_db.ExecuteSql(
        StudyDb::System,
        "UPDATE SysSettingTable SET MouseWheelByScreenFlag = ?1,MouseWheelBySecondStep = ?2,"
        "AutoForwardByScreenFlag = ?3,AutoForwardBySecondStep = ?4,AutoBackwardByScreenFlag = ?5,"
        "AutoBackwardBySecondStep = ?6",
        {byScreen[Wheel], seconds[Wheel], byScreen[Forward], seconds[Forward], byScreen[Backward],
         seconds[Backward]});
    if (stored != 1) {
        QEL_LOG_ERROR("The general display settings were not stored");
        return Result::Failed;
    }
    m_context.m_nMouseWheelByScreen = byScreen[Wheel];
    m_context.m_nMouseWheelSecondStep = seconds[Wheel];
    m_context.m_nAutoForwardByScreen = byScreen[Forward];
    m_context.m_nAutoForwardSecondStep = seconds[Forward];
    m_context.m_nAutoBackwardByScreen = byScreen[Backward];
    m_context.m_nAutoBackwardSecondStep = seconds[Backward];
    for (int i = 0; i < kCount; ++i) {
        // The text is rebuilt from the stored number: "007" becomes "7", and a refused text gives
        // way to the value that was kept.
        m_settings[i] = {chosen[i].item, std::to_string(seconds[i])};
        m_before[i] = seconds[i];
    }
    PaneLinks::Send(m_links.toView, UWM_WHEEL_SETTINGS, static_cast<Win32::WPARAM>(byScreen[Wheel]),
                    seconds[Wheel]);
    return Result::Stored;
}

const char* const CNotchSettings::kItems[2] = {"50", "60"};

// Compares the text exactly, so a context value such as "50.0" matches neither item and gives -1,
// which Ok in turn takes as no choice.
int CNotchSettings::SelectedItem() const {
    for (int i = 0; i < 2; ++i)
        if (m_context.m_strNotchFrequency == kItems[i])
            return i;
    return -1;
}

bool CNotchSettings::Ok(int item) {
    // No choice counts as success: nothing is stored and the dialog may close with the current
    // notch, even one that is neither 50 nor 60.
    if (item < 0 || item > 1)
        return true;
    const int hz = item == 0 ? 50 : 60;
    if (DAL::CSystemConfigDao(m_systemDb).SetDefaultNotchFre(hz) != 1) {
        QEL_LOG_ERROR("The notch frequency %d was not stored in %s", hz, m_systemDb.string().c_str());
        return false;
    }
    m_context.m_strNotchFrequency = kItems[item];
    return true;
}

} // namespace QEL::VY7::Analysis::Panes
