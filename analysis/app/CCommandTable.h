#pragma once
// The main frame's command state without a window: one enabled flag per
// ribbon command, the ticks of the analysis check boxes, the three tools,
// the bad-data display, and the automatic page turning with its two timers.
// The window renders it through its update handlers; tests drive it with a
// fake clock.

#include "analysis/app/AppCommands.h"
#include "analysis/app/analysisapp_export.h"
#include "analysis/autoanalysis/AutoAnalysisJob.h"

#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::App {

// The timers of the frame window (a fake clock in tests).
class CITurnTimers {
public:
    virtual ~CITurnTimers() = default;
    virtual void SetTimer(UINT id, int periodMs) = 0;
    virtual void KillTimer(UINT id) = 0;
};

// The step settings of the two directions.
struct TurnSettings {
    int forwardByScreen = 0;
    int forwardSecondStep = 0;
    int backwardByScreen = 0;
    int backwardSecondStep = 0;
    int secondsPerScreen = 30;

    static TurnSettings From(const AnalysisContext& context);
    int ForwardStep() const { return forwardByScreen == 1 ? secondsPerScreen : forwardSecondStep; }
    int BackwardStep() const { return backwardByScreen == 1 ? secondsPerScreen : backwardSecondStep; }
};

class ANALYSISAPP_EXPORT CCommandTable {
public:
    // The 14 analysis check boxes in the order of the job's fields.
    static const std::vector<UINT>& JobOrder();
    // The commands switched together while pages turn automatically.
    static const std::vector<UINT>& NavigationCommands();
    // The language-key prefix of the event's sub-types a rule sheet shows
    // (empty for the sleep and characteristic-wave sheets).
    static std::string RuleSheetKeyPrefix(UINT commandId);
    static bool IsRuleSheet(UINT commandId);
    // 2000 ms for a step of 1200 s or more, else 1000 ms.
    static int TurnPeriodMs(int stepSeconds);

    CCommandTable();

    // A command without an enabled flag (32871, the tools) is always enabled.
    bool IsEnabled(UINT id) const;
    void SetEnabled(UINT id, bool enabled);
    bool IsTicked(UINT id) const;

    // The state of the model when its study opens; `ribbonIds` are the ids
    // of the elements its ribbon holds.
    void ApplyModel(const std::string& model, const std::vector<UINT>& ribbonIds);

    // An analysis check box; select-all follows all 14 ticks.
    void ToggleAnalysisCheck(UINT id);
    // False for a model outside the known ones (nothing changes).
    bool SelectAll(const std::string& model);
    Auto::AutoAnalysisJob BuildJob() const;

    // The new flag of the tool; the other two are cleared.
    int ToggleTool(UINT id);
    int GetTool(UINT id) const;
    int ToggleBadDataDisplay();
    int GetBadDataDisplay() const { return m_badDataDisplay; }

    // Writes the value into every navigation-dependent enabled flag.
    int EnableNavigation(int value);

    // Automatic page turning.
    void AutoForwardCommand(const TurnSettings& settings, CITurnTimers& timers);
    void AutoBackwardCommand(const TurnSettings& settings, CITurnTimers& timers);
    void StopAutoForward(CITurnTimers& timers);
    void StopAutoBackward(CITurnTimers& timers);
    void UpdateNavigationState();
    void ResetAutoTurn();
    // The page-turn message's wParam for a timer tick (1 forward, 0
    // backward), -1 for any other timer.
    static int TurnDirectionOfTimer(UINT timerId);
    bool IsAutoForward() const { return m_autoForward != 0; }
    bool IsAutoBackward() const { return m_autoBackward != 0; }

private:
    std::map<UINT, int> m_enabled;
    std::map<UINT, int> m_ticks; // 14 analysis boxes and select-all
    int m_straightedge = 0;
    int m_callipers = 0;
    int m_magnifier = 0;
    int m_badDataDisplay = 0;
    int m_autoForward = 0;
    int m_autoBackward = 0;
};

} // namespace QEL::VY7::Analysis::App
