#pragma once
// Sleep-stage scoring by hand: the stage of the current page is stored per
// 30-s epoch (confirmed) in one transaction, drawn over exactly the stored
// epochs once the write succeeded, and the view advances by one epoch.

#include "analysis/view/CPagePosition.h"
#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

namespace QEL::VY7::Analysis::View {

// The whole epochs that [p, p + S) touches, at least the one holding p.
struct ScoredEpochs {
    int first = 1;
    int count = 1;
};

class ANALYSISVIEW_EXPORT CStageScoring {
public:
    explicit CStageScoring(const EditSources& sources) : m_sources(sources) {}

    // Stage code of a scoring command 32866-32872, -1 for any other.
    static int StageCodeOfCommand(int command);
    static ScoredEpochs EpochsOfPage(int positionSeconds, int screenSeconds);

    // Writes the epochs confirmed with the stage; 1 when all were stored,
    // 0 with nothing stored.
    int StoreStages(const ScoredEpochs& epochs, int stageCode, int markerType);
    // The common steps of every scoring command: store, draw, tell the
    // event pane, advance 30 s, tell the navigator and the trend pane.
    // 0 when the write failed: nothing drawn, no move, the user is told.
    int ScoreCurrentPage(int stageCode, int markerType, const PageState& state, CPageMover& mover);

private:
    void Send(NoticeTarget target, Win32::UINT message);

    EditSources m_sources;
};

} // namespace QEL::VY7::Analysis::View
