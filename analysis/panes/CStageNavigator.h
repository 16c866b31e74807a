#pragma once
// The hypnogram navigator of the review main frame without a window: one
// stage curve in a curve container, its scale levels from the study's
// sleep-stage types (0x200 + sub-type number, with the unnamed gap level
// 0x203 after the second one), one run per scored epoch, the background
// colour and the position line. A click in the hypnogram moves the view,
// the trend pane and the video of the active review window.
//
// The scale is read through the context's study database; the navigator
// closes the analysis connection again only when it opened it itself, so
// the view's connection stays. UI thread only.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "curve/CKXColor.h"
#include "curve/CKXHandler.h"

#include <functional>
#include <memory>
#include <vector>

namespace QEL::VY7::Curve {
class CKXContainer;
class CKXCurveStage;
} // namespace QEL::VY7::Curve

namespace QEL::VY7::Analysis::Panes {

// Moves of the position line by a click: view, trend pane and video follow.
class ANALYSISPANES_EXPORT CSleepStageNavigatorKXHandler : public Curve::CKXHandler {
public:
    explicit CSleepStageNavigatorKXHandler(PaneLinks links) : m_links(std::move(links)) {}
    void RefreshLineChange(void* window, int oldTime, int newTime) override;

private:
    PaneLinks m_links;
};

class ANALYSISPANES_EXPORT CStageNavigator {
public:
    static constexpr unsigned kStageCurveId = 0;
    static constexpr int kGapLevel = 0x203;
    static constexpr Curve::COLORREF kPositionLine = 0x2B1EA0; // RGB(160, 30, 43)
    static constexpr Curve::COLORREF kWhite = 0xFFFFFF;

    using ContainerFactory = std::function<std::unique_ptr<Curve::CKXContainer>()>;

    // Without a factory the container is a plain one (tests, pictures).
    CStageNavigator(AnalysisContext& context, PaneLinks links, ContainerFactory factory = {});
    ~CStageNavigator();

    // The set-up of a new pane: background from the settings, the handler,
    // the position line and the empty stage curve over 0 to 30 s.
    void Create();
    // UWM_INIT_STAGE_NAVIGATOR: the scale, then the stages.
    void BuildScale();
    // UWM_STAGES_CHANGED: every epoch's run again.
    void LoadStages();
    // UWM_STAGE_SCALE_CHANGED: names and colours of the levels again.
    void RefreshScale();
    // The navigator's messages; `handled` false for others.
    Win32::LRESULT Handle(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam, bool& handled);

    Curve::CKXContainer& Container() { return *m_container; }
    Curve::CKXCurveStage* StageCurve() const;
    const std::vector<SleepStageTypeRow>& StageTypes() const { return m_types; }

private:
    // Reads the stage types of the adult marker's query; false with none.
    bool ReadTypes(bool ordered);
    void ApplyLevels(bool withGap);

    AnalysisContext& m_context;
    PaneLinks m_links;
    std::unique_ptr<CSleepStageNavigatorKXHandler> m_handler;
    std::unique_ptr<Curve::CKXContainer> m_container;
    std::vector<SleepStageTypeRow> m_types;
};

} // namespace QEL::VY7::Analysis::Panes
