// review-probe: the review controllers' logic on a study, for outside checks.
//   review-probe live --span MS --ids ID... --rate HZ
//   review-probe open OUT [--span MS] [--page N] [--jump-after-end] [--screenshot FILE]
//   review-probe baddata OUT
//   review-probe edit OUT delete-event ID
//   review-probe marker OUT lights-on-before-off|lights-on-after-off
//   review-probe draw OUT resp-below-min|resp-at-min
//   review-probe menu OUT [--event ID] [--screenshot FILE]
//   review-probe add-marker-dialog --screenshot FILE
//   review-probe events-txt OUT FILE
//   review-probe panes OUT --screenshot DIR
// Exit codes: 0 done, 1 the study could not be opened or the picture written, 2 usage.

#include "tools/src/review-probe/CReviewSession.h"
#include "tools/src/review-probe/EditCommands.h"
#include "tools/src/review-probe/PaneCommands.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/entity/ChannelInfo.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/CCurveController.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace QEL::VY7;
using QEL::Tools::ReviewProbe::CReviewSession;

namespace {

// Printed to stdout with exit code 0 for --help, and to stderr below the reason by Usage(). It
// also spells out each command's output lines, so a changed printf in a command needs the same
// change here.
constexpr const char* kUsage =
    "usage: review-probe live --span MS --ids ID... --rate HZ\n"
    "       review-probe open OUT [--span MS] [--page N] [--jump-after-end] [--screenshot FILE]\n"
    "       review-probe baddata OUT\n"
    "       review-probe edit OUT delete-event ID\n"
    "       review-probe marker OUT lights-on-before-off|lights-on-after-off\n"
    "       review-probe draw OUT resp-below-min|resp-at-min\n"
    "       review-probe menu OUT [--event ID] [--screenshot FILE]\n"
    "       review-probe add-marker-dialog --screenshot FILE\n"
    "       review-probe events-txt OUT FILE\n"
    "       review-probe panes OUT --screenshot DIR\n"
    "\n"
    "live     point-buffer sizes of live curves: one line 'id I max M del D' per id\n"
    "open     opens the record folder OUT (tools/make-study OUT) as a review host does and\n"
    "         prints 'pages P epochs E'; --page N shows the N-th page (from 1) and prints\n"
    "         'page N from MS to MS'; --jump-after-end tries the end of the review range and\n"
    "         prints 'ignored' or 'moved'; --screenshot saves the page and the hypnogram\n"
    "baddata  every curve's default event (group and type) before, during and after the\n"
    "         bad-data mode: 'STATE LABEL CODE group G type 0xT'\n"
    "edit     deletes the event ID through the curve menu's command and prints the change\n"
    "         box 'box KIND ACTION ID'\n"
    "marker   places a lights-on marker a second before or a minute after the lights-off\n"
    "         marker: 'stored ID' or 'refused KEY' (the message's language key)\n"
    "draw     draws a respiratory event on Flow a millisecond shorter than, or exactly,\n"
    "         the rules' minimum: 'stored ID' or 'refused KEY'\n"
    "menu     the context menu of the event ID (else of the Flow curve): 'item COMMAND TEXT'\n"
    "         or 'separator' per line; --screenshot draws it\n"
    "add-marker-dialog  draws the add-marker dialog with a sample text\n"
    "events-txt  exports the event list of OUT to FILE as Events.txt and prints 'rows N'\n"
    "panes    draws the event, technician-marker, HRV and channel property panes filled\n"
    "         from OUT into DIR (one PNG each, their paths printed)\n";

// Parses a whole decimal number and accepts it from low to high, both ends included. On failure
// `value` keeps what it held, so a caller's preset of -1 or 0 survives.
bool Whole(const char* text, long long low, long long high, int& value) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // An empty text needs its own test: strtoll stops at once with `end` on the terminator, which
    // alone looks like a complete number. With "30s", `end` stops at the 's' and the text is
    // refused instead of being read as 30.
    if (*text == '\0' || *end != '\0' || errno != 0 || v < low || v > high)
        return false;
    // The cast loses nothing because the callers' limits fit an int; the largest is 86400000.
    value = static_cast<int>(v);
    return true;
}

// Returns the usage exit code itself, so a command can leave with `return Usage(...)` at the point
// where an argument fails.
int Usage(const char* why) {
    std::fprintf(stderr, "review-probe: %s\n%s", why, kUsage);
    return 2;
}

// Works without a record folder: it builds a channel list in memory, binds it to a window in
// real-time mode and asks the curve controller for the point-buffer sizes. Arguments are checked
// in full first, so a usage error prints no result lines.
int Live(int argc, char** argv) {
    int span = -1;
    int rate = -1;
    std::vector<int> ids;
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option given last, without its value, fails the i + 1 < argc test and ends in the
        // "unexpected argument" branch.
        if (arg == "--span" && i + 1 < argc) {
            if (!Whole(argv[++i], 1, 24LL * 3600000, span))
                return Usage("--span takes 1 to 86400000 ms");
        } else if (arg == "--rate" && i + 1 < argc) {
            if (!Whole(argv[++i], 1, 100000, rate))
                return Usage("--rate takes 1 to 100000 Hz");
        } else if (arg == "--ids") {
            // Ids are taken until an argument starts with two dashes, so "--ids 0 5 --rate 200"
            // gives 0 and 5. A single dash does not end the list: "-1" is read as an id and
            // refused by the range check.
            while (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0) {
                int id = 0;
                if (!Whole(argv[++i], 0, Curve::CKXContainer::kMaxCurves - 1, id))
                    return Usage("curve ids are 0 to 63");
                ids.push_back(id);
            }
        } else {
            return Usage(("unexpected argument " + std::string(arg)).c_str());
        }
    }
    // Accepted values start at 1, so a negative span or rate means the option was not given. An
    // --ids with no number after it also ends here, with an empty list.
    if (span < 0 || rate < 0 || ids.empty())
        return Usage("live needs --span, --ids and --rate");
    // One channel per curve id, all at the rate, shown as the live view does.
    std::vector<Entity::ChannelInfo> definitions;
    std::vector<std::uint32_t> protocol;
    // Every curve slot gets a channel, not just the requested ones, so each id that passed the
    // range check has one at its own index. Id 5, for example, is the sixth definition and has
    // wave number 1005.
    for (int id = 0; id < Curve::CKXContainer::kMaxCurves; ++id) {
        Entity::ChannelInfo info;
        info.WaveNumber = 1000 + id;
        info.WaveSampleFrequency = rate;
        info.Zoom = 1.0;
        info.K = 1.0;
        // No display filters.
        info.LowPassFrequencyCurrent = -1;
        info.HighPassFrequencyCurrent = -1;
        definitions.push_back(info);
        // The protocol names the same wave numbers in the same order as the definitions, so the
        // filter below is given the complete list.
        protocol.push_back(static_cast<std::uint32_t>(info.WaveNumber));
    }
    CVY7ChannelHistory channels;
    channels.LoadChannels(definitions);
    channels.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
    Curve::CKXContainer window;
    window.SetDrawMode(Curve::CBaseCurve::Realtime);
    window.SetHAxisRange(0, span);
    Common::CCurveController controller;
    // The controller is handed the addresses of the window and the channels. Both are declared
    // before it and so are destroyed after it; keep that order. The channels are loaded and the
    // window has its mode and range by this point.
    controller.InitCurve(&window, &channels);
    // Lines come out in the order the ids were given, and an id given twice is printed twice.
    for (int id : ids) {
        int max = 0;
        int del = 0;
        controller.GetMaxAndDelPoint(static_cast<unsigned>(id), span, max, del);
        std::printf("id %d max %d del %d\n", id, max, del);
    }
    return 0;
}

// Reads all options before opening the study, so a wrong argument returns 2 without touching the
// folder. The actions then run in a fixed order, whatever the order of the options: page, jump,
// screenshot.
int Open(int argc, char** argv) {
    // A leading "--" means the folder was left out and an option stands in its place.
    if (argc < 3 || std::string_view(argv[2]).rfind("--", 0) == 0)
        return Usage("open needs the record folder");
    int span = 30000;
    // 0 means no page was asked for, since --page accepts numbers from 1.
    int page = 0;
    bool afterEnd = false;
    std::string screenshot;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--span" && i + 1 < argc) {
            if (!Whole(argv[++i], 1000, 24LL * 3600000, span))
                return Usage("--span takes 1000 to 86400000 ms");
        } else if (arg == "--page" && i + 1 < argc) {
            if (!Whole(argv[++i], 1, 1000000, page))
                return Usage("--page takes a page number from 1");
        } else if (arg == "--jump-after-end") {
            afterEnd = true;
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            return Usage(("unexpected argument " + std::string(arg)).c_str());
        }
    }
    CReviewSession session;
    std::string error;
    // An open failure is not a usage error: the session's own message is printed and the code is
    // 1.
    if (!session.Open(argv[2], span, error)) {
        std::fprintf(stderr, "review-probe: %s\n", error.c_str());
        return 1;
    }
    auto& controller = session.Controller();
    std::printf("pages %d epochs %d\n", controller.GetTotalPage(), controller.GetTotalEpoch());
    if (page > 0) {
        // The command line counts pages from 1 and the controller from 0, so --page 3 jumps to
        // index 2. The line printed next reads the page and range back from the controller and the
        // window, so it shows where the view really is, not what was requested.
        controller.JumpToPage(page - 1);
        std::printf("page %d from %d to %d\n", controller.GetCurPage() + 1, session.Signal().GetHAxisMin(),
                    session.Signal().GetHAxisMax());
    }
    if (afterEnd) {
        const int before = session.Signal().GetHAxisMin();
        const int moved = controller.JumpToTime(controller.GetReviewMax());
        // Both signs must agree for "ignored": the call returned 0 and the left edge of the signal
        // window stayed where it was. A change in either one is reported as "moved".
        std::puts(moved == 0 && session.Signal().GetHAxisMin() == before ? "ignored" : "moved");
    }
    // Saved last, so the picture shows the view after --page and --jump-after-end.
    if (!screenshot.empty() && !session.SaveScreenshot(screenshot)) {
        std::fprintf(stderr, "review-probe: cannot write %s\n", screenshot.c_str());
        return 1;
    }
    return 0;
}

// Prints one line per curve in the window's order, with `state` as the first word, so that the
// three listings of BadData can be compared line by line.
void PrintDefaults(const char* state, Curve::CKXContainer& window) {
    int count = 0;
    Curve::CKXCurve* const* curves = window.GetAllCurves(count);
    for (int i = 0; i < count; ++i) {
        const auto* info = Common::CCurveController::ChannelOf(curves[i]);
        // A curve without a channel is still listed, with "?" as its label and 0 as its number,
        // which keeps the line count equal to the curve count.
        std::printf("%s %s %d group %d type 0x%X\n", state, info ? info->WaveLabel.c_str() : "?",
                    info ? info->WaveNumber : 0, static_cast<int>(curves[i]->GetDefaultEventGroup()),
                    curves[i]->GetDefaultEventType());
    }
}

// Lists the defaults of the same session three times, around switching the bad-data mode on and
// off, so a difference between "before" and "after" shows a default that was not restored.
int BadData(int argc, char** argv) {
    if (argc != 3)
        return Usage("baddata takes the record folder only");
    CReviewSession session;
    std::string error;
    if (!session.Open(argv[2], 30000, error)) {
        std::fprintf(stderr, "review-probe: %s\n", error.c_str());
        return 1;
    }
    PrintDefaults("before", session.Signal());
    session.Controller().BadDataSelect(1);
    PrintDefaults("during", session.Signal());
    session.Controller().BadDataSelect(0);
    PrintDefaults("after", session.Signal());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("a command is required");
    const std::string_view command = argv[1];
    // Answered before the QApplication exists, so the help needs no platform plugin.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. The offscreen platform lets the tool run without a display; a value already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes argc by reference and removes the options it knows from argv, so the
    // commands below see the arguments without them. `command` still points at its text, as only
    // the pointer array is rearranged.
    QApplication app(argc, argv);
    // The English texts beside the program, as the suite's programs load them.
    QEL::LANGPACK::CQelLangPack language;
    // applicationDirPath() needs the application object, so this stays below it. If the file does
    // not load, the commands run without a current language pack being set. `language` is a local
    // of main and so outlives every command that may use it.
    if (language.LoadFile(QCoreApplication::applicationDirPath().toStdString() + "/lang/English.lang"))
        QEL::LANGPACK::CQelLangPack::SetCurrent(&language);
    if (command == "live")
        return Live(argc, argv);
    if (command == "open")
        return Open(argc, argv);
    if (command == "baddata")
        return BadData(argc, argv);
    using namespace QEL::Tools::ReviewProbe;
    // These commands share one signature, so the name only selects a function pointer; nullptr
    // marks a name that none of them has. A new command of this kind needs a branch here and a
    // line in kUsage.
    int (*scoring)(int, char**) = command == "edit"                ? EditCommand
                                  : command == "marker"            ? MarkerCommand
                                  : command == "draw"              ? DrawCommand
                                  : command == "menu"              ? MenuCommand
                                  : command == "add-marker-dialog" ? AddMarkerDialogCommand
                                  : command == "events-txt"        ? EventsTxtCommand
                                  : command == "panes"             ? PanesCommand
                                                                   : nullptr;
    if (scoring != nullptr) {
        const int code = scoring(argc, argv);
        // These commands return 2 without printing the usage, so it is added here. Live, Open and
        // BadData call Usage() themselves and are returned directly above, which keeps the text
        // from appearing twice.
        return code == 2 ? Usage(("bad arguments for " + std::string(command)).c_str()) : code;
    }
    return Usage(("unknown command " + std::string(command)).c_str());
}
