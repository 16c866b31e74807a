// The respiration and leg-movement passes over small recordings with test
// doubles of RespDetect and LegDetect: what the libraries are told, which
// recording each channel comes from, what is stored where, and that a pass
// that cannot run leaves the kind's earlier events in place.

#include "AutoTestFixture.h"
#include "EditFixture.h"

#include "analysis/autoanalysis/AutoAnalysisJob.h"
#include "analysis/autoanalysis/LegPass.h"
#include "analysis/autoanalysis/RespirationPass.h"
#include "analysis/shell/CStudyDatabase.h"
#include "analysis/shell/CStudyMessages.h"
#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Auto;

namespace {

int sObject = 0;

// What the doubles were handed, and what they give back.
struct Doubles {
    std::vector<RespChannelDesc> respChannels;
    std::optional<RespSpo2Desc> respSpo2;
    int respSetParamsCalls = 0;
    // Per Analyze call: "channel:device:count" of every record.
    std::vector<std::vector<std::string>> respRecords;
    std::vector<RespEvent> respResults; // given on the first call only

    std::vector<int> legParams;
    // Per Analyze call: first present, second present, count.
    std::vector<std::vector<int>> legCalls;
    std::vector<LegMovement> legResults;
};

Doubles sDoubles;

DetectorApis Apis() {
    DetectorApis apis = AutoTest::FakeDetectors::Apis();
    apis.resp.CreateObject = [] { return reinterpret_cast<RespDetector*>(&sObject); };
    apis.resp.SetParams = [](RespDetector*, const RespChannelDesc* channels, int count,
                             const RespSpo2Desc* spo2) {
        ++sDoubles.respSetParamsCalls;
        sDoubles.respChannels.assign(channels, channels + count);
        if (spo2 != nullptr)
            sDoubles.respSpo2 = *spo2;
        return 1;
    };
    apis.resp.Analyze = [](RespDetector*, const RespBlockData* records, int count,
                           int* n) -> const RespEvent* {
        std::vector<std::string> call;
        for (int i = 0; i < count; ++i)
            call.push_back(std::to_string(records[i].channel) + ":" + std::to_string(records[i].deviceType) +
                           ":" + std::to_string(records[i].count));
        sDoubles.respRecords.push_back(call);
        const bool first = sDoubles.respRecords.size() == 1;
        *n = first ? static_cast<int>(sDoubles.respResults.size()) : 0;
        return first && !sDoubles.respResults.empty() ? sDoubles.respResults.data() : nullptr;
    };
    apis.resp.DestroyObject = [](RespDetector*) {};
    apis.leg.CreateObject = [] { return reinterpret_cast<LegDetector*>(&sObject); };
    apis.leg.SetParams = [](LegDetector*, int model, int rate, int a, int b, int c, int d, int e, int f) {
        sDoubles.legParams = {model, rate, a, b, c, d, e, f};
        return 1;
    };
    apis.leg.Analyze = [](LegDetector*, const unsigned short* first, const unsigned short* second,
                          int count) {
        sDoubles.legCalls.push_back({first != nullptr, second != nullptr, count});
        return 1;
    };
    apis.leg.GetResult = [](LegDetector*, int* n) -> const LegMovement* {
        *n = static_cast<int>(sDoubles.legResults.size());
        return sDoubles.legResults.empty() ? nullptr : sDoubles.legResults.data();
    };
    apis.leg.DestroyObject = [](LegDetector*) {};
    return apis;
}

// Answers every question with one chosen answer and records the texts.
class Answering : public CIStudyMessageSink {
public:
    explicit Answering(StudyMessageAnswer answer) : m_answer(answer) {}
    StudyMessageAnswer Ask(const StudyMessage& message) override {
        keys.push_back(message.textKey);
        return m_answer;
    }
    std::vector<std::string> keys;

private:
    StudyMessageAnswer m_answer;
};

using AutoTest::Channel;

ViewTest::Channel Wave(std::uint32_t code, int rate) {
    return {code, rate, [](int, int k) { return static_cast<std::uint16_t>(32768 + k); }};
}

// Two minutes recorded from device second 60: the default range is
// [62000, 179000); detector offsets land at 60000 + offset.
class RespirationLegTest : public testing::Test {
protected:
    void SetUp() override {
        AutoTest::FakeDetectors::Reset();
        sDoubles = Doubles{};
        m_auto.study.SetChannels({Channel("Flow", 6, 6, 10), Channel("Flow-T", 26, 26, 10),
                                  Channel("Chest", 7, 7, 10), Channel("SpO2", 21, 21, 1),
                                  Channel("V-Flow", 65, 65, 10), Channel("L1+ - L1-", 3342, 40, 10),
                                  Channel("L2+ - L2-", 3856, 41, 10)});
    }
    void Select(int type, const std::vector<int>& codes) {
        m_auto.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = 0 WHERE "
                          "EventTypeNumber = " +
                          std::to_string(type));
        for (int code : codes)
            m_auto.study.Exec(
                "INSERT INTO EventTypeNumberToWaveNumberTable (EventTypeNumber, WaveNameNumber, "
                "CurrentMainWaveFlag) VALUES (" +
                std::to_string(type) + ", " + std::to_string(code) + ", 1)");
    }
    PassContext Context(CIStudyMessageSink* messages = nullptr) {
        PassContext context = m_auto.Context();
        context.detectors = Apis();
        context.messages = messages;
        return context;
    }
    std::vector<std::string> Rows(const std::string& sql) { return m_auto.study.Rows(sql); }

    const AnalysedRange m_range{62000, 179000};
    AutoTest::AutoStudy m_auto;
    CStudyDatabase m_db;
};

TEST_F(RespirationLegTest, RespirationKindsSubtypesAndPlacementWithSpo2) {
    m_auto.study.Record(60, 120, {Wave(6, 10), Wave(7, 10), ViewTest::SecondValues(21, {96})});
    Select(5, {7, 6});
    m_auto.study.Exec("UPDATE RuleRespirationTable SET HYPDropThresh = 60, APNDropThresh = 15, MinTime = 8, "
                      "MaxTime = 120, IncludeSPO2Flag = 1");
    m_auto.study.Exec("UPDATE RuleSpo2Table SET MaxODSecond = 100, MinODSecond = 4, ODPercent = 3");
    m_auto.Event(1, 5, 1, 70000, 12000, 6, 0);  // earlier automatic: replaced
    m_auto.Event(2, 5, 8, 150000, 12000, 6, 1); // confirmed: stays
    m_auto.Event(3, 5, 4, 130000, 12000, 6, 0); // earlier automatic of another sub-type: replaced too
    // kind, valid, duration, offset; kinds 1 to 5 map, 9 is dropped, valid 0 is skipped.
    const struct {
        int kind, valid, duration, offset;
    } results[] = {{1, 1, 11000, 1000},  {2, 1, 12000, 14000}, {3, 1, 13000, 28000}, {4, 1, 14000, 42000},
                   {5, 1, 15000, 57000}, {9, 1, 10000, 73000}, {1, 0, 10000, 86000}};
    for (const auto& r : results)
        sDoubles.respResults.push_back(
            {0, 0, static_cast<int16_t>(r.kind), static_cast<int16_t>(r.valid), r.duration, r.offset});
    RespirationEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context());

    ASSERT_EQ(sDoubles.respChannels.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const RespChannelDesc& d = sDoubles.respChannels[i];
        EXPECT_EQ(d.channel, i == 0 ? 7 : 6);
        EXPECT_EQ(d.deviceType, 0x60004);
        EXPECT_EQ(
            std::vector<int>({d.rate, d.reserved, d.apnDrop, d.hypDrop, d.minTimeTenth, d.maxTimeTenth}),
            std::vector<int>({10, 255, 15, 60, 80, 1200}));
    }
    ASSERT_TRUE(sDoubles.respSpo2.has_value());
    EXPECT_EQ(std::vector<int>({sDoubles.respSpo2->odPercent, sDoubles.respSpo2->rate,
                                sDoubles.respSpo2->minOdMs, sDoubles.respSpo2->maxOdMs}),
              std::vector<int>({3, 1, 4000, 100000}));
    // One block: both channels filtered from the block's start, then SpO2 raw.
    EXPECT_EQ(sDoubles.respRecords,
              (std::vector<std::vector<std::string>>{{"7:393220:1170", "6:393220:1170", "21:393220:117"}}));
    EXPECT_EQ(m_auto.Events(5),
              (std::vector<std::string>{"5|4|61000|11000|3|6|0|", "5|8|74000|12000|3|6|0|",
                                        "5|1|88000|13000|3|6|0|", "5|2|102000|14000|4|6|0|",
                                        "5|3|117000|15000|4|6|0|", "5|8|150000|12000|6|6|1|"}));
}

// Device seconds 100 to 119 were filled while the link was down: the
// detector is fed the 97 recorded seconds of the range, and its recorded
// time is placed back on the recording.
TEST_F(RespirationLegTest, RespirationIsFedRecordedTimeOnlyAndItsEventsKeepTheirPlace) {
    m_auto.study.Record(60, 120, {Wave(6, 10), Wave(7, 10), ViewTest::SecondValues(21, {96})}, {{100, 20}});
    Select(5, {7, 6});
    m_auto.study.Exec("UPDATE RuleRespirationTable SET MinTime = 8, IncludeSPO2Flag = 1");
    const struct {
        int duration, offset;
    } results[] = {
        {11000, 30000}, // device 92 s, into the loss: ends where it starts, 8 s left
        {10000, 35000}, // device 97 s, into the loss: 3 s left, under the shortest 8 s
        {12000, 50000}, // 38 s recorded before the loss and 12 after: device 132 s
    };
    for (const auto& r : results)
        sDoubles.respResults.push_back({0, 0, 1, 1, r.duration, r.offset});
    RespirationEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(sDoubles.respRecords,
              (std::vector<std::vector<std::string>>{{"7:393220:970", "6:393220:970", "21:393220:97"}}));
    EXPECT_EQ(m_auto.Events(5),
              (std::vector<std::string>{"5|4|90000|8000|4|6|0|", "5|4|130000|12000|5|6|0|"}));
}

// A night of 2 h 3 min with a link lost for 60 s at 30 min: the first
// block holds an hour of recorded time and reaches 60 s past it, more than
// the reader's cache of 3605 s holds; every recorded second is fed, in
// hours of recorded time.
TEST_F(RespirationLegTest, AnHourOfRecordedTimeAroundALossIsReadWhateverTheReadersCacheHolds) {
    m_auto.study.Record(0, 7380, {Wave(6, 10), Wave(3342, 10)}, {{1800, 60}});
    Select(5, {6});
    m_auto.study.Exec("UPDATE RuleRespirationTable SET IncludeSPO2Flag = 0");
    const AnalysedRange night{2000, 7379000};
    EXPECT_EQ(RespirationEventAutoAnalysis(night, m_auto.study.Signals(), m_db, Context()),
              PassOutcome::Done);
    EXPECT_EQ(sDoubles.respRecords, (std::vector<std::vector<std::string>>{
                                        {"6:393220:36000"}, {"6:393220:36000"}, {"6:393220:1170"}}));
    EXPECT_EQ(PLMEventAutoAnalysis(night, m_auto.study.Signals(), m_db, Context()), PassOutcome::Done);
    EXPECT_EQ(sDoubles.legCalls, (std::vector<std::vector<int>>{{1, 0, 36000}, {1, 0, 36000}, {1, 0, 1170}}));
}

// A channel the recording has but whose file holds nothing is no missing
// channel: the pass fails, names itself and the channel, and the earlier
// events stay.
TEST_F(RespirationLegTest, AChannelTheRecordingHasButCannotReadFailsThePassNamingIt) {
    m_auto.study.Record(60, 120, {Wave(6, 10), Wave(3342, 10), Wave(3856, 10)});
    Select(5, {6});
    m_auto.study.Exec("UPDATE RuleRespirationTable SET IncludeSPO2Flag = 0");
    m_auto.Event(1, 5, 1, 70000, 12000, 6, 0);
    m_auto.Event(2, 8, 1, 70000, 1000, 3342, 0);
    m_auto.CutChannel(6, 0);
    m_auto.CutChannel(3856, 0);
    AutoTest::FailureRecorder messages;
    EXPECT_EQ(RespirationEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(&messages)),
              PassOutcome::Failed);
    EXPECT_EQ(PLMEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(&messages)),
              PassOutcome::Failed);
    EXPECT_EQ(messages.said,
              (std::vector<std::string>{
                  "ANALYSIS_NO_SPO2_EFFECTT_RES_EVENT",
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_Respiratory: Flow",
                  "ANALYSIS_PASS_CHANNEL_CAN_NOT_BE_READ ANALYSIS_Ribbon_Category1_PLM: L2+ - L2-"}));
    // The box shows the English text, the pass and the channel below it.
    QEL::LANGPACK::CQelLangPack english;
    ASSERT_TRUE(
        english.LoadFile(std::filesystem::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang"));
    const std::string text = CStudyMessages::Text(messages.last, english);
    EXPECT_EQ(text.substr(0, 41), "A channel of the recording cannot be read") << text;
    EXPECT_EQ(text.substr(text.find('\n')), "\nLeg Movement: L2+ - L2-") << text;
    EXPECT_TRUE(sDoubles.respRecords.empty());
    EXPECT_TRUE(sDoubles.legCalls.empty());
    EXPECT_EQ(m_auto.Events(5), std::vector<std::string>{"5|1|70000|12000|3|6|0|"});
    EXPECT_EQ(m_auto.Events(8), std::vector<std::string>{"8|1|70000|1000|3|3342|0|"});
}

TEST_F(RespirationLegTest, VentilatorFlowComesFromTheVentilatorRecording) {
    m_auto.study.Record(60, 120, {Wave(6, 10), ViewTest::SecondValues(21, {96})});
    m_auto.study.RecordVentilator(60, 120, {Wave(65, 20)});
    Select(5, {65});
    sDoubles.respResults.push_back({0, 0, 2, 1, 12000, 5000});
    RespirationEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context());
    ASSERT_EQ(sDoubles.respChannels.size(), 1u);
    EXPECT_EQ(sDoubles.respChannels[0].deviceType, kVentilatorDeviceType);
    EXPECT_EQ(sDoubles.respChannels[0].channel, 65);
    EXPECT_EQ(sDoubles.respChannels[0].rate, 20);
    EXPECT_EQ(sDoubles.respRecords,
              (std::vector<std::vector<std::string>>{{"65:65536:2340", "21:393220:117"}}));
    EXPECT_EQ(m_auto.Events(5), std::vector<std::string>{"5|8|65000|12000|3|65|0|"});
}

// A titration night of 30 min. The ventilator joins 300 s after the
// recorder, loses 30 s of its own at its second 1000 and leaves at night
// second 1500. Its flow, in 0.1 L/min as its record holds it: a breath every
// 4 s of +-30 L/min, below zero breathing out, and apneas of 15 s near zero
// from its seconds 200, 500, 800 and 1080. The detector itself finds them
// where the review draws them (night seconds 500, 800, 1100, 1380), and
// nothing where the ventilator has no flow: before it joined, in its lost
// seconds (held flat by a plain read) and after it left.
TEST_F(RespirationLegTest, VentilatorApneasAreFoundWhereTheReviewDrawsThem) {
    constexpr int kJoin = 300;
    static constexpr int kApneas[] = {200, 500, 800, 1080};
    const auto flow = [](int rate) {
        // Stored second s: the ventilator's second s, or s + 30 after its loss.
        return [rate](int second, int k) {
            const double t = (second < 1000 ? second : second + 30) + static_cast<double>(k) / rate;
            const bool apnea = std::any_of(std::begin(kApneas), std::end(kApneas),
                                           [&](int a) { return t >= a && t < a + 15; });
            const double value = (apnea ? 5.0 : 300.0) * -std::cos(2 * std::numbers::pi * t / 4);
            return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value)));
        };
    };
    // The record's 25 Hz runs no display filter; a 50-Hz flow under a
    // low-pass is filtered after the read, from the ventilator's own lead-in.
    const struct {
        const char* name;
        int includeSpo2;
        int rate;
        const char* lowPass;
    } cases[] = {{"with SpO2", 1, 25, "-"}, {"on flow alone", 0, 25, "-"}, {"filtered at 50 Hz", 1, 50, "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoTest::AutoStudy study;
        ViewTest::Row ventilatorFlow = Channel("V-Flow", 65, 65, c.rate);
        ventilatorFlow.lowPass = c.lowPass;
        study.study.SetChannels({Channel("SpO2", 21, 21, 1), ventilatorFlow});
        study.study.Record(0, 1800, {ViewTest::SecondValues(21, {96})});
        study.study.RecordVentilator(0, 1170, {{65, c.rate, flow(c.rate)}}, kJoin, 1000, 30);
        study.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = 0 WHERE "
                         "EventTypeNumber = 5");
        study.study.Exec("INSERT INTO EventTypeNumberToWaveNumberTable (EventTypeNumber, WaveNameNumber, "
                         "CurrentMainWaveFlag) VALUES (5, 65, 1)");
        study.study.Exec(
            "UPDATE RuleRespirationTable SET HYPDropThresh = 70, APNDropThresh = 10, MinTime = 10, "
            "MaxTime = 120, IncludeSPO2Flag = " +
            std::to_string(c.includeSpo2));
        PassContext context = study.Context();
        context.detectors.resp = LibraryDetectors().resp;
        CStudyDatabase db;
        ASSERT_EQ(RespirationEventAutoAnalysis({2000, 1799000}, study.study.Signals(), db, context),
                  PassOutcome::Done);

        const std::vector<std::string> events = study.Events(5);
        ASSERT_EQ(events.size(), std::size(kApneas)) << testing::PrintToString(events);
        for (std::size_t i = 0; i < events.size(); ++i) {
            // type|sub|start|duration|frame|wave|confirmed|detail
            int type = 0, subtype = 0, start = 0, duration = 0, frame = 0, wave = 0;
            ASSERT_EQ(std::sscanf(events[i].c_str(), "%d|%d|%d|%d|%d|%d", &type, &subtype, &start, &duration,
                                  &frame, &wave),
                      6);
            EXPECT_EQ(subtype, 8) << events[i] << ": an apnea without effort channels";
            EXPECT_EQ(wave, 65) << events[i];
            EXPECT_NEAR(start, (kJoin + kApneas[i]) * 1000 - 2000, 1000) << events[i];
            EXPECT_NEAR(duration, 15000, 4000) << events[i];
        }
    }
}

TEST_F(RespirationLegTest, Spo2QuestionAndMissingFlowLeaveEarlierEvents) {
    const struct {
        const char* name;
        std::vector<int> selected;
        int includeSpo2;
        StudyMessageAnswer answer;
        std::vector<std::string> keys;
        bool runs;
    } cases[] = {
        {"SpO2 excluded, No",
         {6},
         0,
         StudyMessageAnswer::Cancel,
         {"ANALYSIS_NO_SPO2_EFFECTT_RES_EVENT"},
         false},
        {"SpO2 excluded, Yes", {6}, 0, StudyMessageAnswer::Ok, {"ANALYSIS_NO_SPO2_EFFECTT_RES_EVENT"}, true},
        {"no flow channel",
         {7},
         1,
         StudyMessageAnswer::Ok,
         {"ANALYSIS_NO_RESPIRATION_DATA_CAN_NOT_ANALYSE_RESPIRATION_EVENTS"},
         false},
        {"flow selected but not recorded",
         {26, 7},
         1,
         StudyMessageAnswer::Ok,
         {"ANALYSIS_NO_RESPIRATION_DATA_CAN_NOT_ANALYSE_RESPIRATION_EVENTS"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AutoTest::AutoStudy study;
        study.study.SetChannels({Channel("Flow", 6, 6, 10), Channel("Chest", 7, 7, 10)});
        study.study.Record(60, 120, {Wave(6, 10), Wave(7, 10), ViewTest::SecondValues(21, {96})});
        study.study.Exec("UPDATE EventTypeNumberToWaveNumberTable SET CurrentMainWaveFlag = 0 WHERE "
                         "EventTypeNumber = 5");
        for (int code : c.selected)
            study.study.Exec("INSERT INTO EventTypeNumberToWaveNumberTable (EventTypeNumber, WaveNameNumber, "
                             "CurrentMainWaveFlag) VALUES (5, " +
                             std::to_string(code) + ", 1)");
        study.study.Exec("UPDATE RuleRespirationTable SET IncludeSPO2Flag = " +
                         std::to_string(c.includeSpo2));
        study.Event(1, 5, 1, 70000, 12000, 6, 0);
        sDoubles = Doubles{};
        Answering messages(c.answer);
        PassContext context = CAutoAnalysisRunner::Snapshot(study.study.Context(), Apis());
        context.messages = &messages;
        CStudyDatabase db;
        RespirationEventAutoAnalysis(m_range, study.study.Signals(), db, context);
        EXPECT_EQ(messages.keys, c.keys);
        EXPECT_EQ(sDoubles.respSetParamsCalls, c.runs ? 1 : 0);
        EXPECT_FALSE(sDoubles.respSpo2.has_value());
        // Yes: no SpO2 record, and the run (finding nothing) replaces the earlier event.
        EXPECT_EQ(sDoubles.respRecords, c.runs ? std::vector<std::vector<std::string>>{{"6:393220:1170"}}
                                               : std::vector<std::vector<std::string>>{});
        EXPECT_EQ(study.Events(5),
                  c.runs ? std::vector<std::string>{} : std::vector<std::string>{"5|1|70000|12000|3|6|0|"});
    }
}

TEST_F(RespirationLegTest, LegSubtypesChannelsAndSkippedRecords) {
    m_auto.study.Record(60, 120, {Wave(3342, 10), Wave(3856, 10)});
    m_auto.study.Exec(
        "UPDATE RuleLegMovementTable SET Sensibility = 60, SingleMinTime = 400, SingleMaxTime = "
        "9000, PLMSMinTime = 6000, PLMSMaxTime = 80000, PLMSMinNumber = 5");
    m_auto.Event(1, 8, 1, 70000, 1000, 3342, 0); // earlier automatic: replaced
    m_auto.Event(2, 8, 2, 99500, 1000, 3856, 1); // confirmed: the movement over it is not stored
    // number, side, kind, valid, start, duration
    sDoubles.legResults = {{1, 1, 1, 1, 0, 1000},    {2, 2, 1, 1, 10000, 1200}, {3, 1, 2, 1, 20000, 900},
                           {4, 2, 2, 1, 30000, 800}, {5, 1, 1, 0, 35000, 700},  {6, 2, 1, 1, 40000, 600}};
    PLMEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context());
    EXPECT_EQ(sDoubles.legParams, (std::vector<int>{0x60004, 10, 60, 400, 9000, 5, 6000, 80000}));
    EXPECT_EQ(sDoubles.legCalls, (std::vector<std::vector<int>>{{1, 1, 1170}}));
    EXPECT_EQ(m_auto.Events(8),
              (std::vector<std::string>{"8|1|60000|1000|3|3342|0|", "8|2|70000|1200|3|3856|0|",
                                        "8|3|80000|900|3|3342|0|", "8|3|90000|800|4|3856|0|",
                                        "8|2|99500|1000|4|3856|1|"}));
    // Consecutive identifiers after the confirmed one.
    EXPECT_EQ(Rows("SELECT MIN(ID), MAX(ID) FROM EventsLogTable WHERE EventsLog_ConfirmedFlag = 0"),
              std::vector<std::string>{"3|6"});
}

TEST_F(RespirationLegTest, LegModelsChooseTheChannels) {
    const struct {
        const char* model;
        bool second;
    } cases[] = {{"J8 Pro", true}, {"J8 Elite", false}, {"J8", false}};
    m_auto.study.Record(60, 120, {Wave(3342, 10), Wave(3856, 10)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        sDoubles = Doubles{};
        sDoubles.legResults = {{1, 1, 1, 1, 0, 1000}};
        PassContext context = Context();
        context.deviceModel = c.model;
        PLMEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, context);
        EXPECT_EQ(sDoubles.legCalls, (std::vector<std::vector<int>>{{1, c.second ? 1 : 0, 1170}}));
        EXPECT_EQ(m_auto.Events(8), std::vector<std::string>{"8|1|60000|1000|3|3342|0|"});
    }
}

TEST_F(RespirationLegTest, NoLegDataKeepsTheEarlierLegEvents) {
    m_auto.study.Record(60, 120, {Wave(6, 10)});
    m_auto.Event(1, 8, 1, 70000, 1000, 3342, 0);
    sDoubles.legResults = {{1, 1, 1, 1, 0, 1000}};
    ViewTest::MessageRecorder messages;
    PLMEventAutoAnalysis(m_range, m_auto.study.Signals(), m_db, Context(&messages));
    EXPECT_EQ(messages.keys, std::vector<std::string>{"ANALYSIS_NO_LEG_DATA_CAN_NOT_ANALYSE_LEG_EVENTS"});
    EXPECT_TRUE(sDoubles.legCalls.empty());
    EXPECT_EQ(m_auto.Events(8), std::vector<std::string>{"8|1|70000|1000|3|3342|0|"});
}

TEST(RespirationSubtypeTest, KindsOneToFiveOnly) {
    const int expected[] = {0, 4, 8, 1, 2, 3, 0};
    for (int kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(RespirationSubtype(kind), expected[kind]) << kind;
    EXPECT_EQ(LegSubtype(1, 1), 1);
    EXPECT_EQ(LegSubtype(2, 1), 2);
    EXPECT_EQ(LegSubtype(1, 2), 3);
    EXPECT_EQ(LegSubtype(2, 2), 3);
}

TEST(RespirationSubtypeTest, RespAndAllNameTheirFields) {
    AutoAnalysisJob job;
    std::string error;
    ASSERT_TRUE(ParseJobList("resp,leg", job, error));
    EXPECT_EQ(job.bRespiration, 1);
    EXPECT_EQ(job.bLeg, 1);
    EXPECT_EQ(job.bSnore, 0);
    ASSERT_TRUE(ParseJobList("all", job, error));
    const std::int32_t* fields = &job.bBadData;
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(fields[i], 1) << i;
}

} // namespace
