#pragma once
// What the scoring and editing commands of the signal view tell the panes
// and the navigator, and what they share: the study, the curve window, the
// curve-to-channel map of the main frame and the two sinks. The GUI sends
// the notices as window messages; tests record them.

#include "analysis/shell/StudyDatabaseRows.h"
#include "analysis/view/CViewSources.h"

#include "platform/win32/Win32Types.h"

#include <map>
#include <optional>

namespace QEL::VY7::Analysis {
class CIStudyMessageSink;
}

namespace QEL::VY7::Analysis::View {

enum class NoticeTarget {
    EventPane,
    TrendPane,
    NavigatorPane,
    MainFrame,
    MarkerPane,
    PropertyPane,
    HrvPane,
    VideoPane
};

struct ViewNotice {
    NoticeTarget target = NoticeTarget::EventPane;
    Win32::UINT message = 0;
    long long wParam = 0;
    long long lParam = 0;
    // The row of the event-list messages; the pane copies it during the call.
    std::optional<EventsLogRow> row;
};

class CIViewNoticeSink {
public:
    virtual ~CIViewNoticeSink() = default;
    virtual void Notify(const ViewNotice& notice) = 0;
};

struct EditSources {
    ViewSources view;
    // Curve id (WaveIndex) to channel code, the main frame's m_mapCurveWave.
    const std::map<unsigned, int>* curveWave = nullptr;
    CIViewNoticeSink* notices = nullptr;
    // Message boxes; may be null (then only logged).
    CIStudyMessageSink* messages = nullptr;
};

} // namespace QEL::VY7::Analysis::View
