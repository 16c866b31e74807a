/*
 * Saves the trend pictures of an existing analysis to a folder without showing a window. The
 * target folder is checked before anything is opened, because saving empties it. After that the
 * order matters: the study is opened, the application and system database are made ready, and only
 * then is the pane created, laid out and pictured. The saved paths go to `output`, the reasons of
 * a failure to `error`.
 */
#include "tools/src/analysis-cli/CTrendPicturesCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/COffscreenApplication.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/panes/CTrendPane.h"
#include "analysis/panes/CTrendPictures.h"

#include <filesystem>
#include <system_error>

namespace QEL::Tools::AnalysisCli {

namespace fs = std::filesystem;
using namespace VY7::Analysis;

const char* CTrendPicturesCommand::Usage() {
    return "  trend-pictures --root OUT --case GUID --name NAME OUT_DIR [--titration]\n"
           "      writes the report's trend pictures (one 1000 x 120 BMP per shown trend) into\n"
           "      OUT_DIR, which must be missing, empty or hold only such pictures\n";
}

const std::set<std::string>& CTrendPicturesCommand::Options() {
    static const std::set<std::string> options = {"root", "case", "name", "titration"};
    return options;
}

// The flag is listed in Options as well: that set names what is accepted, this one what takes no
// value.
const std::set<std::string>& CTrendPicturesCommand::Flags() {
    static const std::set<std::string> flags = {"titration"};
    return flags;
}

namespace {

// The request empties its folder; a folder of the user's is never emptied.
bool HoldsOnlyPictures(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return true;
    // A symlink is refused even if it leads to a folder of pictures, so the emptying cannot reach
    // a folder elsewhere.
    if (!fs::is_directory(folder, ec) || fs::is_symlink(folder, ec))
        return false;
    // The extension must match exactly: "a.BMP" refuses the folder, and so does a subfolder named
    // "a.bmp".
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (!entry.is_regular_file() || entry.path().extension() != ".bmp")
            return false;
    // A folder that cannot be opened gives an empty loop, which must not pass for an empty folder.
    return !ec;
}

} // namespace

int CTrendPicturesCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("root") || !args.Has("case") || !args.Has("name") || args.positional.size() != 1) {
        error = "trend-pictures takes --root OUT --case GUID --name NAME OUT_DIR [--titration]";
        return 2;
    }
    const fs::path folder = args.positional.front();
    if (!HoldsOnlyPictures(folder)) {
        error = "OUT_DIR must be missing, empty or hold only .bmp pictures: " + folder.string();
        return 1;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;

    // The curves need an application for their fonts; nothing is shown.
    const auto app = OffscreenApplication();

    AnalysisContext& context = session.Context();
    // The pane reads its colours from the system database, open in the program.
    context.m_db.OpenSystemDb(session.AppPath().GetSysDBPath());
    // Holds the last message key the pane sends, a later one replacing an earlier. It is declared
    // before the pane because the pane's callback refers to it.
    std::string box;
    Panes::CTrendPane pane(context, session.AppPath().GetTmpDir(), {},
                           [&box](const std::string& key) { box = key; });
    pane.Create();
    pane.Layout(1000, 600);
    const Panes::TrendPictureResult result =
        Panes::SaveTrendPictures(pane.TrendArea(), folder, args.Has("titration") ? 1 : 0);
    for (const fs::path& file : result.written)
        output += file.string() + "\n";
    if (!result.ok) {
        error = "trend pictures failed";
        for (const std::string& line : result.failures)
            error += "; " + line;
        return 1;
    }
    // A message alone does not fail the command; its key is printed after the files.
    if (!box.empty())
        output += "message=" + box + "\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
