#pragma once
// One automatic analysis of the open study: the worker that runs the chosen
// passes in their fixed order over the analysed range (its own recording
// reader, accessor and copy of the channel table), the modal progress
// dialog it reports to, and the refresh of the curves and panes afterwards.
// The signal view owns one runner; tools run the worker without a dialog.

#include "analysis/autoanalysis/AutoAnalysisJob.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

#include "analysis/shell/CCaseFolder.h"
#include "analysis/shell/StudyMessage.h"
#include "analysis/view/CViewNotices.h"

#include <map>
#include <string>

class QWidget;

namespace QEL::UI {
class CQtMessageLoop;
}
namespace QEL::VY7::Curve {
class CKXCurve;
}
namespace QEL::VY7::Analysis {
struct AnalysisContext;
class CIStudyMessageSink;
} // namespace QEL::VY7::Analysis

namespace QEL::VY7::Analysis::Auto {

// Where the worker reports: each call returns once the GUI thread handled it.
class CIAutoAnalysisProgress {
public:
    virtual ~CIAutoAnalysisProgress() = default;
    // The LangPack key of the running step's text.
    virtual void ShowText(const std::string& textKey) = 0;
    virtual StudyMessageAnswer Ask(const StudyMessage& message) = 0;
    // Ends the dialog; the worker's last call.
    virtual void Close() = 0;
};

// The members of the view that the refresh reads and moves: the channels
// whose curves show each kind's marks (-1: none).
struct ViewAnalysisState {
    int respirationWave = -1;
    int shownSnoreWave = -1;
    int shownArousalWave = -1;
    int shownKComplexWave = -1;
    int shownSpindleWave = -1;
    int shownEcgWave = -1;
};

class AUTOANALYSIS_EXPORT CAutoAnalysisRunner {
public:
    // Held in the analysis folder while the worker runs: one automatic
    // analysis of an analysis at a time, across programs, and no deletion of
    // its case meanwhile.
    static constexpr const char* kLockFileName = CCaseFolder::kAnalysisLockName;

    // `view`: the view's sources (container, curve map, pane sink, message
    // boxes); `waveCurve`: channel code to curve id of the main frame.
    CAutoAnalysisRunner(AnalysisContext& context, const View::EditSources& view,
                        const std::map<int, unsigned>* waveCurve, ViewAnalysisState& state)
        : m_context(context), m_view(view), m_waveCurve(waveCurve), m_state(state) {}

    // What the worker works on, taken on the GUI thread: the study's facts
    // and ChannelInfoTable read now.
    static PassContext Snapshot(AnalysisContext& context, const DetectorApis& detectors);

    // The worker: opens its own reader and accessor, takes the analysis's
    // lock (another analysis of it running: refused with a message), fixes
    // the range, checks the stages, runs the chosen passes and closes the
    // progress. 1 when the passes ran (whatever they found), 0 when the run
    // stopped before them; the passes that failed (told to the user through
    // the progress) are listed in `results.failed`.
    static int AutoAnalysisThreadFunc(const AutoAnalysisJob& job, PassContext passContext,
                                      CIAutoAnalysisProgress& progress, PassResults& results);

    // The start of an analysis from the view: the worker on its own thread
    // behind the modal progress dialog, then the refresh. Returns when all
    // is done.
    int OnStartAutoAnalysis(const AutoAnalysisJob& job, QWidget* parent, UI::CQtMessageLoop& loop,
                            const DetectorApis& detectors);

    // The curves and panes after the worker ended.
    void Refresh(const AutoAnalysisJob& job, const PassResults& results);

private:
    Curve::CKXCurve* CurveOf(int channelCode) const;
    void Notify(View::NoticeTarget target, Win32::UINT message, long long wParam = 0, long long lParam = 0);
    void RefreshBadData();
    void RefreshSleepStages();
    void RefreshArousals(int analysed);
    void RefreshEyeMovements();
    void RefreshCharacteristicWaves(int subtype, int& shown, int analysed);
    void RefreshSnore(int analysed);
    void RefreshEcgCurves(int analysed);
    // Clears group 0 of the curve, allows new events of `type` and draws the stored ones.
    void ReloadKind(Curve::CKXCurve* curve, int channelCode, int type, unsigned defaultEvent);

    AnalysisContext& m_context;
    View::EditSources m_view;
    const std::map<int, unsigned>* m_waveCurve;
    ViewAnalysisState& m_state;
};

} // namespace QEL::VY7::Analysis::Auto
