// Stored events drawn on the curves: SpO2 events, one type on its analysed
// channel (any selection row for the respiratory main channel), every kind
// of a channel, characteristic waves on the EEG channels of the models that
// have them, eye movements on their own EOG channel.

#include "EditFixture.h"

#include "analysis/view/CEventDisplay.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;

namespace {

// Draws stored events onto empty curves and compares what each curve then holds. SetUp clears the
// event tables and fills the catalogue with nine pairs of type and subtype; a test adds events and
// selection rows, lets CEventDisplay load them and reads the result through Drawn. Catalogue and
// selection have to be stored before loading, because they decide which events are let through.
// Tests with several cases reuse curve id 60 and remove the curve after each one, so that events
// of one case do not show up in the next.
class EventDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        Exec("DELETE FROM EventsLogTable");
        Exec("DELETE FROM EventTypeToEventSubtype");
        Exec("DELETE FROM EventTypeNumberToWaveNumberTable");
        Exec("DELETE FROM CharacteristicWaveToWaveNumber");
        for (const auto& [type, subtype] : std::vector<std::pair<int, int>>{
                 {4, 1}, {5, 1}, {5, 2}, {6, 1}, {8, 1}, {10, 1}, {10, 2}, {11, 1}, {11, 2}})
            Exec("INSERT INTO EventTypeToEventSubtype VALUES ('T', " + std::to_string(type) + ", 'S', " +
                 std::to_string(subtype) + ", 'K', 'L', 0, 0, 255)");
    }
    void Exec(const std::string& sql) { m_edit.study.Exec(sql); }
    // Each event lasts 3000 ms, is unconfirmed and carries marker type 0. The channel is the one
    // stored with the event, which may differ from the channel it is drawn on.
    void Event(int id, int type, int subtype, int start, int channel) {
        Exec("INSERT INTO EventsLogTable VALUES (" + std::to_string(id) + ", 0, 1, " +
             std::to_string(subtype) + ", " + std::to_string(start) + ", 3000, '', 0, " +
             std::to_string(type) + ", " + std::to_string(channel) + ")");
    }
    // Offers a channel for an event type. The last value tells whether it is the analysed one.
    void Selection(int type, int channel, int analysed) {
        Exec("INSERT INTO EventTypeNumberToWaveNumberTable VALUES ('E', " + std::to_string(type) + ", 'W', " +
             std::to_string(channel) + ", 1, 0, 1, 0, " + std::to_string(analysed) + ")");
    }
    // Adds a curve without entering it in curveWave; the loading calls in these tests get the
    // curve itself and, where needed, the channel.
    CKXCurve* Curve(unsigned id) { return m_edit.study.Container().AddCurve(id, CKXCurve::TypeWaveform, 1); }
    // "group:type:id" of every event on the curve.
    static std::vector<std::string> Drawn(const CKXCurve& curve) {
        std::vector<std::string> texts;
        for (auto group : {CKXCurve::EventGroup0, CKXCurve::EventGroup1, CKXCurve::EventGroup2})
            for (const auto& e : curve.GetEvents(group))
                texts.push_back(std::to_string(group) + ":" + std::to_string(e.GetType()) + ":" +
                                std::to_string(e.GetID()));
        return texts;
    }
    ViewTest::EditStudy m_edit;
};

TEST_F(EventDisplayTest, Spo2EventsOfTheSpo2ChannelOnly) {
    Event(1, 4, 1, 1000, 21);
    Event(2, 4, 1, 9000, 6);
    Event(3, 4, 7, 12000, 21); // not in the catalogue
    CKXCurve* spo2 = Curve(21);
    CEventDisplay display(m_edit.Sources(), -1);
    // Event 2 has the right type but belongs to channel 6, and event 3 has a subtype the catalogue
    // lacks, so one event is left. The result counts newly added events, hence 0 on the second
    // call.
    EXPECT_EQ(display.LoadSpo2Events(spo2), 1);
    EXPECT_EQ(Drawn(*spo2), std::vector<std::string>{"0:1025:1"});
    // Drawn again (a curve shown again): no second element.
    EXPECT_EQ(display.LoadSpo2Events(spo2), 0);
    EXPECT_EQ(Drawn(*spo2).size(), 1u);
}

TEST_F(EventDisplayTest, OneTypeOnItsAnalysedChannel) {
    Selection(5, 6, 0);
    Selection(6, 5126, 1);
    Selection(6, 5127, 0);
    Event(1, 5, 1, 1000, 7);
    Event(2, 5, 2, 30000, 6);
    Event(3, 6, 1, 5000, 9999); // snores go on the analysed channel whatever they carry
    struct Case {
        const char* name;
        // The third number is the channel that heads the respiratory binding. When it is 6,
        // channel 6 shows the type 5 events whatever channel they carry and although its flag is
        // 0; when it is 17, channel 6 shows none.
        int channel, type, respirationWave;
        std::vector<std::string> drawn;
    } cases[] = {
        {"respiratory main channel, flag 0", 6, 5, 6, {"0:1281:1", "0:1282:2"}},
        {"flow not heading the binding", 6, 5, 17, {}},
        {"analysed snore channel", 5126, 6, 6, {"0:1537:3"}},
        {"not analysed", 5127, 6, 6, {}},
    };
    for (const Case& c : cases) {
        CKXCurve* curve = Curve(60);
        CEventDisplay(m_edit.Sources(), c.respirationWave).LoadCurveEventsOfType(curve, c.channel, c.type);
        EXPECT_EQ(Drawn(*curve), c.drawn) << c.name;
        // The next case asks for id 60 again and must start from a curve without events.
        m_edit.study.Container().RemoveCurve(60);
    }
}

TEST_F(EventDisplayTest, EveryKindOfAChannel) {
    Selection(5, 6, 1);
    Selection(5, 7, 1);
    Selection(8, 3342, 1);
    Selection(8, 3856, 1);
    Selection(6, 5126, 1);
    Selection(4, 5126, 1); // a second analysed type: nothing is drawn
    Event(1, 5, 1, 1000, 6);
    Event(2, 8, 1, 2000, 3342);
    Event(3, 8, 1, 9000, 3856);
    Event(4, 6, 1, 5000, 5126);
    Event(5, 11, 1, 1000, 2306);
    Event(6, 11, 2, 4000, 2562);
    // Channel 7 stays empty although it is analysed for type 5, because channel 6 heads the
    // binding. The leg channels 3342 and 3856 share type 8 but show just their own event. 2306 and
    // 2562 have no selection row and are still drawn: 2817 is 11 * 256 + 1 and 2818 is 11 * 256 +
    // 2.
    struct Case {
        int channel;
        std::vector<std::string> drawn;
    } cases[] = {
        {6, {"0:1281:1"}},    {7, {}},    {3342, {"0:2049:2"}},
        {3856, {"0:2049:3"}}, {5126, {}}, {2306, {"0:2817:5"}},
        {2562, {"0:2818:6"}},
    };
    for (const Case& c : cases) {
        CKXCurve* curve = Curve(60);
        CEventDisplay(m_edit.Sources(), 6).LoadChannelEvents(curve, c.channel);
        EXPECT_EQ(Drawn(*curve), c.drawn) << c.channel;
        if (c.channel == 2306) {
            EXPECT_EQ(curve->IsChangeEventEnabled(CKXCurve::EventGroup0), 1);
        }
        m_edit.study.Container().RemoveCurve(60);
    }
}

TEST_F(EventDisplayTest, CharacteristicWavesOnTheirEegChannelOfJ8ProAndElite) {
    // Ties subtype 1 of type 10 to channel 770 and subtype 2 to channel 1025. These events are
    // drawn in group 2, apart from the group 0 events of the other tests.
    Exec("INSERT INTO CharacteristicWaveToWaveNumber VALUES ('K', 10, 1, 'C3', 770, 1, 0, 1, 0, 1)");
    Exec("INSERT INTO CharacteristicWaveToWaveNumber VALUES ('S', 10, 2, 'C4', 1025, 1, 0, 1, 0, 1)");
    Event(1, 10, 1, 1000, 770);
    Event(2, 10, 2, 5000, 1025);
    Event(3, 10, 1, 9000, 770);
    struct Case {
        const char* model;
        int channel;
        std::vector<std::string> drawn;
    } cases[] = {
        {"J8 Pro", 770, {"2:2561:1", "2:2561:3"}},
        {"J8 Elite", 1025, {"2:2562:2"}},
        {"J8 Pro", 1282, {}},
        {"J8", 770, {}},
    };
    for (const Case& c : cases) {
        m_edit.study.Context().m_strDeviceModel = c.model;
        CKXCurve* curve = Curve(60);
        CEventDisplay(m_edit.Sources(), -1).LoadChannelEvents(curve, c.channel);
        EXPECT_EQ(Drawn(*curve), c.drawn) << c.model << " " << c.channel;
        if (!c.drawn.empty()) {
            // Characteristic waves cannot be changed on the curve, unlike the eye movements in
            // group 0.
            EXPECT_EQ(curve->IsChangeEventEnabled(CKXCurve::EventGroup2), 0) << c.model;
        }
        m_edit.study.Container().RemoveCurve(60);
    }

    // The loop ended with the model "J8", which shows no characteristic waves.
    m_edit.study.Context().m_strDeviceModel = "J8 Pro";
    CKXCurve* spindles = Curve(61);
    // Here the subtype is given instead of the channel: 2 finds the one event stored on 1025.
    EXPECT_EQ(CEventDisplay(m_edit.Sources(), -1).AddCharacteristicWaveEvents(2, spindles), 1);
    EXPECT_EQ(Drawn(*spindles), std::vector<std::string>{"2:2562:2"});
    Exec("UPDATE CharacteristicWaveToWaveNumber SET CurrentAnalysedMainWaveFlag = 0 WHERE EventTypeSubNumber "
         "= 1");
    // Events 1 and 3 are still stored. With the analysed flag cleared, subtype 1 has no channel to
    // draw from and nothing is added.
    EXPECT_EQ(CEventDisplay(m_edit.Sources(), -1).AddCharacteristicWaveEvents(1, Curve(62)), 0);
}

} // namespace
