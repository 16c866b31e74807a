// review-probe's scoring commands: the editing commands of the review
// controller and its curve handler on a record folder of make-study, and
// pictures of a context menu and of the add-marker dialog.

#include "tools/src/review-probe/EditCommands.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"
#include "curve/CKXLabel.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/dialogs/CAddTechnicianMarkerDlg.h"
#include "suitecommon/review/CHisCurveHandler.h"
#include "suitecommon/review/CReviewMenu.h"
#include "tools/src/review-probe/CReviewSession.h"

#include <QLineEdit>
#include <QMenu>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace QEL::Tools::ReviewProbe {

using namespace QEL::VY7;
using Common::CHisCurveController;

namespace {

// The message keys the commands can meet; a box prints as its key.
const char* const kKeys[] = {"ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON", "ANALYSIS_LIGHT_ON_EXIST",
                             "ANALYSIS_LIGHT_OFF_EXIST", "common_technicianmarker_many",
                             "common_event_time_out_range"};

// Records message boxes as keys while it lives.
class MessageRecorder {
public:
    // Installs a hook that answers each box with Ok, so a command does not wait for a user. The
    // hook compares the shown text with the translation of each known key, and a text that matches
    // none is recorded as it is. It holds `this`, which is why the class cannot be copied.
    MessageRecorder() {
        UI::CMessageBox::SetAnswerHook([this](const UI::MessageBoxRequest& request) {
            std::string key = request.text;
            for (const char* candidate : kKeys)
                if (LANGPACK::Tr(candidate) == request.text)
                    key = candidate;
            m_keys.push_back(key);
            return UI::MessageAnswer::Ok;
        });
    }
    // The hook is cleared and no earlier one is put back, so two recorders must not overlap.
    ~MessageRecorder() { UI::CMessageBox::SetAnswerHook(nullptr); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    const std::vector<std::string>& Keys() const { return m_keys; }

private:
    // Kept in the order of the boxes; PrintOutcome reports the first.
    std::vector<std::string> m_keys;
};

// A handler that never opens a menu: tools read the menu it built.
class SilentHandler : public Common::CHisCurveHandler {
public:
    using CHisCurveHandler::CHisCurveHandler;

protected:
    // The answer 0 is the number that MenuCommand treats as a separator, so it names no entry of
    // the menu.
    unsigned ShowMenu(const Common::ReviewMenu&, QPoint) override { return 0; }
};

// Errors go to stderr and leave stdout to the results. The 1 returned is the exit code of a
// command that failed, as opposed to 2 for wrong arguments.
int Fail(const std::string& why) {
    std::fprintf(stderr, "review-probe: %s\n", why.c_str());
    return 1;
}

// Takes a whole decimal number from 0 to 0x7FFFFFFF. "12a" fails because `end` stops at the
// letter, and the range is checked on the long before it is narrowed. On failure `value` keeps
// what it had.
bool Number(const char* text, int& value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || v < 0 || v > 0x7FFFFFFF)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The curve that holds the event, and the event; null when none does.
Curve::CKXCurve* FindEvent(CReviewSession& session, unsigned id, Curve::Element::CKXEvent*& event) {
    int count = 0;
    Curve::CKXCurve* const* curves = session.Signal().GetAllCurves(count);
    // Only the signal window's curves are searched, and the first one that knows the ID wins.
    for (int i = 0; i < count; ++i)
        if ((event = curves[i]->GetEventByID(id)) != nullptr)
            return curves[i];
    event = nullptr;
    return nullptr;
}

// Prints the change that the controller last noted as kind, action and record ID. The kind decides
// what the untyped record points to: 1 an event, 2 a technician marker. The ID is 0 when there is
// no record or the kind is another one.
void PrintBox(CHisCurveController& controller) {
    int kind = 0;
    int action = 0;
    void* record = nullptr;
    controller.GetEventorMarkerChange(kind, action, record);
    int id = 0;
    if (record != nullptr && kind == 1)
        id = static_cast<Entity::EventsLog*>(record)->ID;
    else if (record != nullptr && kind == 2)
        id = static_cast<Entity::TechnMarkerLog*>(record)->ID;
    std::printf("box %d %d %d\n", kind, action, id);
}

// A message box outranks the stored flag, so a command that raised one prints as refused with its
// first key. A bare "refused" means that nothing was stored and no box appeared.
void PrintOutcome(const MessageRecorder& messages, bool stored, int id) {
    if (!messages.Keys().empty())
        std::printf("refused %s\n", messages.Keys().front().c_str());
    else if (stored)
        std::printf("stored %d\n", id);
    else
        std::puts("refused");
}

// The page is 30 seconds wide, the length of one sleep epoch.
bool OpenSession(CReviewSession& session, const char* folder, std::string& error) {
    return session.Open(folder, 30000, error) == 1;
}

} // namespace

// Expects the folder in argv[2], "delete-event" in argv[3] and the event ID in argv[4], checked
// before the study is opened.
int EditCommand(int argc, char** argv) {
    int id = 0;
    if (argc != 5 || std::string_view(argv[3]) != "delete-event" || !Number(argv[4], id))
        return 2;
    CReviewSession session;
    std::string error;
    if (!OpenSession(session, argv[2], error))
        return Fail(error);
    Curve::Element::CKXEvent* event = nullptr;
    Curve::CKXCurve* curve = FindEvent(session, static_cast<unsigned>(id), event);
    if (curve == nullptr)
        return Fail("no event " + std::to_string(id) + " on the curves");
    // Sends the command that the context menu would send. PrintBox then reads the result from the
    // controller, and `event` is not used again.
    session.Controller().OnMenuEventChange(curve, event, CHisCurveController::ID_CURVE_DELETE_EVENT);
    PrintBox(session.Controller());
    return 0;
}

// Tries to add a lights-on marker either before or after the study's first listed lights-off
// marker and prints whether the controller took it.
int MarkerCommand(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::string_view what = argv[3];
    if (what != "lights-on-before-off" && what != "lights-on-after-off")
        return 2;
    CReviewSession session;
    std::string error;
    if (!OpenSession(session, argv[2], error))
        return Fail(error);
    // The path comes from the common module, where Open registered it, so this query needs the
    // opened session.
    std::vector<Entity::TechnMarkerLog> off;
    DAL::CTechnicianMarkerLogDao(Common::GetCommonAppPath()->GetAnalysisDBPath())
        .GetMarkerBySubType(CHisCurveController::kLightsOff, off);
    if (off.empty())
        return Fail("the study has no lights-off marker");
    int message = 0;
    // The menu command for a marker is built from its message number, which is looked up in the
    // rules. If several rows match, the last one counts.
    for (const auto& row : session.Controller().GetRules().m_technMarkers)
        if (row.EventType_SubtypeNumber == CHisCurveController::kLightsOn)
            message = row.MessageID;
    // With lights-off at 5000 ms the two cases ask for 4000 and 65000 ms.
    const int time = what == "lights-on-before-off" ? off.front().Time - 1000 : off.front().Time + 60000;
    // Made after the session is open, so only boxes raised by the marker command are recorded.
    MessageRecorder messages;
    // Empties the noted change first, so that what is read back below stems from this command.
    session.Controller().SetEventorMarkerChange(0, 0, nullptr);
    session.Controller().OnMenuLabelChange(
        nullptr, time, CHisCurveController::kMenuCommandBase + static_cast<unsigned>(message));
    int kind = 0;
    int action = 0;
    void* record = nullptr;
    session.Controller().GetEventorMarkerChange(kind, action, record);
    // Kind 2 with action 1 is what counts as a stored marker here.
    PrintOutcome(messages, kind == 2 && action == 1,
                 record ? static_cast<Entity::TechnMarkerLog*>(record)->ID : 0);
    return 0;
}

// Draws a respiratory event on the Flow curve, exactly at the rule's minimum length or just under
// it, and prints whether the handler kept it.
int DrawCommand(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::string_view what = argv[3];
    if (what != "resp-below-min" && what != "resp-at-min")
        return 2;
    CReviewSession session;
    std::string error;
    if (!OpenSession(session, argv[2], error))
        return Fail(error);
    auto& controller = session.Controller();
    Curve::CKXCurve* flow = controller.GetCurveByDataID(6);
    if (flow == nullptr)
        return Fail("the study has no Flow curve");
    // The rule is in seconds and the curve in milliseconds. A MinTime of 10 gives 10000 at the
    // minimum and 9999 below it.
    const int length = controller.GetRules().m_ruleRes.MinTime * 1000 - (what == "resp-below-min" ? 1 : 0);
    // A free stretch of the first page, as a mouse would draw it.
    const int start = session.Signal().GetHAxisMin() + 1000;
    // The new event starts with ID 0 and the packed type 0x501, type 5 with subtype 1, as
    // LoadScoring builds it.
    Curve::Element::CKXEvent* event =
        flow->AddEvent(Curve::CKXCurve::EventGroup0, 0x501, 0, start, start + length);
    Common::CHisCurveHandler handler(&controller);
    MessageRecorder messages;
    // The handler decides on the drawn event as it would after a mouse stroke. The event is asked
    // for its ID only when it was kept.
    const int kept = handler.EventChange(flow, event, nullptr);
    PrintOutcome(messages, kept == 1, kept ? static_cast<int>(event->GetID()) : 0);
    return 0;
}

int MenuCommand(int argc, char** argv) {
    if (argc < 3)
        return 2;
    // Stays -1 without --event, which selects the menu of the curve instead of an event's menu.
    // Number takes no negative value, so the two cases cannot mix.
    int eventId = -1;
    std::string screenshot;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--event" && i + 1 < argc) {
            if (!Number(argv[++i], eventId))
                return 2;
        } else if (arg == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            return 2;
        }
    }
    CReviewSession session;
    std::string error;
    if (!OpenSession(session, argv[2], error))
        return Fail(error);
    // The handler builds its menu without opening it, and the entries are read back through
    // GetLastMenu. For the same reason the positions passed below are empty points.
    SilentHandler handler(&session.Controller());
    if (eventId >= 0) {
        Curve::Element::CKXEvent* event = nullptr;
        Curve::CKXCurve* curve = FindEvent(session, static_cast<unsigned>(eventId), event);
        if (curve == nullptr)
            return Fail("no event " + std::to_string(eventId) + " on the curves");
        handler.ContextMenuOnEvent(curve, event, QPoint());
    } else {
        handler.ContextMenuOnCurve(session.Controller().GetCurveByDataID(6), QPoint(), 0);
    }
    // An entry with command 0 is a separator and has no text to print.
    for (const auto& item : handler.GetLastMenu()) {
        if (item.command == 0)
            std::puts("separator");
        else
            std::printf("item %u %s\n", item.command, item.text.c_str());
    }
    if (!screenshot.empty()) {
        // The picture comes from a menu filled with the same entries. It is never run, so it must
        // be sized by hand before the grab.
        QMenu popup;
        Common::CReviewMenu::Fill(popup, handler.GetLastMenu());
        popup.adjustSize();
        if (!popup.grab().save(QString::fromStdString(screenshot), "PNG"))
            return Fail("cannot write " + screenshot);
    }
    return 0;
}

// Needs no study, so argv[2] is already the --screenshot option and argv[3] the file.
int AddMarkerDialogCommand(int argc, char** argv) {
    if (argc != 4 || std::string_view(argv[2]) != "--screenshot")
        return 2;
    Common::CAddTechnicianMarkerDlg dialog;
    // A sample text, so that the picture shows the edit field in use.
    dialog.GetEdit()->setText(QStringLiteral("Patient turned to the left"));
    dialog.adjustSize();
    if (!dialog.grab().save(QString::fromUtf8(argv[3]), "PNG"))
        return Fail(std::string("cannot write ") + argv[3]);
    return 0;
}

} // namespace QEL::Tools::ReviewProbe
