/*
 * Saves, applies and deletes named channel display settings for the recorder model of an opened
 * analysis. Each command passes its own step as a lambda to OnWorkspaces, which checks the
 * options, opens the analysis and the system database, and returns the lambda's result as the exit
 * code. Load and Delete go through OnNamedWorkspace, which looks the workspace up before their
 * step runs. The session and the CWorkspaces built on its context live only as long as that call,
 * so a lambda must not keep references to them.
 */
#include "tools/src/analysis-cli/CWorkspaceCommands.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/CWorkspaces.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

const char* CWorkspaceCommands::Usage() {
    return "  workspace-save|workspace-load|workspace-delete --root OUT --case GUID --name NAME --workspace "
           "TEXT\n"
           "      saves the analysis's channel display settings as workspace TEXT of its recorder model,\n"
           "      applies workspace TEXT to the analysis, or deletes it (not the model's default)\n";
}

const std::set<std::string>& CWorkspaceCommands::Options() {
    static const std::set<std::string> options = {"root", "case", "name", "workspace"};
    return options;
}

namespace {

// Folds one byte at a time, so a letter that takes several bytes in UTF-8 is not folded as a
// letter. The unsigned char parameter matters: std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Complete(const CliArguments& args, std::string& error) {
    if (args.Has("root") && args.Has("case") && args.Has("name") && args.Has("workspace"))
        return true;
    error = "the workspace commands take --root OUT --case GUID --name NAME --workspace TEXT";
    return false;
}

// Opens the analysis and the system database; 0 done.
int Open(const CliArguments& args, CCaseSession& session, std::string& error) {
    // The analysis comes first, and the system database is then opened on the same context's
    // accessor.
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    if (!session.Context().m_db.OpenSystemDb(session.AppPath().GetSysDBPath())) {
        error = "the system database cannot be opened";
        return 1;
    }
    return 0;
}

// The model's workspace of that name (the exact name first, then the one
// equal but for case) with its place in the list.
std::optional<std::pair<WorkspaceRow, int>> Find(CWorkspaces& workspaces, const std::string& name) {
    // The list is read once, so the row and its index belong together. The exact pass covers the
    // whole list before case is ignored: with "Night" and "night" listed, "night" finds index 1,
    // while "NIGHT" finds index 0.
    const auto rows = workspaces.List();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].WorkspaceName == name)
            return std::make_pair(rows[i], static_cast<int>(i));
    for (size_t i = 0; i < rows.size(); ++i)
        if (Lower(rows[i].WorkspaceName) == Lower(name))
            return std::make_pair(rows[i], static_cast<int>(i));
    return std::nullopt;
}

// Checks the options, opens the analysis and the system database and runs
// act(session, workspaces); its result is the exit code.
template <typename Act>
int OnWorkspaces(const CliArguments& args, std::string& error, Act act) {
    // Incomplete options give 2, which makes main print the usage text; a failed opening gives 1
    // and only its reason.
    if (!Complete(args, error))
        return 2;
    CCaseSession session(args.Get("root"));
    if (const int opened = Open(args, session, error); opened != 0)
        return opened;
    CWorkspaces workspaces(session.Context());
    return act(session, workspaces);
}

// As OnWorkspaces, with the workspace --workspace names; none is exit 1.
template <typename Act>
int OnNamedWorkspace(const CliArguments& args, std::string& error, Act act) {
    // Capturing by reference is fine here because OnWorkspaces runs the lambda before it returns.
    return OnWorkspaces(args, error, [&](CCaseSession& session, CWorkspaces& workspaces) {
        const auto found = Find(workspaces, args.Get("workspace"));
        if (!found) {
            error = "no workspace " + args.Get("workspace") + " of " + session.Context().m_strDeviceModel;
            return 1;
        }
        return act(workspaces, *found);
    });
}

} // namespace

int CWorkspaceCommands::Save(const CliArguments& args, std::string& output, std::string& error) {
    return OnWorkspaces(args, error, [&](CCaseSession&, CWorkspaces& workspaces) {
        const int id = workspaces.Save(args.Get("workspace"));
        // An id of 0 means the save was refused, and LastRefusal then holds the reason.
        if (id == 0) {
            error = workspaces.LastRefusal();
            return 1;
        }
        // The list is read after the save to find the new row by its id, since Save returns no
        // table name and the printed line needs it.
        for (const WorkspaceRow& row : workspaces.List())
            if (row.WorkspaceID == id)
                output = "saved " + std::to_string(id) + " " + row.WorkspacePropertyTableName + "\n";
        return 0;
    });
}

int CWorkspaceCommands::Load(const CliArguments& args, std::string& output, std::string& error) {
    return OnNamedWorkspace(args, error,
                            [&](CWorkspaces& workspaces, const std::pair<WorkspaceRow, int>& found) {
                                // Load takes the whole row found, not just its id, and reports a
                                // refusal the way Save does.
                                if (!workspaces.Load(found.first)) {
                                    error = workspaces.LastRefusal();
                                    return 1;
                                }
                                output = "loaded " + found.first.WorkspacePropertyTableName + "\n";
                                return 0;
                            });
}

int CWorkspaceCommands::Delete(const CliArguments& args, std::string& output, std::string& error) {
    return OnNamedWorkspace(
        args, error, [&](CWorkspaces& workspaces, const std::pair<WorkspaceRow, int>& found) {
            // The two checks need different halves of the pair: CanDeleteItem judges by the place
            // in the list, Delete works by id. If the place is refused, Delete is not called. Both
            // failures share one message.
            if (!CWorkspaces::CanDeleteItem(found.second) || !workspaces.Delete(found.first.WorkspaceID)) {
                error = "the workspace " + found.first.WorkspaceName + " cannot be deleted";
                return 1;
            }
            output = "deleted " + std::to_string(found.first.WorkspaceID) + "\n";
            return 0;
        });
}

} // namespace QEL::Tools::AnalysisCli
