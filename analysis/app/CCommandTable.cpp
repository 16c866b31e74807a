/*
 * Holds the state of the ribbon's commands by id: enabled flags, ticks of the analysis boxes, the
 * measuring tools and the automatic page turn. It touches no window; the page turn starts and
 * stops timers through the interface the caller passes in. ApplyModel resets the state for a
 * model, the toggles change it on the user's commands, and BuildJob turns the ticks into a job.
 * Starting a page turn disables the navigation commands, and stopping it enables them again.
 */
#include "analysis/app/CCommandTable.h"

#include "analysis/app/RibbonLayout.h"
#include "analysis/shell/AnalysisContext.h"

#include <algorithm>
#include <cctype>

namespace QEL::VY7::Analysis::App {

namespace {

// Every command the frame's update handlers serve with an enabled flag.
const std::vector<UINT>& FlaggedCommands() {
    // Built once, on first use. The ids skipped here start without a flag, and IsEnabled reports
    // an id without a flag as enabled.
    static const std::vector<UINT> ids = [] {
        std::vector<UINT> all;
        for (UINT id = 32864; id <= 32930; ++id) {
            if (id == ID_STAGE_UNSCORED || id == ID_TOOL_STRAIGHTEDGE || id == ID_TOOL_CALLIPERS ||
                id == ID_TOOL_MAGNIFIER || id == 32902)
                continue;
            all.push_back(id);
        }
        all.push_back(ID_AUTO_BACKWARD);
        return all;
    }();
    return ids;
}

bool SameNoCase(const std::string& a, const char* b) {
    const std::string other(b);
    // The lengths are compared first because std::equal reads as many characters from the second
    // text as the first has. The casts are needed since tolower is undefined for negative char
    // values.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The analysis boxes a model's select-all (and study opening) touches.
std::vector<UINT> ModelBoxes(const std::string& model, bool ignoreCaseForFull) {
    // When case is ignored, that holds for the first of the two names only; the second must match
    // exactly. Without it, IsFullMontageModel decides.
    const bool full =
        ignoreCaseForFull ? (SameNoCase(model, "J8 Pro") || model == "J8 Elite") : IsFullMontageModel(model);
    if (full)
        return CCommandTable::JobOrder();
    if (model == "J8 Plus")
        return {ID_CHECK_BADDATA, ID_CHECK_RESPIRATORY, ID_CHECK_SNORE, ID_CHECK_SPO2,
                ID_CHECK_ECG,     ID_CHECK_HRV,         ID_CHECK_PTT,   ID_CHECK_ST};
    if (model == "J8" || model == "RQ-600A" || model == "RQ-600B" || model == "RQ-1000C")
        return {ID_CHECK_BADDATA, ID_CHECK_RESPIRATORY, ID_CHECK_SNORE, ID_CHECK_SPO2};
    // An unlisted model has no boxes, which SelectAll reports as false.
    return {};
}

} // namespace

// The values are given by position, so their order must follow that of the TurnSettings members.
TurnSettings TurnSettings::From(const AnalysisContext& context) {
    return {context.m_nAutoForwardByScreen, context.m_nAutoForwardSecondStep, context.m_nAutoBackwardByScreen,
            context.m_nAutoBackwardSecondStep, context.m_nSecondsPerScreen};
}

// An empty result means that the command has no prefix. That includes ID_RULES_SLEEP, although
// IsRuleSheet accepts it, so the two answers must not be taken for each other.
std::string CCommandTable::RuleSheetKeyPrefix(UINT commandId) {
    switch (commandId) {
        case ID_RULES_AROUSAL:
            return "AROUSAL_EVENT_SUBTYPE_";
        case ID_RULES_EYEMOVE:
            return "EYE_MOVEMENT_EVENT_SUBTYPE_";
        case ID_RULES_RESP:
            return "RESPIRATION_EVENT_SUBTYPE_";
        case ID_RULES_SNORE:
            return "SNORE_EVENT_SUBTYPE_";
        case ID_RULES_SPO2:
            return "SPO2_EVENT_SUBTYPE_";
        case ID_RULES_PLM:
            return "LEG_MOVEMENT_EVENT_SUBTYPE_";
        case ID_RULES_ECG:
            return "ECG_EVENT_SUBTYPE_";
        case ID_RULES_BADDATA:
            return "BADDATA_EVENT_SUBTYPE_";
        default:
            return {};
    }
}

bool CCommandTable::IsRuleSheet(UINT commandId) {
    return commandId == ID_RULES_SLEEP || (commandId >= ID_RULES_AROUSAL && commandId <= ID_RULES_CHARWAVE);
}

// The order is part of the job's layout: BuildJob writes the tick at each place into the job field
// at the same place. Moving an entry here would start the wrong analysis unless the fields move
// too.
const std::vector<UINT>& CCommandTable::JobOrder() {
    static const std::vector<UINT> order = {
        ID_CHECK_BADDATA, ID_CHECK_RESPIRATORY, ID_CHECK_SNORE, ID_CHECK_SLEEPSTAGE, ID_CHECK_AROUSAL,
        ID_CHECK_SPO2,    ID_CHECK_ECG,         ID_CHECK_PLM,   ID_CHECK_JUDGEK,     ID_CHECK_SPINDLE,
        ID_CHECK_HRV,     ID_CHECK_PTT,         ID_CHECK_ST,    ID_CHECK_EYEMOVEMENT};
    return order;
}

const std::vector<UINT>& CCommandTable::NavigationCommands() {
    static const std::vector<UINT> ids = [] {
        std::vector<UINT> all = {ID_LOAD_WORKSPACE,      ID_SAVE_WORKSPACE, ID_CHECK_EYEMOVEMENT,
                                 ID_START_AUTO_ANALYSIS, ID_STAGE_SLEEP,    ID_SHOW_BAD_DATA,
                                 ID_RULES_SLEEP,         ID_NAVIGATOR,      ID_MARKER_DISPLAY,
                                 ID_GENERAL_SETTING,     ID_SYSTEM_SETTING};
        // The ranges include both ends and rely on consecutive ids. An id listed twice does no
        // harm, as EnableNavigation just writes the same value again.
        for (UINT id = ID_CHECK_BADDATA; id <= ID_SELECT_ALL; ++id)
            all.push_back(id);
        for (UINT id = ID_STAGE_FIRST; id <= ID_STAGE_LAST; ++id)
            all.push_back(id);
        for (UINT id = ID_FIRST_SCREEN; id <= ID_OFFSET_SECOND; ++id)
            all.push_back(id);
        for (UINT id = ID_RULES_AROUSAL; id <= ID_RULES_CHARWAVE; ++id)
            all.push_back(id);
        return all;
    }();
    return ids;
}

int CCommandTable::TurnPeriodMs(int stepSeconds) {
    // The integer division drops part steps: 1199 seconds give 39 * 500 = 19500 and a period of
    // 1000 ms, while 1200 give 40 * 500 = 20000 and 2000 ms.
    return (stepSeconds / 30) * 500 >= 20000 ? 2000 : 1000;
}

CCommandTable::CCommandTable() {
    for (UINT id : FlaggedCommands())
        m_enabled[id] = 1;
    m_enabled[ID_AUTO_BACKWARD] = 0;
    for (UINT id : JobOrder())
        m_ticks[id] = 0;
    m_ticks[ID_SELECT_ALL] = 0;
}

// An id without an entry counts as enabled, whereas IsTicked takes a missing entry as not ticked.
bool CCommandTable::IsEnabled(UINT id) const {
    const auto it = m_enabled.find(id);
    return it == m_enabled.end() || it->second != 0;
}

void CCommandTable::SetEnabled(UINT id, bool enabled) {
    m_enabled[id] = enabled ? 1 : 0;
}

bool CCommandTable::IsTicked(UINT id) const {
    const auto it = m_ticks.find(id);
    return it != m_ticks.end() && it->second != 0;
}

// Fixed states are set first, then the ids on the model's ribbon are enabled, so a listed
// ID_OPEN_STUDY ends up enabled in spite of the 0 above. ID_AUTO_BACKWARD is left out and stays
// off. Only the model's own boxes lose their ticks, and ribbon ids without a flag are not given
// one.
void CCommandTable::ApplyModel(const std::string& model, const std::vector<UINT>& ribbonIds) {
    m_enabled[ID_OPEN_STUDY] = 0;
    m_enabled[ID_AUTO_BACKWARD] = 0;
    m_enabled[ID_AUTO_FORWARD] = 1;
    m_autoForward = m_autoBackward = 0;
    m_straightedge = m_callipers = m_magnifier = 0;
    m_badDataDisplay = 0;
    m_ticks[ID_SELECT_ALL] = 0;
    for (UINT id : ModelBoxes(model, true))
        m_ticks[id] = 0;
    for (UINT id : ribbonIds)
        if (m_enabled.count(id) != 0 && id != ID_AUTO_BACKWARD)
            m_enabled[id] = 1;
}

void CCommandTable::ToggleAnalysisCheck(UINT id) {
    auto it = m_ticks.find(id);
    if (it == m_ticks.end() || id == ID_SELECT_ALL)
        return;
    it->second = it->second != 0 ? 0 : 1;
    // Select-all is ticked only when every box of JobOrder is, whatever the model; clearing a
    // single box clears it.
    const bool all =
        std::all_of(JobOrder().begin(), JobOrder().end(), [this](UINT box) { return m_ticks[box] != 0; });
    m_ticks[ID_SELECT_ALL] = all ? 1 : 0;
}

bool CCommandTable::SelectAll(const std::string& model) {
    const std::vector<UINT> boxes = ModelBoxes(model, false);
    if (boxes.empty())
        return false;
    // The new value comes from the select-all tick, not from the boxes: when it is off, all the
    // model's boxes are ticked, including those that already were.
    const int value = m_ticks[ID_SELECT_ALL] != 0 ? 0 : 1;
    m_ticks[ID_SELECT_ALL] = value;
    for (UINT id : boxes)
        m_ticks[id] = value;
    return true;
}

Auto::AutoAnalysisJob CCommandTable::BuildJob() const {
    Auto::AutoAnalysisJob job;
    // Treats the job's fields as a row of 32-bit integers beginning at bBadData. The job must
    // therefore have one such field for each JobOrder entry, in the same order and without others
    // between.
    std::int32_t* fields = &job.bBadData;
    const std::vector<UINT>& order = JobOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
        fields[i] = IsTicked(order[i]) ? 1 : 0;
    return job;
}

int CCommandTable::ToggleTool(UINT id) {
    int* flag = id == ID_TOOL_STRAIGHTEDGE ? &m_straightedge
                : id == ID_TOOL_CALLIPERS  ? &m_callipers
                : id == ID_TOOL_MAGNIFIER  ? &m_magnifier
                                           : nullptr;
    if (flag == nullptr)
        return 0;
    // Worked out before the flags are cleared, since the clearing also resets this one. With the
    // callipers on, choosing the magnifier gives 1 and leaves only the magnifier on; choosing it
    // again turns all off.
    const int value = *flag != 0 ? 0 : 1;
    m_straightedge = m_callipers = m_magnifier = 0;
    *flag = value;
    return value;
}

int CCommandTable::GetTool(UINT id) const {
    return id == ID_TOOL_STRAIGHTEDGE ? m_straightedge
           : id == ID_TOOL_CALLIPERS  ? m_callipers
           : id == ID_TOOL_MAGNIFIER  ? m_magnifier
                                      : 0;
}

int CCommandTable::ToggleBadDataDisplay() {
    m_badDataDisplay = m_badDataDisplay != 0 ? 0 : 1;
    return m_badDataDisplay;
}

int CCommandTable::EnableNavigation(int value) {
    // Writes a flag for each listed id, also for one that had no entry before.
    for (UINT id : NavigationCommands())
        m_enabled[id] = value;
    return value;
}

// The same command starts and stops the turn, so the old state is read before it is changed. Only
// one direction runs at a time: starting this one clears the other's mark and kills its timer.
void CCommandTable::AutoForwardCommand(const TurnSettings& settings, CITurnTimers& timers) {
    const bool wasRunning = m_autoForward != 0;
    m_autoBackward = 0;
    m_autoForward = wasRunning ? 0 : 1;
    if (wasRunning) {
        timers.KillTimer(TIMER_AUTO_FORWARD);
        EnableNavigation(1);
        return;
    }
    timers.KillTimer(TIMER_AUTO_BACKWARD);
    timers.SetTimer(TIMER_AUTO_FORWARD, TurnPeriodMs(settings.ForwardStep()));
    EnableNavigation(0);
}

// Mirrors AutoForwardCommand with the two directions exchanged; a change to one of them belongs in
// both.
void CCommandTable::AutoBackwardCommand(const TurnSettings& settings, CITurnTimers& timers) {
    const bool wasRunning = m_autoBackward != 0;
    m_autoForward = 0;
    m_autoBackward = wasRunning ? 0 : 1;
    if (wasRunning) {
        timers.KillTimer(TIMER_AUTO_BACKWARD);
        EnableNavigation(1);
        return;
    }
    timers.KillTimer(TIMER_AUTO_FORWARD);
    timers.SetTimer(TIMER_AUTO_BACKWARD, TurnPeriodMs(settings.BackwardStep()));
    EnableNavigation(0);
}

// Ends the forward turn and leaves only the backward command available; StopAutoBackward does the
// reverse. The two flags are written after EnableNavigation so that their values are the final
// ones.
void CCommandTable::StopAutoForward(CITurnTimers& timers) {
    timers.KillTimer(TIMER_AUTO_FORWARD);
    EnableNavigation(1);
    m_enabled[ID_AUTO_FORWARD] = 0;
    m_enabled[ID_AUTO_BACKWARD] = 1;
    m_autoForward = m_autoBackward = 0;
}

void CCommandTable::StopAutoBackward(CITurnTimers& timers) {
    timers.KillTimer(TIMER_AUTO_BACKWARD);
    EnableNavigation(1);
    m_enabled[ID_AUTO_BACKWARD] = 0;
    m_enabled[ID_AUTO_FORWARD] = 1;
    m_autoForward = m_autoBackward = 0;
}

// Works out the navigation flags again from the running marks, and enables both turn commands
// whether or not a turn is running.
void CCommandTable::UpdateNavigationState() {
    EnableNavigation(m_autoForward != 0 || m_autoBackward != 0 ? 0 : 1);
    m_enabled[ID_AUTO_FORWARD] = 1;
    m_enabled[ID_AUTO_BACKWARD] = 1;
}

// Resets flags and tools only: the running marks and the timers keep their state, so a turn in
// progress has to be stopped separately.
void CCommandTable::ResetAutoTurn() {
    EnableNavigation(1);
    m_enabled[ID_AUTO_FORWARD] = 1;
    m_enabled[ID_AUTO_BACKWARD] = 0;
    m_straightedge = m_callipers = m_magnifier = 0;
}

// 0 is a valid answer, the backward direction; a foreign timer is told by -1.
int CCommandTable::TurnDirectionOfTimer(UINT timerId) {
    return timerId == TIMER_AUTO_FORWARD ? 1 : timerId == TIMER_AUTO_BACKWARD ? 0 : -1;
}

} // namespace QEL::VY7::Analysis::App
