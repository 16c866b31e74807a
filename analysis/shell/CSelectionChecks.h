#pragma once
// The three checks of a new analysis that fit its channel selections (sleep
// staging, K-complexes and spindles, the other detections) to the channels
// the recording holds: rows of missing channels go, and an event type left
// without its current channel gets one.
//
// Every statement names the event type (and sub-type where the table has one)
// besides the channel, so a channel name shared by two event types never
// changes the other type's flags. Each check runs in one transaction on the
// context's accessor and closes the analysis database afterwards; a check
// whose table is missing, or a recording that did not open, changes nothing.

#include "analysis/shell/analysisshell_export.h"

#include <cstdint>
#include <filesystem>
#include <set>

namespace QEL::VY7::Analysis {

class CStudyDatabase;

class ANALYSISSHELL_EXPORT CSelectionChecks {
public:
    // `analysisFolder` holds the analysis database; `present` the channels of
    // the recording (and of a ventilator recording); `recordingOpen` false
    // when the recording could not be read.
    CSelectionChecks(CStudyDatabase& db, std::filesystem::path analysisFolder,
                     std::set<std::uint32_t> present, bool recordingOpen);

    // 1 done or nothing to do; 0 when the database failed (nothing changed).
    int CheckSleepStageWaveSelection();
    int CheckCharacteristicWaveSelection();
    int CheckEventWaveSelection();

private:
    bool IsPresent(int channel) const;

    CStudyDatabase& m_db;
    std::filesystem::path m_analysisFolder;
    std::set<std::uint32_t> m_present;
    bool m_recordingOpen;
};

} // namespace QEL::VY7::Analysis
