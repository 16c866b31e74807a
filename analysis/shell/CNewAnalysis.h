#pragma once
// Creating a new analysis of the chosen case: its folder in the record
// folder, its database "SingleAnalysis" with the model's tables, its row in
// the case's analysis list, and its first contents from the model's defaults
// and the recording (range and stages, channel and trend tables, the
// technician markers placed while recording, the channel selection checks).
//
// The folder, database and row come together: when one of them fails, what
// was made is removed again and the user is told. The later steps each write
// in one transaction and are logged when they fail; they do not undo the
// analysis.

#include "analysis/shell/CChannelListFile.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/analysisshell_export.h"

#include "studystore/entity/ChannelInfo.h"
#include "studystore/entity/Patient.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {

struct AnalysisContext;

class ANALYSISSHELL_EXPORT CNewAnalysis {
public:
    // The context describes the chosen case (CAnalysisChoice has filled it).
    CNewAnalysis(AnalysisContext& context, Common::CAppPath& appPath, CIStudyMessageSink& sink,
                 const std::vector<xmlInfo>& ventilatorChannels);

    // `name` is an accepted name (CAnalysisNameCheck); `patient` the case
    // and `dataSourceText` its data-source text for the study's title line.
    // 1 when created: the context then describes the new analysis.
    int Create(const std::string& name, const Entity::Patient& patient, const std::string& dataSourceText);

    // Steps of Create, on the context's analysis.
    int SaveNewChannelInfoTable();
    int CopyTechnicianMarkerLog();

    // A model's channel table fitted to a recording: rates and scales from
    // its channel lists, the CPAP row only when it records CPAP, the
    // ventilator rows only with a ventilator recording (`ventilator` null
    // without one). Channels the recording lacks keep the model's values.
    static void FitChannels(Entity::ChannelInfoMap& channels, const std::vector<xmlInfo>& recorded,
                            const std::vector<xmlInfo>* ventilator);

private:
    int Fail(const std::string& name, const char* why, bool removeFolder);

    AnalysisContext& m_context;
    Common::CAppPath& m_appPath;
    CIStudyMessageSink& m_sink;
    const std::vector<xmlInfo>& m_ventilatorChannels;
};

} // namespace QEL::VY7::Analysis
