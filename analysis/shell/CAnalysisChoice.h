#pragma once
// The logic behind the analysis dialog of a chosen case: the case's
// analyses, the entry for a new analysis, and the OK that opens an existing
// analysis (preparing "Default" on each opening) or creates a new one.
//
// Constructing it already writes the case into the analysis context (model,
// folders, times, blood-pressure values, ventilator flags) and makes the
// case's record folder the record folder of CAppPath, as the dialog's
// constructor does; a later Cancel leaves them so. The dialog shows the rows
// and forwards clicks; questions and failures go to the message sink.

#include "analysis/shell/CChannelListFile.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "analysis/shell/analysisshell_export.h"

#include "studystore/entity/AnalysisData.h"
#include "studystore/entity/Patient.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QEL::LANGPACK {
class CQelLangPack;
}

namespace QEL::VY7::Common {
class CAppPath;
}

namespace QEL::VY7::Analysis {

struct AnalysisContext;

// The one entry of the new-analysis list.
struct NewAnalysisEntry {
    std::string label;
    std::string dataSource;
    std::string startTime;
    std::string duration;
};

class ANALYSISSHELL_EXPORT CAnalysisChoice {
public:
    enum class Mode { NewAnalysis = 0, ExistingAnalysis = 1 };
    // Results of OpenExistedAnalaysis, with the dialog's numbers.
    enum class OpenResult { Opened = 0, Nothing = 1, Deleted = 2 };
    enum class OkResult { Opened, Created, Stay };
    // Runs the name dialog: the accepted name, or nothing when cancelled.
    using NameAsker = std::function<std::optional<std::string>()>;

    // `chosenCase` is the case as the case list trimmed it; the objects must
    // outlive the choice.
    CAnalysisChoice(AnalysisContext& context, Common::CAppPath& appPath, CIStudyMessageSink& sink,
                    const QEL::LANGPACK::CQelLangPack& lang, const Entity::Patient& chosenCase);

    // Brings the case's personal database up to date and reads its analyses.
    // 0 when that fails (the user is told); the lists are empty then.
    int Init();

    const std::string& GetPatientName() const { return m_case.Name; }
    // The analyses of list 1059, in the database's order.
    const std::vector<Entity::AnalysisData>& Analyses() const { return m_analyses; }
    // The row of an analysis by name; -1 when it is not listed.
    int FindAnalysis(const std::string& name) const;
    // The new-analysis entry; absent when the case has no start or duration.
    const std::optional<NewAnalysisEntry>& GetNewAnalysisEntry() const { return m_newEntry; }
    std::string AnalysisTip(int row) const;
    std::string NewAnalysisTip() const;

    // A click into list 1059 with its selected row (-1: none), and into list 1061.
    void ClickAnalysisList(int selectedRow);
    void ClickNewAnalysisList(bool selected);
    Mode GetMode() const { return m_mode; }
    bool IsOkEnabled() const { return m_selectedAnalysis >= 0 || m_newSelected; }

    // OK: opens the selected analysis (mode 1) or creates a new one (mode 0).
    OkResult Ok(const NameAsker& askName);
    // Opens the selected analysis. Deleted: its database was missing, the
    // user agreed, its row and folder are gone, and `row` names its old row.
    OpenResult OpenExistedAnalaysis(int& row);
    // Asks for a name and creates the analysis; 1 when created.
    int NewAnalysis(const NameAsker& askName);

    // After a refused Init or opening: the database file named and why it is
    // not taken (no plain file with one name); else empty.
    const std::string& GetDatabaseProblem() const { return m_databaseProblem; }

    // The ventilator recording's channel list (empty without one).
    const std::vector<xmlInfo>& GetVentilatorChannels() const { return m_ventilatorChannels; }

private:
    void RemoveAnalysis(std::size_t row);

    AnalysisContext& m_context;
    Common::CAppPath& m_appPath;
    CIStudyMessageSink& m_sink;
    const QEL::LANGPACK::CQelLangPack& m_lang;
    Entity::Patient m_case;
    // What the recording lacks, told once by Init.
    std::vector<std::string> m_shortfalls;
    bool m_toldShortfalls = false;
    std::string m_dataSourceText;
    std::vector<xmlInfo> m_ventilatorChannels;
    std::vector<Entity::AnalysisData> m_analyses;
    std::optional<NewAnalysisEntry> m_newEntry;
    int m_selectedAnalysis = -1;
    bool m_newSelected = false;
    Mode m_mode = Mode::NewAnalysis;
    std::string m_databaseProblem;
};

} // namespace QEL::VY7::Analysis
