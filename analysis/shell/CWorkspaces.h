#pragma once
// Saved workspaces of the open study's recorder model, without a window:
// the name check of the save dialog, saving the analysis's channel display
// settings as a new workspace, applying a saved one to ChannelInfoTable and
// deleting one by its id. Every name and value reaches SQL bound; a
// property table name becomes an identifier only through
// CWorkspaceTableName. The dialogs show the refusal keys and, after a load,
// send UWM_RELOAD_ALL_CURVES with the property table name to the view.

#include "analysis/shell/StudyDatabaseRows.h"
#include "analysis/shell/analysisshell_export.h"

#include <string>
#include <vector>

namespace QEL::VY7::Analysis {

struct AnalysisContext;

class ANALYSISSHELL_EXPORT CWorkspaces {
public:
    // The most characters a workspace name may have (the save dialog's edit).
    static constexpr int kMaxNameLength = 50;

    // Uses the context's accessor (its system connection must be open), the
    // model text, the seconds per screen and the analysis folder.
    explicit CWorkspaces(AnalysisContext& context) : m_context(context) {}

    // The model's workspaces by WorkspaceID; the first is the model's default.
    std::vector<WorkspaceRow> List();
    // The message key of a refused name, empty when the name may be saved:
    // a blank, an empty name, or a name of the same model equal but for case.
    std::string CheckName(const std::string& name);
    // Saves the analysis's ChannelInfoTable as workspace MAX(WorkspaceID) + 1
    // with its property table, all or nothing. The new id, or 0 (nothing
    // stored) when the name is refused or a statement failed.
    int Save(const std::string& name);
    // Writes the 13 display columns of each property row into the channel
    // of the same WaveIndex (one transaction). 1 when applied; the view is
    // to rebuild its curves from the row's property table afterwards.
    int Load(const WorkspaceRow& workspace);
    // Deletes the workspace of that id with its property table; the model
    // defaults and names the program did not make are refused. 1 when deleted.
    int Delete(int workspaceId);
    // Whether the delete button applies to the list item at `index` (the
    // first item, the model's default, is never deleted through it).
    static bool CanDeleteItem(int index) { return index > 0; }

    const std::string& LastRefusal() const { return m_refusal; }

private:
    AnalysisContext& m_context;
    std::string m_refusal;
};

} // namespace QEL::VY7::Analysis
