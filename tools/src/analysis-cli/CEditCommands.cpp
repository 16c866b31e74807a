/*
 * Carries out single scoring edits on an existing analysis without a window. Each command checks
 * its arguments first, opens the analysis through CStudyOpening, then builds the sources that the
 * view's edit classes work on: the context, a curve container and the session as receiver of
 * messages. Wrong arguments therefore exit with 2 before a study is opened, while a refused edit
 * or an unusable study exits with 1. An edit counts as stored only when the view class returns 1.
 */
#include "tools/src/analysis-cli/CEditCommands.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/view/CChannelProperties.h"
#include "analysis/view/CCurveBuilders.h"
#include "analysis/view/CEventEdits.h"
#include "analysis/view/CMarkerCommands.h"
#include "analysis/view/CStageScoring.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdlib>
#include <map>
#include <memory>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;
using VY7::Buffer::CKXBuffer;
using VY7::Curve::CKXContainer;
using VY7::Curve::CKXCurve;

namespace {

// Accepts a whole decimal number from minimum to 1000000000 and leaves value alone on failure. A
// missing option reads as empty text and is refused like a malformed one.
bool ReadNumber(const CliArguments& args, const char* name, int minimum, int& value, std::string& error) {
    const std::string& text = args.Get(name);
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // The end pointer must reach the end of the text, so "12x" is refused. Text too large for a
    // long is clamped by strtol and still lands above the upper bound, which also keeps the cast
    // to int exact.
    if (text.empty() || *end != '\0' || number < minimum || number > 1000000000) {
        error = std::string("--") + name + " takes a whole number from " + std::to_string(minimum);
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// Names the first missing option in the order of the list. An option given with an empty value
// counts as present; ReadNumber or the command itself has to judge it.
bool HasAll(const CliArguments& args, std::initializer_list<const char*> names, const char* command,
            std::string& error) {
    for (const char* name : names)
        if (!args.Has(name)) {
            error = std::string(command) + " is missing --" + name;
            return false;
        }
    if (!args.positional.empty()) {
        error = std::string(command) + " takes no positional arguments";
        return false;
    }
    return true;
}

// Page moves without a window.
class SilentHost : public View::CIPageHost {
public:
    // The bodies are empty because there is no view to update. If the interface gains another pure
    // virtual call, it needs an empty body here too, or Score can no longer create the host.
    void SendToMainWindow(Win32::UINT) override {}
    void SeekVideo(int) override {}
    void ClearCurveSelection() override {}
    void MoveRefreshLine(int) override {}
    void LoadPage(int, int) override {}
    void SetEpochText(const std::string&) override {}
    void RefreshTimeEdits(int) override {}
    void RestoreTimeEdits() override {}
    void ShowEpochRangeWarning(int) override {}
    void SelectEventById(int) override {}
    void SelectLabelById(int) override {}
    void InvalidateCurveWindow() override {}
    void SetContainerRefreshLine(int) override {}
    void TimeBaseChanged(int) override {}
};

// The curves need an application for their fonts; nothing is shown.
std::unique_ptr<QApplication> OffscreenApplication() {
    // A platform chosen in the environment wins; offscreen is only the default. It has to be set
    // before the QApplication is constructed, which reads it then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static and outlast this function.
    static int argc = 1;
    static char name[] = "analysis-cli";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// The refusal's message key goes to standard error.
int Refused(const std::string& key, std::string& error) {
    // Makes sure that a refusal without a key still leaves words on standard error.
    error = key.empty() ? std::string("refused without a message") : key;
    return 1;
}

} // namespace

const char* CEditCommands::Usage() {
    return "  score --root OUT --case GUID --name NAME --pos S --screen S --stage CODE\n"
           "      scores the page [pos, pos + screen) seconds with a stage code as the view does\n"
           "  add-event --root OUT --case GUID --name NAME --channel CODE --from MS --to MS\n"
           "       [--type T --sub S]\n"
           "      adds an event drawn on the channel's curve (review-axis ms); default type: the\n"
           "      channel's analysed event type and its first sub-type\n"
           "  marker --root OUT --case GUID --name NAME --kind lights-off|lights-on|user --at MS\n"
           "       [--text TEXT]\n"
           "      places a technician marker\n"
           "  set-property --root OUT --case GUID --name NAME --channel CODE --label NAME --value TEXT\n"
           "      changes a channel property (its key, e.g. ANALYSIS_Properties_Zoom, or its English name)\n";
}

const std::set<std::string>& CEditCommands::ScoreOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "pos", "screen", "stage"};
    return options;
}

const std::set<std::string>& CEditCommands::AddEventOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "channel",
                                                  "from", "to",   "type", "sub"};
    return options;
}

const std::set<std::string>& CEditCommands::SetPropertyOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "channel", "label", "value"};
    return options;
}

const std::set<std::string>& CEditCommands::MarkerOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "kind", "at", "text"};
    return options;
}

int CEditCommands::Score(const CliArguments& args, std::string& output, std::string& error) {
    if (!HasAll(args, {"root", "case", "name", "pos", "screen", "stage"}, "score", error))
        return 2;
    int pos = 0;
    int screen = 0;
    int stage = 0;
    // The screen must be at least 1 second long, while the position may be 0. The chain stops at
    // the first bad number, so its message is the one reported.
    if (!ReadNumber(args, "pos", 0, pos, error) || !ReadNumber(args, "screen", 1, screen, error) ||
        !ReadNumber(args, "stage", 1, stage, error))
        return 2;
    if (stage > 255) {
        error = "--stage takes a stage code below 256";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();
    // Created before the container, so it is destroyed after it and outlives the curves.
    auto app = OffscreenApplication();
    CKXContainer container;
    View::EditSources sources;
    sources.view.context = &context;
    sources.view.container = &container;
    sources.view.screenSeconds = screen;
    sources.messages = &session;
    // The page starts at --pos with the length of --screen; the study's duration and epoch count
    // come from the opened context.
    View::PageState state{pos, screen, context.m_nDurationSeconds, context.m_fEpochCount};
    SilentHost host;
    View::CPageMover mover(host, state);
    // The refusal key is read from the session, which was set as the message receiver above.
    if (View::CStageScoring(sources).ScoreCurrentPage(stage, 0, state, mover) != 1)
        return Refused(session.LastMessage(), error);
    // Read from the state after scoring, not from --pos, so a page move made there shows in the
    // output.
    output = "position " + std::to_string(state.position) + "\n";
    return 0;
}

int CEditCommands::AddEvent(const CliArguments& args, std::string& output, std::string& error) {
    if (!HasAll(args, {"root", "case", "name", "channel", "from", "to"}, "add-event", error))
        return 2;
    // Half a pair would leave the event code incomplete, so both are given or both come from the
    // channel's defaults.
    if (args.Has("type") != args.Has("sub")) {
        error = "add-event takes --type and --sub together";
        return 2;
    }
    int channel = 0;
    int from = 0;
    int to = 0;
    // -1 marks a type not given. ReadNumber takes no type below 1, so the mark cannot clash with
    // the user's input.
    int type = -1;
    int sub = -1;
    if (!ReadNumber(args, "channel", 0, channel, error) || !ReadNumber(args, "from", 0, from, error) ||
        !ReadNumber(args, "to", 0, to, error) ||
        (args.Has("type") &&
         (!ReadNumber(args, "type", 1, type, error) || !ReadNumber(args, "sub", 0, sub, error))))
        return 2;
    // The two numbers are packed into one code below, eight bits each, hence the limit of 255. A
    // start equal to the end is let through.
    if (to < from || type > 255 || sub > 255) {
        error = "add-event takes --from not after --to and a type and sub-type below 256";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();

    // The channel code is looked up as WaveNumber, and the row found supplies the WaveIndex under
    // which the curve is known. The database is closed again before the edit begins.
    std::vector<ChannelInfoRow> rows;
    context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName);
    context.m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?", {channel}, rows);
    context.m_db.CloseAnalysisDb();
    // Anything but exactly one row leaves no clear curve to draw on.
    if (rows.size() != 1) {
        error = "channel " + std::to_string(channel) + " is not a channel of the analysis";
        return 1;
    }
    CKXBuffer signals(3605, 1, 0);
    signals.Open(context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0);
    auto app = OffscreenApplication();
    CKXContainer container;
    View::EditSources sources;
    sources.view.context = &context;
    sources.view.signals = &signals;
    sources.view.container = &container;
    sources.messages = &session;
    // Without --type the channel's analysed event type is used, together with the first sub-type
    // listed for it in the analysis database.
    if (type < 0) {
        View::CCurveBuilders builders(sources.view, &session);
        type = builders.GetAnalysedEventType(std::to_string(channel));
        std::vector<EventSubtypeRow> subtypes;
        context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName);
        if (type >= 0)
            context.m_db.SelectEventSubtypes(
                "SELECT * FROM EventTypeToEventSubtype WHERE EventType_Number = ? "
                "ORDER BY EventType_SubtypeNumber ASC",
                {type}, subtypes);
        context.m_db.CloseAnalysisDb();
        // Covers both cases: a channel without an analysed type, where the query was skipped, and
        // a type without sub-types.
        if (subtypes.empty()) {
            error =
                "channel " + std::to_string(channel) + " has no default event type; give --type and --sub";
            return 1;
        }
        sub = std::atoi(subtypes.front().EventType_SubtypeNumber.c_str());
    }
    // Curves are addressed by WaveIndex, channels by WaveNumber; this map leads from one to the
    // other. The sources hold only a pointer to it, so it must live as long as the edits use them.
    const auto curveId = static_cast<unsigned>(rows.front().WaveIndex);
    const std::map<unsigned, int> curveWave{{curveId, channel}};
    sources.curveWave = &curveWave;
    CKXCurve* curve = container.AddCurve(curveId, CKXCurve::TypeWaveform, 1);
    if (curve == nullptr) {
        error = "no curve for WaveIndex " + std::to_string(curveId);
        return 1;
    }
    View::CEventEdits edits(sources);
    // The type goes in the high byte and the sub-type in the low one: type 3 with sub-type 2 gives
    // 3 * 256 + 2 = 770.
    VY7::Curve::Element::CKXEvent event(0, static_cast<unsigned>((type << 8) | sub), 0, from, to);
    if (edits.EventChange(curve, &event, nullptr) != 1)
        return Refused(edits.LastRefusal(), error);
    // The ID is asked for only after EventChange has accepted the event.
    output = "stored " + std::to_string(event.GetID()) + "\n";
    return 0;
}

int CEditCommands::Marker(const CliArguments& args, std::string& output, std::string& error) {
    if (!HasAll(args, {"root", "case", "name", "kind", "at"}, "marker", error))
        return 2;
    const std::string& kind = args.Get("kind");
    int at = 0;
    if (!ReadNumber(args, "at", 0, at, error))
        return 2;
    // Checked before the study is opened, so the code further down can treat whatever is not
    // "user" or "lights-on" as lights-off.
    if (kind != "lights-off" && kind != "lights-on" && kind != "user") {
        error = "--kind takes lights-off, lights-on or user";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();
    auto app = OffscreenApplication();
    CKXContainer container;
    View::EditSources sources;
    sources.view.context = &context;
    sources.view.container = &container;
    sources.messages = &session;
    View::CMarkerCommands markers(sources);
    int stored = 0;
    // A user marker carries its own text and needs no catalogue entry. "Marker" stands in only
    // when --text is absent; an empty --text is passed on as given.
    if (kind == "user") {
        stored = markers.AddUserMarker(args.Has("text") ? args.Get("text") : std::string("Marker"), at);
    } else {
        const int subtype =
            kind == "lights-on" ? View::CMarkerCommands::kLightsOn : View::CMarkerCommands::kLightsOff;
        context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName);
        // The lights markers are placed by command number, so the sub-type is first translated
        // into its MessageID. The query puts the highest MessageID first when several rows match.
        const int command = context.m_db.QueryInt("SELECT MessageID FROM TechnicianMarkerTable WHERE "
                                                  "EventType_SubtypeNumber = ? ORDER BY MessageID DESC",
                                                  {subtype});
        context.m_db.CloseAnalysisDb();
        // A negative number means that no command was found, and nothing is placed.
        if (command < 0) {
            error = "the marker catalogue has no " + kind + " marker";
            return 1;
        }
        stored = markers.PlaceMarker(command, at, nullptr);
    }
    if (stored != 1)
        return Refused(markers.LastRefusal(), error);
    output = "stored\n";
    return 0;
}

int CEditCommands::SetProperty(const CliArguments& args, std::string& output, std::string& error) {
    if (!HasAll(args, {"root", "case", "name", "channel", "label", "value"}, "set-property", error))
        return 2;
    int channel = 0;
    if (!ReadNumber(args, "channel", 0, channel, error))
        return 2;
    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();
    // As in AddEvent, the channel must match exactly one row, whose WaveIndex names the curve.
    std::vector<ChannelInfoRow> rows;
    context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName);
    context.m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?", {channel}, rows);
    context.m_db.CloseAnalysisDb();
    if (rows.size() != 1) {
        error = "channel " + std::to_string(channel) + " is not a channel of the analysis";
        return 1;
    }
    CKXBuffer signals(3605, 1, 0);
    signals.Open(context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0);
    auto app = OffscreenApplication();
    CKXContainer container;
    View::EditSources sources;
    sources.view.context = &context;
    sources.view.signals = &signals;
    sources.view.container = &container;
    sources.messages = &session;
    // The curve as the view builds it, so the limits start from its range.
    View::CCurveBuilders(sources.view, &session).AddCurveByKind(rows.front(), 2000, 32000);
    const auto curveId = static_cast<unsigned>(rows.front().WaveIndex);
    // Whether the builder made a curve for this kind of channel shows only by asking the container
    // for it.
    if (container.GetCurveByID(curveId) == nullptr) {
        error = "no curve for WaveIndex " + std::to_string(curveId);
        return 1;
    }
    const std::map<unsigned, int> curveWave{{curveId, channel}};
    sources.curveWave = &curveWave;
    View::CChannelProperties properties(sources);
    // The key itself or its English name.
    std::string key;
    // The loop runs to the end, so if two properties shared an English name the later key would
    // count.
    for (const std::string& k : View::CChannelProperties::PropertyKeys())
        if (args.Get("label") == k || args.Get("label") == session.Lang()[k])
            key = k;
    const std::string& label = args.Get("label");
    // An unknown label leaves the key empty, and ApplyProperty is then not called at all. The
    // error falls back to "no such property" with the label, as there is no refusal text to show.
    const int stored = key.empty() ? 0 : properties.ApplyProperty(channel, key, args.Get("value"));
    if (stored != 1)
        return Refused(properties.LastRefusal().empty() ? std::string("no such property: ") + label
                                                        : properties.LastRefusal(),
                       error);
    output = "stored\n";
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
