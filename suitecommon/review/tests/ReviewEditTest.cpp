/*
 * Drives the history controller's menu commands on a stored study and checks that three places
 * stay in step: the database rows, the elements drawn on the curves or window, and the change box
 * through which the controller reports its last edit. Helpers seed a row and its element under one
 * id, since that id is what ties the two together. Edits then go through the controller, and
 * results are read back over a separate SQLite connection. Tests that refuse writes with triggers
 * expect all three places to stay as they were.
 */
#include "suitecommon/review/CHisCurveController.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CTechnicianMarkerDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/channels/CVY7ChannelHistory.h"
#include "suitecommon/review/tests/ReviewTestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

using namespace ChannelTest;
using QEL::VY7::Common::CHisCurveController;
using QEL::VY7::Curve::Element::CKXEvent;
using QEL::VY7::Curve::Element::CKXLabel;
using ReviewTest::Study;
namespace DAL = QEL::VY7::DAL;
namespace Entity = QEL::VY7::Entity;
namespace UI = QEL::UI;

namespace {

constexpr int kFlow = 6;
constexpr int kSpO2 = 21;
// Message ids of the two lights markers. A menu command is kBase plus the message id, so the tests
// add kBase before passing them on.
constexpr int kLightsOnMessage = 2826;
constexpr int kLightsOffMessage = 2827;
constexpr unsigned kBase = CHisCurveController::kMenuCommandBase;

// An opened J8 Pro study with a flow and an SpO2 curve; message boxes are
// recorded and answered OK.
class ReviewEditTest : public testing::Test {
protected:
    // The channels must be loaded and filtered before Init, which builds the curves from them. The
    // axis range set after it is the visible page that DeleteSelectedElement is tested against.
    void SetUp() override {
        ASSERT_TRUE(m_study.IsReady());
        std::vector<ChannelInfo> definitions{Definition(kFlow, 25), Definition(kSpO2, 1)};
        std::vector<std::uint32_t> protocol{kFlow, kSpO2};
        m_set.LoadChannels(definitions);
        m_set.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
        ReviewTest::MakeSignalWindow(m_signal, 30000);
        ReviewTest::MakeHypnogram(m_hypnogram);
        m_controller.Init(0, &m_set, &m_signal, &m_hypnogram, nullptr, nullptr);
        m_signal.SetHAxisRange(0, 30000);
        // The hook records each text, so a test can tell a refusal with a message from a silent
        // one.
        UI::CMessageBox::SetAnswerHook([this](const UI::MessageBoxRequest& request) {
            m_messages.push_back(request.text);
            return UI::MessageAnswer::Ok;
        });
    }
    // The hook is static and captures this fixture, so it has to go before the fixture is
    // destroyed.
    void TearDown() override { UI::CMessageBox::SetAnswerHook(nullptr); }

    fs::path Db() { return m_study.Paths().GetAnalysisDBPath(); }
    CKXCurve* Flow() const { return m_controller.GetCurveByDataID(kFlow); }
    // A stored respiratory event shown on the flow curve.
    CKXEvent* StoreEvent(int id, int subType, int start, int end) {
        Entity::EventsLog row;
        row.ID = id;
        row.EventTypeNum = 5;
        row.EventSubtypeNum = subType;
        row.StartTime = start;
        row.Duration = end - start;
        // Frames are 30 s long and count from 1: a start of 31000 gives frame 2. Integer division
        // rounds towards zero, so a start of -5000 still gives frame 1.
        row.FrameIndex = start / 30000 + 1;
        row.WaveNumber = kFlow;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_EQ(DAL::CEventsLogDao(Db()).AddManyEventLog(&row, 1), 1);
        // Main type 5 goes in the high byte and the sub-type in the low one. The element gets the
        // same id as the row; the controller is not involved, so the change box stays untouched.
        return Flow()->AddEvent(CKXCurve::EventGroup0, 0x500 | subType, static_cast<unsigned>(id), start,
                                end);
    }
    // Stores a marker row and draws its label on the window rather than on a curve, with main type
    // 9 in the high byte. Callers pass marker type 3 for a user-defined type.
    CKXLabel* StoreMarker(int id, int subType, int time, int markerType = 0) {
        Entity::TechnMarkerLog row{id, time, subType, markerType, -1};
        EXPECT_EQ(DAL::CTechnicianMarkerLogDao(Db()).AddManyMarkerLog(&row, 1), 1);
        return m_signal.AddLabel(time, 0x900u | static_cast<unsigned>(subType), static_cast<unsigned>(id));
    }
    // Gives the first column of the first row as a number, for counts as well as for single
    // values. The result stays -1 when the statement cannot be prepared or yields no row, so a
    // wrong table name is not taken for a count of 0.
    int Count(const std::string& sql) {
        sqlite3* db = nullptr;
        int value = -1;
        sqlite3_open(Db().c_str(), &db);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }
    // A failing statement ends this helper and marks the test as failed, but the calling test goes
    // on with its next line.
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(Db().c_str(), &db);
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // Makes every write to a table fail, as a read-only database would.
    void Refuse(const std::string& table) {
        // One trigger per operation aborts the statement before a row changes, while reads go on
        // working, so Count can still inspect the table. Rows a test needs must be stored before
        // this call. The triggers fire per row, so an UPDATE or DELETE that matches nothing still
        // succeeds.
        for (const char* op : {"INSERT", "UPDATE", "DELETE"})
            Exec(std::string("CREATE TRIGGER refuse_") + op + "_" + table + " BEFORE " + op + " ON " + table +
                 " BEGIN SELECT RAISE(ABORT, 'read only'); END;");
    }
    // The controller's last reported edit. Kind 1 is an event and 2 a marker; action 1 is added, 2
    // re-typed and 3 deleted. All zeros means nothing was reported.
    struct Box {
        int kind;
        int action;
        int id;
    };
    // The record comes back as an untyped pointer, and the kind alone tells which row type it
    // points to. The cast must follow the kind; a null record reads as id 0.
    Box ReadBox() const {
        int kind = 0;
        int action = 0;
        void* record = nullptr;
        m_controller.GetEventorMarkerChange(kind, action, record);
        int id = 0;
        if (record && kind == 1)
            id = static_cast<Entity::EventsLog*>(record)->ID;
        else if (record && kind == 2)
            id = static_cast<Entity::TechnMarkerLog*>(record)->ID;
        return {kind, action, id};
    }
    const Entity::EventTypetoSubType& ResSubType(int index) {
        // at() throws for a missing index, so a study without enough rules fails the test instead
        // of reading past the list.
        return m_controller.GetRules().m_resSubTypes.at(index);
    }

    // The order of these members matters: the study is built from the scratch folder's path, and
    // the controller uses the channel set and both windows. Destruction runs in reverse, so each
    // user goes before what it uses.
    Scratch m_scratch;
    Study m_study{m_scratch.Root()};
    CVY7ChannelHistory m_set;
    CKXContainer m_signal;
    CKXContainer m_hypnogram;
    CHisCurveController m_controller;
    std::vector<std::string> m_messages;
};

// A macro instead of a function, so a failure is reported at the line of the calling test. The
// do/while wrapper makes it one statement.
#define EXPECT_BOX(kind_, action_, id_)                                                                      \
    do {                                                                                                     \
        const Box box = ReadBox();                                                                           \
        EXPECT_EQ(box.kind, kind_);                                                                          \
        EXPECT_EQ(box.action, action_);                                                                      \
        EXPECT_EQ(box.id, id_);                                                                              \
    } while (0)

} // namespace

TEST_F(ReviewEditTest, DeletingAnEventRemovesRowAndElementAndReportsIt) {
    CKXEvent* event = StoreEvent(7, ResSubType(0).EventType_SubtypeNumber, 1000, 12000);
    // A neighbour of the same sub-type shows that the delete goes by id and not by type.
    StoreEvent(8, ResSubType(0).EventType_SubtypeNumber, 14000, 25000);
    m_controller.OnMenuEventChange(Flow(), event, CHisCurveController::ID_CURVE_DELETE_EVENT);
    EXPECT_EQ(Count("select count(*) from EventsLogTable where ID=7"), 0);
    EXPECT_EQ(Count("select count(*) from EventsLogTable where ID=8"), 1);
    EXPECT_EQ(Flow()->GetEventByID(7), nullptr);
    EXPECT_NE(Flow()->GetEventByID(8), nullptr);
    EXPECT_BOX(1, 3, 7);
    // Null curve or event: nothing.
    m_controller.SetEventorMarkerChange(0, 0, nullptr);
    m_controller.OnMenuEventChange(nullptr, Flow()->GetEventByID(8),
                                   CHisCurveController::ID_CURVE_DELETE_EVENT);
    EXPECT_BOX(0, 0, 0);
    EXPECT_EQ(Count("select count(*) from EventsLogTable"), 1);
}

TEST_F(ReviewEditTest, ReTypingAnEventWritesTheSubTypeAndKeepsTheMainType) {
    ASSERT_GE(m_controller.GetRules().m_resSubTypes.size(), 2u);
    const auto& first = ResSubType(0);
    const auto& second = ResSubType(1);
    struct Case {
        const Entity::EventTypetoSubType* target;
    } cases[] = {{&first}, {&second}};
    // The event starts with the first sub-type, so the first round re-types it to what it already
    // is and the second makes a real change.
    CKXEvent* event = StoreEvent(3, first.EventType_SubtypeNumber, 1000, 12000);
    for (const Case& c : cases) {
        m_controller.SetEventorMarkerChange(0, 0, nullptr);
        // The command carries the message id of the sub-type, not its number; the controller has
        // to look the number up in its rules.
        m_controller.OnMenuEventChange(Flow(), event, kBase + static_cast<unsigned>(c.target->MessageID));
        // The sub-type it already has still writes and reports.
        EXPECT_BOX(1, 2, 3);
        EXPECT_EQ(Count("select EventsLog_EventSubtypeNum from EventsLogTable where ID=3"),
                  c.target->EventType_SubtypeNumber);
        EXPECT_EQ(Count("select EventsLog_EventTypeNum from EventsLogTable where ID=3"), 5);
        EXPECT_EQ(event->GetType(), 0x500u | static_cast<unsigned>(c.target->EventType_SubtypeNumber));
        // The last type chosen also becomes the curve's default for new events, even when it
        // equals the old one.
        EXPECT_EQ(Flow()->GetDefaultEventType(), event->GetType());
    }
    // A command that is no sub-type changes nothing.
    m_controller.SetEventorMarkerChange(0, 0, nullptr);
    m_controller.OnMenuEventChange(Flow(), event, kBase + 1);
    EXPECT_BOX(0, 0, 0);
}

TEST_F(ReviewEditTest, RefusedEventWritesLeaveCurveBoxAndDatabaseAsTheyWere) {
    const auto& first = ResSubType(0);
    const auto& second = ResSubType(1);
    CKXEvent* event = StoreEvent(3, first.EventType_SubtypeNumber, 1000, 12000);
    const unsigned typeBefore = event->GetType();
    // Comes after StoreEvent, whose insert would be refused as well.
    Refuse("EventsLogTable");
    m_controller.OnMenuEventChange(Flow(), event, CHisCurveController::ID_CURVE_DELETE_EVENT);
    m_controller.OnMenuEventChange(Flow(), event, kBase + static_cast<unsigned>(second.MessageID));
    // The same pointer must come back, so an element that was removed and then added again would
    // probably show up here.
    EXPECT_EQ(Flow()->GetEventByID(3), event);
    EXPECT_EQ(event->GetType(), typeBefore);
    // StoreEvent bypasses the controller, so the box has been empty since Init and any report
    // would come from a refused edit.
    EXPECT_BOX(0, 0, 0);
    EXPECT_EQ(Count("select EventsLog_EventSubtypeNum from EventsLogTable where ID=3"),
              first.EventType_SubtypeNumber);
}

// Sub-type 101 is lights on and 102 lights off. Off must lie strictly before on, so the equal time
// of 60000 is refused as well, and each of the two may exist once. Example: with off at 60000, on
// at 30000 is refused and on at 90000 is accepted.
TEST_F(ReviewEditTest, LightsMarkersKeepTheirOrder) {
    struct Case {
        int existingSubType;
        int existingTime;
        int message;
        int time;
        const char* refusal; // null: accepted
    } cases[] = {
        {102, 60000, kLightsOnMessage, 30000, "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON"},
        {102, 60000, kLightsOnMessage, 60000, "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON"},
        {102, 60000, kLightsOnMessage, 90000, nullptr},
        {101, 60000, kLightsOffMessage, 90000, "ANALYSIS_LIGHT_OFF_MUST_BEFORE_LIGHT_ON"},
        {101, 60000, kLightsOffMessage, 30000, nullptr},
        {101, 60000, kLightsOnMessage, 90000, "ANALYSIS_LIGHT_ON_EXIST"},
        {102, 60000, kLightsOffMessage, 30000, "ANALYSIS_LIGHT_OFF_EXIST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Exec("delete from TechnicianMarkerLogTable");
        // Walks over a copy, because RemoveLabel changes the list that GetLabels refers to.
        for (const CKXLabel& label :
             std::vector<CKXLabel>(m_signal.GetLabels().begin(), m_signal.GetLabels().end()))
            m_signal.RemoveLabel(label.GetID());
        m_messages.clear();
        m_controller.SetEventorMarkerChange(0, 0, nullptr);
        StoreMarker(1, c.existingSubType, c.existingTime);
        // A null label means a new marker at the given time; a label would mean an edit of that
        // marker.
        m_controller.OnMenuLabelChange(nullptr, c.time, kBase + static_cast<unsigned>(c.message));
        if (c.refusal) {
            ASSERT_EQ(m_messages.size(), 1u);
            EXPECT_EQ(m_messages[0], QEL::LANGPACK::Tr(c.refusal));
            // One row and one label are the seeded marker, so the refused one reached neither the
            // table nor the window.
            EXPECT_EQ(Count("select count(*) from TechnicianMarkerLogTable"), 1);
            EXPECT_EQ(m_signal.GetLabels().size(), 1u);
            EXPECT_BOX(0, 0, 0);
        } else {
            EXPECT_TRUE(m_messages.empty());
            EXPECT_EQ(Count("select count(*) from TechnicianMarkerLogTable"), 2);
            // The seeded marker has id 1 and the new one gets the next id, 2, in the table, on the
            // label and in the box.
            EXPECT_EQ(Count("select TechnicianMarkerLogTime from TechnicianMarkerLogTable where "
                            "TechnicianMarkerLogID=2"),
                      c.time);
            ASSERT_EQ(m_signal.GetLabels().size(), 2u);
            // A marker just added also becomes the selected label.
            ASSERT_NE(m_signal.GetSelectedLabel(), nullptr);
            EXPECT_EQ(m_signal.GetSelectedLabel()->GetID(), 2u);
            EXPECT_BOX(2, 1, 2);
        }
    }
}

TEST_F(ReviewEditTest, MarkersAreReTypedAndDeleted) {
    CKXLabel* label = StoreMarker(4, 107, 5000);
    // A click on the marker at its own time re-types it.
    m_controller.OnMenuLabelChange(label, 5000, kBase + 2829);
    EXPECT_BOX(2, 2, 4);
    EXPECT_EQ(label->GetType(), 0x900u | 108u);
    EXPECT_EQ(Count("select TechnicianMarkerLogSubtypeNum from TechnicianMarkerLogTable where "
                    "TechnicianMarkerLogID=4"),
              108);
    // Goes through the same label object, which must therefore survive the re-typing above.
    m_controller.OnMenuLabelChange(label, 5000, CHisCurveController::ID_CURVE_DELETE_MARKER);
    EXPECT_BOX(2, 3, 4);
    EXPECT_TRUE(m_signal.GetLabels().empty());
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerLogTable"), 0);
    // The built-in type stays in the catalogue.
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerTable where EventType_SubtypeNumber=108"), 1);
}

TEST_F(ReviewEditTest, RefusedMarkerWritesLeaveCurveBoxAndDatabaseAsTheyWere) {
    CKXLabel* label = StoreMarker(4, 107, 5000);
    const int typesBefore = Count("select count(*) from TechnicianMarkerTable");
    const size_t rulesBefore = m_controller.GetRules().m_technMarkers.size();
    // Only the marker log refuses writes. The catalogue of marker types stays writable, so its
    // unchanged row count further down is not owed to the triggers.
    Refuse("TechnicianMarkerLogTable");
    m_controller.OnMenuLabelChange(label, 5000, kBase + 2829);
    // The four attempts cover re-typing, adding a built-in marker, deleting, and adding a marker
    // with a new user type.
    m_controller.OnMenuLabelChange(nullptr, 9000, kBase + 2829);
    m_controller.OnMenuLabelChange(label, 5000, CHisCurveController::ID_CURVE_DELETE_MARKER);
    // Takes the place of the text dialog: the text is handed back through the reference, and 1
    // means accepted.
    m_controller.SetMarkerTextAsker([](std::string& text) {
        text = "Noise";
        return 1;
    });
    m_controller.OnMenuLabelChange(nullptr, 9000, CHisCurveController::ID_CURVE_ADD_USER_MARKER);
    ASSERT_EQ(m_signal.GetLabels().size(), 1u);
    EXPECT_EQ(label->GetType(), 0x900u | 107u);
    EXPECT_BOX(0, 0, 0);
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerLogTable"), 1);
    EXPECT_EQ(Count("select TechnicianMarkerLogSubtypeNum from TechnicianMarkerLogTable"), 107);
    // A user type whose marker could not be placed is not kept.
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerTable"), typesBefore);
    // The list in memory must match the catalogue again, or the menu would offer a type that no
    // longer has a row.
    EXPECT_EQ(m_controller.GetRules().m_technMarkers.size(), rulesBefore);
}

// A user marker creates two things: a catalogue row for its type and a log row for the marker. The
// type lives as long as some marker uses it, so deleting one of two keeps it and deleting the last
// removes it.
TEST_F(ReviewEditTest, UserMarkersAreAddedWithBoundTextsAndTheirTypeGoesWithTheLastOne) {
    int maxSub = 0;
    ASSERT_EQ(DAL::CTechnicianMarkerDao(Db()).GetMaxSubtypeID(maxSub), 1);
    // The quote and the SQL in this text come back unchanged only if the text is bound as a value
    // and not pasted into the statement.
    const std::string text = "Tech's note'); DROP TABLE TechnicianMarkerTable; --";
    int asked = 0;
    m_controller.SetMarkerTextAsker([&](std::string& out) {
        ++asked;
        out = text;
        return 1;
    });
    EXPECT_EQ(m_controller.AddUserTechnicianMarker(6000), 1);
    EXPECT_EQ(asked, 1);
    // The log was empty, so the new marker is reported as added with id 1.
    EXPECT_BOX(2, 1, 1);
    // A new type takes the number after the largest one in the catalogue, which is why the maximum
    // is read before the marker is added.
    const int sub = maxSub + 1;
    EXPECT_EQ(
        Count("select count(*) from TechnicianMarkerTable where MarkerType=3 and EventType_SubtypeNumber=" +
              std::to_string(sub) + " and EventType_SubtypeLabel='" +
              "Tech''s note''); DROP TABLE TechnicianMarkerTable; --'"),
        1);
    const unsigned type = 0x900u | static_cast<unsigned>(sub);
    ASSERT_NE(m_signal.GetSelectedLabel(), nullptr);
    EXPECT_EQ(m_signal.GetSelectedLabel()->GetType(), type);
    // The drawn name and colour must be registered for the new type at once, without opening the
    // study again.
    EXPECT_EQ(m_signal.GetElementAttr(type).name, text);
    EXPECT_EQ(m_signal.GetElementAttr(type).color, 255u);
    EXPECT_EQ(m_controller.GetRules().m_technMarkers.back().EventType_SubtypeNumber, sub);

    // A second marker of the new type: deleting the first keeps the type.
    CKXLabel* second = StoreMarker(2, sub, 8000, 3);
    // Relies on AddLabel leaving the selection alone: the marker added by the controller is still
    // the selected one, although a second label was drawn after it.
    CKXLabel* first = m_signal.GetSelectedLabel();
    m_controller.OnMenuLabelChange(first, first->GetTime(), CHisCurveController::ID_CURVE_DELETE_MARKER);
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerTable where EventType_SubtypeNumber=" +
                    std::to_string(sub)),
              1);
    m_controller.OnMenuLabelChange(second, 8000, CHisCurveController::ID_CURVE_DELETE_MARKER);
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerTable where EventType_SubtypeNumber=" +
                    std::to_string(sub)),
              0);
    EXPECT_TRUE(m_signal.GetLabels().empty());
}

// Two ways to end without a marker, told apart by the result: a cancelled dialog returns 1, the
// reached limit returns 0 and shows a message.
TEST_F(ReviewEditTest, UserMarkerLimitAndCancelWriteNothing) {
    const int markersBefore = Count("select count(*) from TechnicianMarkerTable");
    int asked = 0;
    m_controller.SetMarkerTextAsker([&](std::string&) {
        ++asked;
        return 0;
    });
    // Cancelled: nothing written, 1.
    EXPECT_EQ(m_controller.AddUserTechnicianMarker(6000), 1);
    EXPECT_EQ(asked, 1);
    // The largest MessageID at the last accepted one: refused before asking.
    Exec("update TechnicianMarkerTable set MessageID=4123 where EventType_SubtypeNumber=101");
    EXPECT_EQ(m_controller.AddUserTechnicianMarker(6000), 0);
    // Still one question: the limit is checked before the user is asked to type a text.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], QEL::LANGPACK::Tr("common_technicianmarker_many"));
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerTable"), markersBefore);
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerLogTable"), 0);
    EXPECT_TRUE(m_signal.GetLabels().empty());
    EXPECT_BOX(0, 0, 0);
}

// The visible page is 0 to 30000, and an event counts as visible when it overlaps it. One from
// 31000 starts past the page, one from 20000 to 40000 overlaps and is deleted, and one that ends
// exactly at 0 only touches the edge and stays.
TEST_F(ReviewEditTest, DeleteSelectedElementOnlyOnTheVisiblePage) {
    const int sub = ResSubType(0).EventType_SubtypeNumber;
    struct Case {
        int start, end;
        bool deleted;
    } cases[] = {{31000, 40000, false}, {20000, 40000, true}, {-5000, 0, false}};
    int id = 10;
    for (const Case& c : cases) {
        // Each round uses a fresh id, 11 to 13, so events left over from earlier rounds do not
        // disturb the count.
        CKXEvent* event = StoreEvent(++id, sub, c.start, c.end);
        m_signal.SelectEvent(Flow(), event);
        m_controller.DeleteSelectedElement();
        EXPECT_EQ(Count("select count(*) from EventsLogTable where ID=" + std::to_string(id)),
                  c.deleted ? 0 : 1)
            << c.start;
        // Clears the selection, so the next round and the marker step below start without a
        // selected event.
        m_signal.SelectEvent(nullptr, nullptr);
    }
    // The marker at 12000 lies on the page, so the same command deletes it through the label
    // selection.
    CKXLabel* label = StoreMarker(1, 107, 12000);
    m_signal.SelectLabel(label);
    m_controller.DeleteSelectedElement();
    EXPECT_EQ(Count("select count(*) from TechnicianMarkerLogTable"), 0);
}

// Every open of the review saves the channel table: the rows of its channels
// are replaced, not appended, and other channels' rows stay.
TEST_F(ReviewEditTest, EveryOpenKeepsOneChannelRowPerChannel) {
    // Channel 12 is not in the protocol, so its row stands for a channel that the saves must leave
    // alone.
    Exec("INSERT INTO ChannelInfoTable (WaveName, WaveNumber) VALUES ('Pulse', 12)");
    // SetUp has already opened the review once, so the flow row exists before the loop starts.
    EXPECT_EQ(Count("select count(*) from ChannelInfoTable where WaveNumber=6"), 1);
    for (const char* label : {"Flow again", "Flow third"}) {
        CVY7ChannelHistory reopened;
        std::vector<ChannelInfo> definitions{Definition(kFlow, 25), Definition(kSpO2, 1)};
        // A different label for each open shows that the row was rewritten; a save that skipped
        // existing rows would keep the old label.
        definitions[0].WaveLabel = label;
        std::vector<std::uint32_t> protocol{kFlow, kSpO2};
        reopened.LoadChannels(definitions);
        reopened.FilterChannelByProtocol(protocol.data(), static_cast<int>(protocol.size()));
        CKXContainer signal;
        CKXContainer hypnogram;
        ReviewTest::MakeSignalWindow(signal, 30000);
        ReviewTest::MakeHypnogram(hypnogram);
        CHisCurveController controller;
        // Init is what saves the channel table. The set, windows and controller are new in each
        // round, so nothing carries over except the database.
        controller.Init(0, &reopened, &signal, &hypnogram, nullptr, nullptr);
        // Three rows are flow, SpO2 and the extra channel; appending would give five after the
        // first round.
        EXPECT_EQ(Count("select count(*) from ChannelInfoTable"), 3) << label;
        EXPECT_EQ(Count("select count(*) from ChannelInfoTable where WaveNumber=6 and WaveLabel='" +
                        std::string(label) + "'"),
                  1)
            << label;
    }
    EXPECT_EQ(Count("select count(*) from ChannelInfoTable where WaveNumber=12"), 1);
}
