#pragma once
// The four catalogue display editors without a window: the event sub-types
// of one main type, the characteristic waves, the sleep stages (with their
// shortcut keys) and the technician markers. Each reads its rows when the
// dialog starts, shows a name, a label edit and a colour per row, and its
// apply writes the edited rows back to the study's catalogue and tells the
// windows that draw them. A write that fails is logged and reported, and
// nothing is sent. UI thread only.

#include "analysis/panes/PaneLinks.h"
#include "analysis/panes/analysispanes_export.h"
#include "analysis/shell/AnalysisContext.h"
#include "studystore/entity/EventTypetoSubType.h"
#include "studystore/entity/SleepStageInfo.h"
#include "studystore/entity/TechnMarker.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis::Panes {

enum class DisplayKind { EventSubtypes, CharacteristicWaves, SleepStages, TechnicianMarkers };

// One row of an editor as the user sees and edits it.
struct ANALYSISPANES_EXPORT DisplayRow {
    std::string name;  // first column, read-only
    std::string label; // the label edit
    std::uint32_t color = 0;
    std::string shortcut; // the shortcut-key edit (sleep stages only)
};

// The fixed numbers of one editor kind (template header controls, row
// geometry, the colour buttons' ids).
struct ANALYSISPANES_EXPORT DisplayLayout {
    int rowStart = 10; // below the header's bottom
    int reserve = 30;  // below the rows, counted from the header's bottom
    int rowHeight = 17;
    int gap = 15;
    int colorIdBase = 200;
    const char* windowTextKey = nullptr;
    const char* headerKeys[4] = {nullptr, nullptr, nullptr, nullptr};

    static DisplayLayout Of(DisplayKind kind);
    // The top of every row for `rows` rows on a page of that height: the gap
    // shrinks (and may go below zero) when the rows do not fit.
    std::vector<int> RowTops(int headerBottom, int pageHeight, int rows) const;
};

class ANALYSISPANES_EXPORT CDisplayPageModel {
public:
    // The event pages' main types and language-key prefixes.
    struct EventPage {
        int mainType;
        const char* prefix;
    };
    static const EventPage kEventPages[8];
    // The prefix of a main type's page; null when it has none.
    static const char* PrefixOf(int mainType);

    CDisplayPageModel(AnalysisContext& context, PaneLinks links, DisplayKind kind, int mainType = 0,
                      std::string prefix = {});

    DisplayKind Kind() const { return m_kind; }
    int MainType() const { return m_mainType; }
    const DisplayLayout& Layout() const { return m_layout; }

    // Reads the catalogue rows; false when they cannot be read.
    bool Read();
    std::vector<DisplayRow>& Rows() { return m_rows; }
    const std::vector<DisplayRow>& Rows() const { return m_rows; }
    // Writes every row with the current values, then sends the messages;
    // false (logged, nothing sent) when the catalogue was not written.
    bool Apply();

private:
    AnalysisContext& m_context;
    PaneLinks m_links;
    DisplayKind m_kind;
    int m_mainType;
    std::string m_prefix;
    DisplayLayout m_layout;
    std::vector<DisplayRow> m_rows;
    std::vector<Entity::EventTypetoSubType> m_subtypes;
    std::vector<Entity::SleepStageInfo> m_stages;
    std::vector<Entity::TechnMarker> m_markers;
};

} // namespace QEL::VY7::Analysis::Panes
