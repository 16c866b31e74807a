// The review controller's editing commands: event sub-types and deletion,
// technician markers (place, re-type, delete, user-defined types) and the
// change box the host forwards to its list panes.

#include "suitecommon/review/CHisCurveController.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/dialogs/CAddTechnicianMarkerDlg.h"

#include <QWidget>

#include <system_error>

namespace QEL::VY7::Common {

namespace fs = std::filesystem;
using QEL::VY7::Curve::COLORREF;
using QEL::VY7::Curve::Element::CKXEvent;
using QEL::VY7::Curve::Element::CKXLabel;

namespace {

// High byte of a marker's type code: with sub-type 12, TypeCode gives 0x90C.
constexpr int kMarkerMainType = 9;
constexpr int kUserMarkerType = 3;
// AddUserTechnicianMarker puts this colour both in the catalogue row, from which UpdateElementAttr
// takes it again later, and straight into the container. The two must agree, or a user marker
// would change colour at the next attribute refresh.
constexpr COLORREF kUserMarkerColour = 255;
constexpr int kTechnicianMarkerProperty = 4;

// Empty when no path is set or the database does not exist, so callers test empty() before they
// build a DAO. The error_code overload of exists keeps an unreadable path from throwing; it counts
// as missing.
fs::path EditDb() {
    CAppPath* appPath = GetCommonAppPath();
    std::error_code error;
    if (appPath == nullptr || appPath->GetAnalysisDBPath().empty() ||
        !fs::exists(appPath->GetAnalysisDBPath(), error))
        return {};
    return appPath->GetAnalysisDBPath();
}

void Tip(const char* key) {
    UI::CMessageBox::Show(nullptr, key, "RA_Dlg_MessageBox_Title_Tips", UI::MessageButtons::Ok,
                          UI::MessageIcon::Information);
}

// Packs both numbers into one code, main type in the high byte: 5 and 2 give 0x502. The masks keep
// a large or negative number from spilling into the other byte. OnMenuLabelChange takes the code
// apart again with >> 8 and & 0xFF.
unsigned TypeCode(int mainType, int subType) {
    return (static_cast<unsigned>(mainType) & 0xFF) << 8 | (static_cast<unsigned>(subType) & 0xFF);
}

} // namespace

void CHisCurveController::FocusListener() const {
    if (m_container == nullptr)
        return;
    if (auto* window = qobject_cast<QWidget*>(m_container->GetListenerWnd()))
        window->setFocus();
}

// The change box has a single slot, so a new change replaces the one before. Event and marker rows
// are copied into members because callers pass the address of a local row that is gone once they
// return.
int CHisCurveController::SetEventorMarkerChange(int kind, int action, void* record) {
    m_boxKind = kind;
    m_boxAction = action;
    if (kind == BoxEvent && record != nullptr) {
        m_boxEvent = *static_cast<const Entity::EventsLog*>(record);
        m_boxRecord = &m_boxEvent;
    } else if (kind == BoxMarker && record != nullptr) {
        m_boxMarker = *static_cast<const Entity::TechnMarkerLog*>(record);
        m_boxRecord = &m_boxMarker;
    } else {
        // For another kind the bare pointer is kept, so its owner must keep the record alive for
        // as long as the box may be read.
        m_boxRecord = record;
    }
    return 1;
}

// Reading does not empty the box. For event and marker rows the pointer leads into the
// controller's own copy, which the next SetEventorMarkerChange of that kind overwrites in place.
int CHisCurveController::GetEventorMarkerChange(int& kind, int& action, void*& record) const {
    kind = m_boxKind;
    action = m_boxAction;
    record = m_boxRecord;
    return 1;
}

// Indexes the sub-types by MessageID for the menu commands. emplace keeps the first row when a
// MessageID occurs twice.
int CHisCurveController::GetEventSubTypeDef() {
    for (const auto& row : m_rules.m_allSubTypes)
        m_subTypeByMessage.emplace(row.MessageID, row);
    return 1;
}

int CHisCurveController::GetTechnicianMarkerDef() {
    for (const auto& row : m_rules.m_technMarkers)
        m_markerByMessage.emplace(row.MessageID, row);
    return 1;
}

// Deletes the event or gives it another sub-type. The database is changed first, and the curve and
// change box follow once it has accepted, so a refusal leaves the display as it was.
void CHisCurveController::OnMenuEventChange(void* curvePtr, void* eventPtr, unsigned command) {
    auto* curve = static_cast<CKXCurve*>(curvePtr);
    auto* event = static_cast<CKXEvent*>(eventPtr);
    if (curve == nullptr || event == nullptr)
        return;
    // Taken before the event is removed from its curve, since the ID is still needed afterwards
    // for the change box.
    const int id = static_cast<int>(event->GetID());
    const fs::path database = EditDb();
    if (database.empty()) {
        QEL_LOG_ERROR("Event %d not changed: no analysis database", id);
        return;
    }
    DAL::CEventsLogDao dao(database);
    if (command == ID_CURVE_DELETE_EVENT) {
        if (dao.DeleteEventLogByID(id) != 1) {
            QEL_LOG_ERROR("Event %d not deleted: the analysis database refused", id);
            return;
        }
        curve->RemoveEvent(static_cast<unsigned>(id));
        Entity::EventsLog row;
        row.ID = id;
        SetEventorMarkerChange(BoxEvent, BoxDeleted, &row);
    } else {
        if (m_subTypeByMessage.empty())
            GetEventSubTypeDef();
        // Menu commands are a fixed base plus the MessageID, so base + 12 looks up MessageID 12.
        // An unknown command ends here without touching the database.
        const auto found = m_subTypeByMessage.find(static_cast<int>(command - kMenuCommandBase));
        if (found == m_subTypeByMessage.end())
            return;
        Entity::EventsLog row;
        // The update takes a whole row, so the stored one is read first; its times, channel and
        // detail then go back unchanged.
        if (dao.GetEventLogByID(id, row) != 1) {
            QEL_LOG_ERROR("Event %d not re-typed: its row is unreadable", id);
            return;
        }
        // Only the sub-type changes; the main type stays.
        row.EventSubtypeNum = found->second.EventType_SubtypeNumber;
        if (dao.UpdateEventLogByID(row) != 1) {
            QEL_LOG_ERROR("Event %d not re-typed: the analysis database refused", id);
            return;
        }
        const unsigned type = TypeCode(row.EventTypeNum, row.EventSubtypeNum);
        event->SetType(type);
        // The curve's default follows the choice, so the type just picked is also the one the
        // curve now offers for group 0.
        curve->SetDefaultEvent(CKXCurve::EventGroup0, type);
        SetEventorMarkerChange(BoxEvent, BoxEdited, &row);
    }
    if (m_container != nullptr)
        m_container->DrawDynamic();
}

// Handles three kinds of command: adding a user-defined type, deleting a marker, and choosing a
// catalogue type. The last either re-types the marker at timeMs or places a new one there.
void CHisCurveController::OnMenuLabelChange(void* labelPtr, int timeMs, unsigned command) {
    auto* label = static_cast<CKXLabel*>(labelPtr);
    if (command == ID_CURVE_ADD_USER_MARKER) {
        AddUserTechnicianMarker(timeMs);
        return;
    }
    const fs::path database = EditDb();
    if (database.empty() || m_container == nullptr) {
        QEL_LOG_ERROR("Marker not changed: no analysis database or window");
        return;
    }
    DAL::CTechnicianMarkerLogDao logDao(database);
    if (command == ID_CURVE_DELETE_MARKER) {
        if (label == nullptr)
            return;
        const int id = static_cast<int>(label->GetID());
        const int subType = static_cast<int>(label->GetType() & 0xFF);
        if (logDao.DeleteMarkerLog(id) != 1) {
            QEL_LOG_ERROR("Marker %d not deleted: the analysis database refused", id);
            return;
        }
        // A user-added catalogue type goes with its last placed marker.
        std::vector<Entity::TechnMarkerLog> users;
        // Asked after the deletion, so the marker just removed no longer counts. With two markers
        // of one sub-type, the first deletion leaves the type alone and the second finds the list
        // empty. A failed query also leaves the catalogue untouched.
        if (logDao.GetMarkerBySubType(subType, users) == 1 && users.empty()) {
            DAL::CTechnicianMarkerDao catalogue(database);
            catalogue.DeleteMarker(static_cast<int>(label->GetType() >> 8), subType, kUserMarkerType);
        }
        // Must follow the last use of label above, because the container may release the element
        // here.
        m_container->RemoveLabel(static_cast<unsigned>(id));
        m_container->DrawDynamic();
        Entity::TechnMarkerLog row;
        row.ID = id;
        SetEventorMarkerChange(BoxMarker, BoxDeleted, &row);
        return;
    }
    if (m_markerByMessage.empty())
        GetTechnicianMarkerDef();
    const auto found = m_markerByMessage.find(static_cast<int>(command - kMenuCommandBase));
    // The order of the two tests matters: found may be dereferenced once it is known not to be the
    // end. A refusal can have shown a message box, hence the focus goes back to the curve window.
    if (found == m_markerByMessage.end() ||
        !CheckTechnicianAdd(found->second.EventType_SubtypeNumber, timeMs)) {
        FocusListener();
        return;
    }
    const Entity::TechnMarker& def = found->second;
    const unsigned type = TypeCode(def.EventType_Number, def.EventType_SubtypeNumber);
    Entity::TechnMarkerLog row;
    row.Time = timeMs;
    row.SubtypeNum = def.EventType_SubtypeNumber;
    row.MarkerType = def.MarkerType;
    row.BioCalibrationStatus = -1;
    // A menu opened on a marker passes that marker with its own time, so the times match and it is
    // re-typed under its old ID. A menu opened on the background passes no label and leads to a
    // new marker.
    if (label != nullptr && label->GetTime() == timeMs) {
        row.ID = static_cast<int>(label->GetID());
        if (logDao.UpdateMarkerLog(row) != 1) {
            QEL_LOG_ERROR("Marker %d not re-typed: the analysis database refused", row.ID);
            return;
        }
        label->SetType(type);
        m_container->DrawDynamic();
        SetEventorMarkerChange(BoxMarker, BoxEdited, &row);
        return;
    }
    int maxId = 0;
    if (logDao.GetMaxID(maxId) != 1)
        return;
    // The next free ID, 18 after a highest of 17. If the highest cannot be read nothing is placed,
    // as a guessed ID could belong to another row.
    row.ID = maxId + 1;
    if (logDao.AddManyMarkerLog(&row, 1) != 1) {
        QEL_LOG_ERROR("Marker not placed at %d ms: the analysis database refused", timeMs);
        return;
    }
    // The label carries the ID of its log row; deleting, re-typing and moving the marker all find
    // the row through it.
    m_container->SelectLabel(m_container->AddLabel(timeMs, type, static_cast<unsigned>(row.ID)));
    m_container->DrawDynamic();
    SetEventorMarkerChange(BoxMarker, BoxAdded, &row);
}

// Returns 1 when the marker may be placed. Sub-types other than the two lights markers pass at
// once. Each lights marker may exist once, and lights off must come strictly before lights on.
int CHisCurveController::CheckTechnicianAdd(int subType, int timeMs) {
    if (subType != kLightsOn && subType != kLightsOff)
        return 1;
    const fs::path database = EditDb();
    if (database.empty())
        return 0;
    DAL::CTechnicianMarkerLogDao dao(database);
    std::vector<Entity::TechnMarkerLog> same;
    std::vector<Entity::TechnMarkerLog> other;
    dao.GetMarkerBySubType(subType, same);
    dao.GetMarkerBySubType(subType == kLightsOn ? kLightsOff : kLightsOn, other);
    const char* refusal = nullptr;
    // With lights off at 60000 ms, lights on is refused at 60000 and accepted at 60001. Looking at
    // the front row is enough because a second marker of the same kind is refused here.
    if (!same.empty())
        refusal = subType == kLightsOn ? "ANALYSIS_LIGHT_ON_EXIST" : "ANALYSIS_LIGHT_OFF_EXIST";
    else if (!other.empty() &&
             (subType == kLightsOn ? other.front().Time >= timeMs : other.front().Time <= timeMs))
        refusal = "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON";
    if (refusal == nullptr)
        return 1;
    Tip(refusal);
    return 0;
}

// An installed m_askMarkerText callback takes the place of the dialog, and its result is passed
// on. When the dialog is cancelled, text stays unchanged and 0 is returned.
int CHisCurveController::AskMarkerText(std::string& text) {
    if (m_askMarkerText)
        return m_askMarkerText(text);
    CAddTechnicianMarkerDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    text = dialog.GetText();
    return 1;
}

// Creates a catalogue type and its first marker together. The catalogue row is written first, then
// the log row, then the rules and the display. Returns 0 on failure or when the limit is reached.
int CHisCurveController::AddUserTechnicianMarker(int timeMs) {
    const fs::path database = EditDb();
    if (database.empty() || m_container == nullptr)
        return 0;
    DAL::CTechnicianMarkerDao catalogue(database);
    int subType = 0;
    int messageId = 0;
    if (catalogue.GetMaxSubtypeID(subType) != 1 || catalogue.GetMaxMsgID(messageId) != 1)
        return 0;
    ++subType;
    ++messageId;
    // Tested after the increment, so the last permitted MessageID can still be used. The test
    // comes before the text is asked for, which spares the user typing a name that would be
    // refused.
    if (messageId > kLastUserMarkerMessageID) {
        Tip("common_technicianmarker_many");
        FocusListener();
        QEL_LOG_INFO("Add too many custom technician markers!");
        return 0;
    }
    std::string text;
    if (!AskMarkerText(text)) {
        FocusListener();
        // Cancelling is not a failure: nothing has been written yet, and 1 is returned.
        return 1;
    }
    Entity::TechnMarker def;
    def.EventType_Type = "TechnicianMarkerEvent";
    def.EventType_Number = kMarkerMainType;
    def.EventType_Subtype = "Usermarker";
    def.EventType_SubtypeNumber = subType;
    def.EventType_SubtypeLabel = text;
    def.MessageID = messageId;
    def.MarkerType = kUserMarkerType;
    def.EventType_SubtypeColor = static_cast<std::int32_t>(kUserMarkerColour);
    def.Property = kTechnicianMarkerProperty;
    if (catalogue.AddOneMarker(def) != 1) {
        QEL_LOG_ERROR("User marker type not added: the analysis database refused");
        return 0;
    }
    DAL::CTechnicianMarkerLogDao logDao(database);
    int maxId = 0;
    logDao.GetMaxID(maxId);
    Entity::TechnMarkerLog row;
    row.ID = maxId + 1;
    row.Time = timeMs;
    row.SubtypeNum = subType;
    row.MarkerType = kUserMarkerType;
    row.BioCalibrationStatus = -1;
    if (logDao.AddManyMarkerLog(&row, 1) != 1) {
        // No type without its marker: the catalogue row goes again.
        catalogue.DeleteMarker(kMarkerMainType, subType, kUserMarkerType);
        QEL_LOG_ERROR("User marker not placed at %d ms: the analysis database refused", timeMs);
        return 0;
    }
    // Keeps the loaded rules in step with the catalogue, so UpdateElementAttr covers the new type
    // without a reload.
    m_rules.m_technMarkers.push_back(def);
    SetEventorMarkerChange(BoxMarker, BoxAdded, &row);
    const unsigned type = TypeCode(kMarkerMainType, subType);
    // The new code needs its colour and caption before the label that uses it is drawn.
    m_container->SetElementAttr(type, kUserMarkerColour, text);
    m_container->SelectLabel(m_container->AddLabel(timeMs, type, static_cast<unsigned>(row.ID)));
    m_container->DrawDynamic();
    FocusListener();
    return 1;
}

// Deletes the selection when it lies on the visible page, through the menu handlers, so database,
// change box and redraw are treated alike. A selected event takes precedence: even when it is off
// the page, the label is not considered.
void CHisCurveController::DeleteSelectedElement() {
    if (m_container == nullptr)
        return;
    int pageStart = 0;
    int pageEnd = 0;
    m_container->GetHAxisRange(pageStart, pageEnd);
    if (CKXEvent* event = m_container->GetSelectedEvent()) {
        // Overlap test: on a page from 30000 to 60000, an event from 25000 to 31000 qualifies,
        // while one ending exactly at 30000 does not.
        if (event->GetStart() < pageEnd && pageStart < event->GetEnd())
            OnMenuEventChange(m_container->GetSelectedEventCurve(), event, ID_CURVE_DELETE_EVENT);
        return;
    }
    if (CKXLabel* label = m_container->GetSelectedLabel())
        if (pageStart < label->GetTime() && label->GetTime() < pageEnd)
            OnMenuLabelChange(label, label->GetTime(), ID_CURVE_DELETE_MARKER);
}

} // namespace QEL::VY7::Common
