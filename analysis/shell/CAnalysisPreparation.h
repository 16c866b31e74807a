#pragma once
// The preparation steps of an analysis database that opening the analysis
// "Default" and creating a new analysis share: the analysis range with the
// pre-filled stages, the trend table, and the ventilator channels and flow
// selection of a titration study.
//
// Each step writes in one transaction, so a failed step leaves its tables as
// they were; each first looks whether its rows are there, so running a step
// again adds nothing. Failures are logged at ERROR and reported as 0. The
// context's accessor opens the analysis database for a step and closes it
// afterwards.

#include "analysis/shell/CChannelListFile.h"
#include "analysis/shell/analysisshell_export.h"

#include <vector>

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {

struct AnalysisContext;

class ANALYSISSHELL_EXPORT CAnalysisPreparation {
public:
    // Every analysed epoch of a recording without EEG starts as "S" (sleep).
    static constexpr int kPrefilledStage = 4;

    // Works on the context's analysis (m_strAnalysisDbPath); `ventilatorChannels`
    // is the channel list of the ventilator recording (empty without one).
    CAnalysisPreparation(AnalysisContext& context, const Common::CAppPath& appPath,
                         const std::vector<xmlInfo>& ventilatorChannels);

    // The steps "Default" gets each time it is opened.
    void PrepareDefault();

    // The range row (epoch 1 to the last whole epoch) when there is none and,
    // for the models scored without EEG, one "S" epoch per started epoch when
    // the stage table is empty; then the ventilator flow selection.
    int UpdateIniParametersTable();
    // The model's trend table, fitted to the ventilator recording or without
    // the ventilator trends; also fills the context's m_mapTrendInfo.
    int SaveNewTrendInfoTable();
    // The model's ventilator channels, fitted to the ventilator recording, when
    // the analysis's channel table has none.
    int AddVentilatorChannels();
    // A "Vtlt Flow" respiration selection copied from the flow row when there is none.
    int AddVentilatorFlowSelection();

private:
    bool PrefillsStages() const;

    AnalysisContext& m_context;
    const Common::CAppPath& m_appPath;
    const std::vector<xmlInfo>& m_ventilatorChannels;
};

} // namespace QEL::VY7::Analysis
