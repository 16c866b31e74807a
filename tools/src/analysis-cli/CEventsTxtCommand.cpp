/*
 * Writes the event list of an existing analysis to a text file through the pane's own model,
 * without showing the pane. The study is opened first, then an English language pack is made
 * current, and the model reads its types, fills its rows and exports them.
 */
#include "tools/src/analysis-cli/CEventsTxtCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/panes/CEventListModel.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/langpack/CQelLangPack.h"

#include <filesystem>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

const char* CEventsTxtCommand::Usage() {
    return "  events-txt --root OUT --case GUID --name NAME [FILE]\n"
           "      writes the event list's export (Events.txt) as the pane shows it after opening,\n"
           "      into FILE or, without it, into the analysis folder\n";
}

const std::set<std::string>& CEventsTxtCommand::Options() {
    static const std::set<std::string> options = {"root", "case", "name"};
    return options;
}

int CEventsTxtCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("root") || !args.Has("case") || !args.Has("name") || args.positional.size() > 1) {
        error = "events-txt takes --root OUT --case GUID --name NAME [FILE]";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    // The pane's texts in English, as the program shows them.
    LANGPACK::CQelLangPack english;
    std::filesystem::path programFolder;
    if (Util::CPathHelper::GetAppPath(programFolder))
        english.LoadFile(programFolder / "lang" / "English.lang");
    // SetCurrent gets the address of a local pack, so it must be cleared on every way out. Restore
    // is declared after the pack and so runs before the pack is destroyed, but after the model is
    // gone.
    LANGPACK::CQelLangPack::SetCurrent(&english);
    struct Restore {
        ~Restore() { LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    } restore;
    Panes::CEventListModel model(session.Context(), {});
    if (!model.ReadMainTypes()) {
        error = "the event catalogue of the analysis cannot be read";
        return 1;
    }
    // The rows are built here, after the main types were read and before the export.
    model.UpdateUI();
    const Panes::EventsExportResult result =
        args.positional.empty() ? model.Export()
                                : model.Export(std::filesystem::path(args.positional.front()));
    const std::string message = Panes::CEventListModel::ExportMessage(result);
    if (!result.ok) {
        error = message + " (" + result.error + ")";
        return 1;
    }
    // The row count comes from the model, not from the written file.
    output = message + "\nrows=" + std::to_string(model.Rows().size()) + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
