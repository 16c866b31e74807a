// The magnifier's full-resolution fill and wheel zoom, and the trend navigator's messages.

#include "platform/log/testing/LogCapture.h"
#include "ViewFixture.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/view/CMagnifierHandlers.h"
#include "curve/CKXCurve.h"
#include "curve/CKXEvent.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <QPoint>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXContainer;
using QEL::VY7::Curve::CKXCurve;
using ViewTest::PointTexts;
using ViewTest::Row;

namespace {

// Fills a magnifier's clone curve from a recorded study and compares the points, log entries and
// axis flags with worked-out values. Open sets the channel, adds one curve to the study's
// container and a clone with the same id to the magnifier's own container, then runs the fill over
// a time window. Tests that need a point in the clone before the fill, or a second channel, do
// these steps by hand. The wheel zoom test works on a clone without a fill, and the navigator test
// needs no study because its handler reports through a callback.
class MagnifierTest : public testing::Test {
protected:
    // The view's curve and the magnifier's clone in a container of its own.
    void Open(const Row& row, int fromMs, int toMs) {
        m_study.SetChannels({row});
        CKXCurve* curve =
            m_study.Container().AddCurve(static_cast<unsigned>(row.index), CKXCurve::TypeWaveform, 1);
        m_curve = m_magnifier.AddCurve(static_cast<unsigned>(row.index), CKXCurve::TypeWaveform, 1);
        CMagnifierFill::Magnifier(m_study.Context(), curve, m_curve, fromMs, toMs);
    }

    ViewTest::ViewStudy m_study;
    CKXContainer m_magnifier;
    CKXCurve* m_curve = nullptr;
};

TEST_F(MagnifierTest, HoldsEverySampleOfThePage) {
    // Each sample encodes its own origin: 4249 is sample 249 of device second 4, so a shifted or
    // skipped sample shows up as a wrong value.
    m_study.Record(0, 20,
                   {{770, 250, [](int s, int k) { return static_cast<std::uint16_t>(s * 1000 + k); }}});
    Row eeg;
    eeg.highPass = "-";
    eeg.lowPass = "-";
    eeg.reversal = 1;
    Open(eeg, 0, 2000);
    ASSERT_NE(m_curve, nullptr);
    EXPECT_EQ(m_magnifier.GetHandler(), &CMagnifierFill::Handler());
    const auto& points = m_curve->GetPoints();
    // Device seconds 2, 3 and 4 (the window and the second read after it), 4 ms apart.
    ASSERT_EQ(points.size(), 3u * 250 + 1);
    for (std::size_t i = 0; i < 750; ++i) {
        // The axis starts at device second 2, hence the + 2 in the value below. For i = 251 the
        // time is 1 * 1000 + 1 * 4 = 1004 ms and the value is 3001.
        EXPECT_EQ(points[i].GetHAxisValue(), static_cast<int>(i / 250 * 1000 + i % 250 * 4));
        EXPECT_EQ(points[i].GetVAxisValue(), static_cast<int>((i / 250 + 2) * 1000 + i % 250));
    }
    // The last sample lies at 2996 ms. The extra closing point repeats its value at 3000 ms, which
    // makes 751 points instead of 750.
    EXPECT_EQ(PointTexts(*m_curve).back(), "3000:4249:1");
    EXPECT_EQ(m_curve->IsVAxisReverse(), 1);
}

TEST_F(MagnifierTest, Spo2AndPositionSecondsAsInTheView) {
    // Recording starts at device second 2, so the first value of each list lands at 0 ms on the
    // axis.
    m_study.Record(2, 10,
                   {ViewTest::SecondValues(21, {95, 120, 96, 96}), ViewTest::SecondValues(19, {2, 3, 5, 5})});
    Row spo2;
    spo2.number = 21;
    spo2.index = 4;
    spo2.rate = 1;
    LogCapture log;
    Open(spo2, 0, 2000);
    // The 120 at 1000 ms is left out, and the 96 after it carries 0 instead of 1 because it starts
    // a new segment.
    EXPECT_EQ(PointTexts(*m_curve), (std::vector<std::string>{"0:95:1", "2000:96:0", "3000:96:1"}));
    // The log gives device time, 3000 ms, for the value that would have been at 1000 ms on the
    // axis.
    EXPECT_NE(log.Dump().find("Abnormal SPO2 Value:120, Occur:3000 ms   Solution: Blank."),
              std::string::npos);

    Row position;
    position.number = 19;
    position.index = 3;
    position.rate = 1;
    m_study.SetChannels({position});
    CKXCurve* curve = m_study.Container().AddCurve(3, CKXCurve::TypeWaveform, 1);
    CKXCurve* clone = m_magnifier.AddCurve(3, CKXCurve::TypeWaveform, 1);
    CMagnifierFill::Magnifier(m_study.Context(), curve, clone, 0, 2000);
    // Position 3 is drawn as 0 rather than left out, so unlike the SpO2 curve this one has no gap.
    EXPECT_EQ(PointTexts(*clone), (std::vector<std::string>{"0:2:1", "1000:0:1", "2000:5:1", "3000:5:1"}));
}

TEST_F(MagnifierTest, SlowChannelWithNotchStaysEmptyAndPttKeepsTheLibrarysCopy) {
    m_study.Record(0, 20, {{1, 25, [](int, int k) { return static_cast<std::uint16_t>(100 + k); }}});
    Row slow;
    slow.number = 1;
    slow.rate = 25;
    slow.notch = 1;
    LogCapture log;
    m_study.SetChannels({slow});
    CKXCurve* curve = m_study.Container().AddCurve(0, CKXCurve::TypeWaveform, 1);
    CKXCurve* clone = m_magnifier.AddCurve(0, CKXCurve::TypeWaveform, 1);
    // The clone gets a point first, so that a count of 0 proves the fill emptied it and did not
    // merely add nothing.
    clone->AddPoint(1, 1, 1);
    CMagnifierFill::Magnifier(m_study.Context(), curve, clone, 4000, 6000);
    EXPECT_EQ(clone->GetPointCount(), 0);
    EXPECT_EQ(log.Count(log4cplus::FATAL_LOG_LEVEL), 1);

    Row ptt;
    ptt.number = 80;
    ptt.index = 1;
    m_study.SetChannels({ptt});
    CKXCurve* pttCurve = m_study.Container().AddCurve(1, CKXCurve::TypeWaveform, 1);
    CKXCurve* pttClone = m_magnifier.AddCurve(1, CKXCurve::TypeWaveform, 1);
    // This point must survive the fill: for channel 80 the clone keeps what it already holds.
    pttClone->AddPoint(7, 8, 1);
    CMagnifierFill::Magnifier(m_study.Context(), pttCurve, pttClone, 0, 2000);
    EXPECT_EQ(PointTexts(*pttClone), std::vector<std::string>{"7:8:1"});
}

TEST_F(MagnifierTest, WheelZoomOffersTwiceAndHalfTheStoredZoomWithoutStoringIt) {
    Row eeg;
    eeg.zoom = "1";
    eeg.sensitivity = 150;
    eeg.k = 1;
    eeg.baseValue = 0;
    eeg.unit = "-uV-";
    m_study.SetChannels({eeg});
    // Snapshot of the stored rows, compared after the steps to show that zooming wrote nothing.
    const auto before = m_study.Rows("SELECT * FROM ChannelInfoTable");
    CKXCurve* clone = m_magnifier.AddCurve(0, CKXCurve::TypeWaveform, 1);
    CMagnifierKXHandler handler;
    handler.SetContext(&m_study.Context());
    // Every step starts from the stored sensitivity of 150, not from the step before. One notch up
    // gives 75, whose half, 37.5, is cut to 37. The second notch up gives 75 again, and one notch
    // down gives 300 with a range of 150 either side.
    struct Step {
        int notches;
        int min;
        int max;
        const char* subtitle;
    } steps[] = {{1, -37, 37, "75.000uV"}, {1, -37, 37, "75.000uV"}, {-1, -150, 150, "300.000uV"}};
    for (const Step& step : steps) {
        int newMin = 0;
        int newMax = 0;
        handler.PreZoomCurve(clone, step.notches, QPoint(), -500, 500, newMin, newMax);
        EXPECT_EQ(newMin, step.min);
        EXPECT_EQ(newMax, step.max);
        EXPECT_EQ(clone->GetSubTitleText(), step.subtitle);
    }
    EXPECT_EQ(m_study.Rows("SELECT * FROM ChannelInfoTable"), before);

    // Without a single row, or beyond 24 bits, the range stays.
    m_study.Exec("UPDATE ChannelInfoTable SET Sensitivity = 100000000");
    // Starting at 0 shows that the handler itself writes the old range into the outputs when it
    // can't offer a new one. Even halved twice, 100000000 is 25000000, more than the 16777216 that
    // 24 bits can count.
    int newMin = 0;
    int newMax = 0;
    handler.PreZoomCurve(clone, 1, QPoint(), -500, 500, newMin, newMax);
    EXPECT_EQ(newMin, -500);
    EXPECT_EQ(newMax, 500);
    m_study.Exec("DELETE FROM ChannelInfoTable");
    // A different range from the call above, so that outputs left over from it can't pass.
    handler.PreZoomCurve(clone, 1, QPoint(), -400, 400, newMin, newMax);
    EXPECT_EQ(newMin, -400);
    EXPECT_EQ(newMax, 400);
    EXPECT_DOUBLE_EQ(CMagnifierKXHandler::ZoomValue("1/4"), 0.25);
}

TEST(NavigatorHandler, EveryMoveOfTheElementGoesToTheTrendPane) {
    std::vector<std::string> sent;
    CNavigatorHandler handler([&](QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                  QEL::Win32::LPARAM lParam) {
        sent.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    });
    QEL::VY7::Curve::Element::CKXEvent event;
    event.SetStart(60000);
    event.SetEnd(1860000);
    // Both the moving and the finished change send the start as wParam and the end as lParam. The
    // refresh line sends nothing, so exactly two entries are expected.
    handler.EventChanging(nullptr, &event, nullptr);
    EXPECT_EQ(handler.EventChange(nullptr, &event, nullptr), 1);
    handler.RefreshLineChange(nullptr, 0, 5000);
    const std::string expected = std::to_string(0x41C) + " 60000 1860000";
    EXPECT_EQ(sent, (std::vector<std::string>{expected, expected}));
    EXPECT_EQ(UWM_TREND_NAVIGATOR_CHANGED, 0x41Cu);
}

} // namespace
