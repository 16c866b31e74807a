#pragma once
// The rows of the technician-marker pane without a window: one row per placed
// marker with its epoch, time of day and name, ordered by epoch, then time,
// then ID (a marker added later goes to its place). Names come from the
// marker catalogue of the rules: the user's label, else the text of its key;
// a sub-type the catalogue lacks shows an empty name. UI thread only.

#include "studystore/entity/TechnMarkerLog.h"
#include "suitecommon/panes/CIRowSink.h"
#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Common {

class CAnalysisRules;

struct SUITECOMMON_EXPORT MarkerRow {
    int id = 0;
    int epoch = 0;
    std::string time;
    int subType = 0;
    std::string name;
    int timeMs = 0;
};

class SUITECOMMON_EXPORT CMarkerList {
public:
    static const char* const kColumnKeys[3];

    void SetRule(double recordingStart, int reviewOffset, CAnalysisRules* rules);
    void SetSink(CIRowSink* sink) { m_sink = sink; }

    // Every marker of the analysis database; always 1 (names stay empty
    // without rules).
    int Init(const std::filesystem::path& analysisDb);
    int Init(const std::vector<Entity::TechnMarkerLog>& markers);

    // The change box's operations; each returns the row to select or -1.
    int Add(const Entity::TechnMarkerLog& marker);
    int Edit(const Entity::TechnMarkerLog& marker);
    // Removes every row with the ID; the number removed.
    int Delete(const Entity::TechnMarkerLog& marker);
    int Find(int id) const;
    // The catalogue's labels changed: true when a shown name changed.
    bool ChangeLabel();
    // Every name again from the catalogue (after a language switch).
    void RefreshNames();

    const std::vector<MarkerRow>& Rows() const { return m_rows; }
    const std::vector<Entity::TechnMarkerLog>& Markers() const { return m_markers; }

private:
    void BuildNames();
    std::string NameOf(int subType);
    MarkerRow MakeRow(const Entity::TechnMarkerLog& marker);
    int PlaceOf(const MarkerRow& row) const;

    CIRowSink* m_sink = nullptr;
    double m_recordingStart = 0;
    int m_reviewOffset = 0;
    CAnalysisRules* m_rules = nullptr;
    std::vector<Entity::TechnMarkerLog> m_markers;
    std::vector<MarkerRow> m_rows;
    std::map<int, std::string> m_names;
};

} // namespace QEL::VY7::Common
