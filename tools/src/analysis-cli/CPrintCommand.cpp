/*
 * Shows an analysis in the signal view's window and writes that page to a file, as a PDF or as a
 * picture. Both commands share WithView, which checks the arguments, opens the study, builds the
 * view, applies time base and position, and then calls the writer it was given. The writers differ
 * only in the last step. The order matters: the application must exist before the window, and the
 * view must have loaded the recording before it can be moved.
 */
#include "tools/src/analysis-cli/CPrintCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/COffscreenApplication.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/view/CPagePosition.h"
#include "analysis/view/window/CAnalysisView.h"
#include "foundation/utility/CPathHelper.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CWindowPicture.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;

const char* CPrintCommand::Usage() {
    return "  print --root OUT --case GUID --name NAME --out FILE.pdf [--pos S --timebase S]\n"
           "      prints the page of the signal view as one landscape A4 PDF page\n"
           "  view-shot --root OUT --case GUID --name NAME --out FILE.png [--pos S --timebase S]\n"
           "      saves a picture of the signal view's window at that page (1600 x 900)\n";
}

const std::set<std::string>& CPrintCommand::Options() {
    static const std::set<std::string> options = {"root", "case", "name", "out", "pos", "timebase"};
    return options;
}

namespace {

// Gives the fallback when the option is absent. atoi does not report errors: text without leading
// digits counts as 0, and "30x" counts as 30.
int Number(const CliArguments& args, const char* name, int fallback) {
    return args.Has(name) ? std::atoi(args.Get(name).c_str()) : fallback;
}

// `write` gets the view, the target path and a text for the reason, and returns true on success.
// Being a template parameter, it can be any callable, such as the two lambdas below.
template <typename Write>
int WithView(const CliArguments& args, std::string& output, std::string& error, Write write) {
    if (!args.Has("root") || !args.Has("case") || !args.Has("name") || !args.Has("out")) {
        error = "takes --root OUT --case GUID --name NAME --out FILE [--pos S --timebase S]";
        return 2;
    }
    int timeBaseCommand = 0;
    if (args.Has("timebase")) {
        // The view takes a time base as a command number, so the seconds are translated by trying
        // each command in the range. For --timebase 30 the command whose TimeBaseSeconds is 30 is
        // kept. 0 stands for no command, both for a missing option and for a failed search.
        for (int c = View::PagePosition::kCmdTimeBaseFirst; c <= View::PagePosition::kCmdTimeBaseLast; ++c)
            if (View::PagePosition::TimeBaseSeconds(c) == Number(args, "timebase", 0))
                timeBaseCommand = c;
        if (timeBaseCommand == 0) {
            error = "--timebase is one of 1 2 5 10 15 20 30 60 120 180 240 300 600 900 1200 1800 3600";
            return 2;
        }
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    // Declared before the view, so it is destroyed after it: Qt widgets must not outlive their
    // application.
    const auto app = OffscreenApplication();

    // The view's texts in English, from the language files beside the program.
    LANGPACK::CQelLangPack lang;
    std::filesystem::path programFolder;
    std::error_code code;
    if (Util::CPathHelper::GetAppPath(programFolder) &&
        std::filesystem::is_regular_file(programFolder / "lang" / "English.lang", code) &&
        lang.LoadFile(programFolder / "lang" / "English.lang"))
        LANGPACK::CQelLangPack::SetCurrent(&lang);
    // SetCurrent was given the address of a local, so the pointer has to be cleared on every way
    // out, early returns included. Locals are destroyed in reverse order: first the view, then
    // this guard, then `lang`.
    struct ResetLanguage {
        ~ResetLanguage() { LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    } resetLanguage;

    AnalysisContext& context = session.Context();
    context.m_db.OpenSystemDb(session.AppPath().GetSysDBPath());
    View::CAnalysisView view(context);
    view.resize(1600, 900);
    view.show();
    // Lets Qt deliver the pending show and resize events, so the view has its final size when the
    // recording is loaded.
    QApplication::processEvents();
    if (!view.OnInitialUpdate()) {
        error = "the recording of the study cannot be opened";
        return 1;
    }
    if (timeBaseCommand != 0)
        view.OnCommand(timeBaseCommand);
    // The mover takes a distance, not a target. With the page at 40 s, --pos 100 moves it by 60; a
    // smaller --pos gives a negative distance. The time base is set before this, so the distance
    // is taken from the position that holds afterwards.
    if (args.Has("pos"))
        view.Mover().MoveBySeconds(Number(args, "pos", 0) - view.Page().position);
    // Events caused by the time base and the move are handled before the page is written.
    QApplication::processEvents();
    std::string why;
    if (!write(view, std::filesystem::path(args.Get("out")), why)) {
        error = "cannot write " + args.Get("out") + (why.empty() ? "" : ": " + why);
        return 1;
    }
    // Position and seconds per screen are read back from the view, so the message tells what was
    // written even when the options were left out.
    output = args.Get("out") + " at " + std::to_string(view.Page().position) + " s, " +
             std::to_string(view.Page().screenSeconds) + " s per screen\n";
    return 0;
}

} // namespace

int CPrintCommand::Print(const CliArguments& args, std::string& output, std::string& error) {
    return WithView(args, output, error,
                    [](View::CAnalysisView& view, const std::filesystem::path& out, std::string& why) {
                        return view.PrintToPdf(out, why) == 1;
                    });
}

int CPrintCommand::Shot(const CliArguments& args, std::string& output, std::string& error) {
    return WithView(args, output, error,
                    [](View::CAnalysisView& view, const std::filesystem::path& out, std::string& why) {
                        return QEL::UI::CWindowPicture::SavePng(&view, out, why) == 1;
                    });
}

} // namespace QEL::Tools::AnalysisCli
