// Channel properties changed in the property pane: the row stored, the
// curve changed after it, and limits refused before anything is written.

#include "EditFixture.h"

#include "analysis/view/CChannelProperties.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include "platform/langpack/CQelLangPack.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;
using QEL::VY7::Curve::CKXCurve;

namespace {

// Applies property changes to one EEG and one CPAP channel and checks the two places a change has
// to reach: the row in ChannelInfoTable and the curve in the container. SetUp stores both rows,
// adds curves 3 and 20 and gives them known axis ranges. Each test then builds a
// CChannelProperties over the same study and hands it a channel number, a property and a text. A
// result of 1 means the change was taken, 0 that it was refused or ignored. A curve must be mapped
// to its channel first, since a channel without one is passed over.
class ChannelPropertyTest : public testing::Test {
protected:
    void SetUp() override {
        ViewTest::Row eeg;
        eeg.index = 3;
        eeg.sensitivity = 100;
        eeg.zoom = "1";
        ViewTest::Row cpap;
        cpap.name = "CPAP";
        cpap.number = 16;
        cpap.index = 20;
        // Two limits packed into one number, the upper in the high byte and the lower in the low
        // byte: 5140 is 20 * 256 + 20. The curve's range is in tenths, so a limit of 20 stands at
        // 200 on the axis.
        cpap.zoom = "5140";
        m_edit.study.SetChannels({eeg, cpap});
        m_eeg = Curve(3, 770);
        m_cpap = Curve(20, 16);
        m_eeg->SetVAxisTitleRange(32718, 32818);
        // This upper end, 300, differs on purpose from the 20 in the stored Zoom, which shows
        // later whether a limit is taken from the curve or from the row.
        m_cpap->SetVAxisTitleRange(200, 300);
    }
    // Maps the curve to its channel and returns the curve already in the container if there is
    // one. SetUp can therefore run again within a test without adding a second curve under the
    // same id.
    CKXCurve* Curve(unsigned id, int channel) {
        m_edit.curveWave[id] = channel;
        CKXCurve* curve = m_edit.study.Container().GetCurveByID(id);
        return curve != nullptr ? curve : m_edit.study.Container().AddCurve(id, CKXCurve::TypeWaveform, 1);
    }
    std::vector<std::string> Row(int code, const std::string& columns) {
        return m_edit.study.Rows("SELECT " + columns +
                                 " FROM ChannelInfoTable WHERE WaveNumber = " + std::to_string(code));
    }
    ViewTest::EditStudy m_edit;
    CKXCurve* m_eeg = nullptr;
    CKXCurve* m_cpap = nullptr;
};

TEST_F(ChannelPropertyTest, ZoomStoresSensitivityAndHalvesTheRangeAroundTheBase) {
    CChannelProperties properties(m_edit.Sources());
    // Sensitivity 100 divided by the new zoom 2 gives 50, and half of that, 25, goes to either
    // side of 32768.
    ASSERT_EQ(properties.ApplyProperty(770, "ANALYSIS_Properties_Zoom", "2"), 1);
    // "50.000" is written; the column's REAL affinity keeps it as the number.
    EXPECT_EQ(Row(770, "Zoom, typeof(Sensitivity), printf('%.3f', Sensitivity)"),
              std::vector<std::string>{"2|real|50.000"});
    EXPECT_EQ(m_eeg->GetVAxisTitleMin(), 32768 - 25);
    EXPECT_EQ(m_eeg->GetVAxisTitleMax(), 32768 + 25);
    EXPECT_EQ(m_eeg->GetSubTitleText(), "50.000uV");
}

TEST_F(ChannelPropertyTest, LabelIsStoredAsTyped) {
    CChannelProperties properties(m_edit.Sources());
    // The pane sends caption and value joined by '*'. The quote and the dashes in the value would
    // break an SQL statement built by plain concatenation, so the unchanged text in the row shows
    // it survives the write.
    ASSERT_EQ(
        properties.ApplyPaneText(770, QEL::LANGPACK::Tr("ANALYSIS_Properties_ChannelLabel") + "*C3' -- x"),
        1);
    EXPECT_EQ(Row(770, "WaveLabel"), std::vector<std::string>{"C3' -- x"});
    EXPECT_EQ(m_eeg->GetMainTitleText(), "C3' -- x");
    // A '*' in the text leaves a name that matches no property.
    EXPECT_EQ(properties.ApplyPaneText(770, QEL::LANGPACK::Tr("ANALYSIS_Properties_ChannelLabel") + "*a*b"),
              0);
    EXPECT_EQ(Row(770, "WaveLabel"), std::vector<std::string>{"C3' -- x"});
    // A channel without a curve is ignored.
    EXPECT_EQ(properties.ApplyProperty(21, "ANALYSIS_Properties_ChannelLabel", "x"), 0);
}

TEST_F(ChannelPropertyTest, LimitsAreCheckedBeforeAnythingIsStored) {
    // A limit equal to the other one is refused too: 20 against the lower 20, and 30 against the
    // upper 30. Lower limit 4 stores 7684, which is 30 * 256 + 4; the 30 comes from the curve's
    // 300, as the stored Zoom held 20 there.
    struct Case {
        int code;
        const char* key;
        const char* value;
        int result;
        std::string refusal;
        std::string zoom;
        int lower, upper;
    } cases[] = {
        {16, "ANALYSIS_Properties_UpperLimit", "20", 0, "ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT",
         "5140", 200, 300},
        {16, "ANALYSIS_Properties_UpperLimit", "-1", 0, "ANALYSIS_UPPER_LIMIT_MUST_NO_LESS_THAN_ZERO", "5140",
         200, 300},
        {16, "ANALYSIS_Properties_UpperLimit", "25", 1, "", "6420", 200, 250},
        {16, "ANALYSIS_Properties_LowerLimit", "30", 0, "ANALYSIS_UPPER_LIMIT_MUST_MORE_THAN_LOWER_LIMIT",
         "5140", 200, 300},
        {16, "ANALYSIS_Properties_LowerLimit", "4", 1, "", "7684", 40, 300},
    };
    for (const Case& c : cases) {
        // Restores rows and ranges, because an accepted case changes both: the fourth case expects
        // 5140 and 300 again after the third has stored 6420 and moved the upper end to 250.
        SetUp();
        CChannelProperties properties(m_edit.Sources());
        EXPECT_EQ(properties.ApplyProperty(c.code, c.key, c.value), c.result) << c.key << " " << c.value;
        EXPECT_EQ(properties.LastRefusal(), c.refusal) << c.key << " " << c.value;
        EXPECT_EQ(Row(c.code, "Zoom"), std::vector<std::string>{c.zoom}) << c.key << " " << c.value;
        EXPECT_EQ(m_cpap->GetVAxisTitleMin(), c.lower) << c.key << " " << c.value;
        EXPECT_EQ(m_cpap->GetVAxisTitleMax(), c.upper) << c.key << " " << c.value;
    }
}

TEST_F(ChannelPropertyTest, SwitchesAndFiltersStoreTheirTexts) {
    CChannelProperties properties(m_edit.Sources());
    ASSERT_EQ(
        properties.ApplyProperty(770, "ANALYSIS_Properties_Reversal", QEL::LANGPACK::Tr("PublicText_TRUE")),
        1);
    EXPECT_EQ(m_eeg->IsVAxisReverse(), 1);
    ASSERT_EQ(properties.ApplyProperty(770, "ANALYSIS_Properties_HPFreq",
                                       QEL::LANGPACK::Tr("ANALYSIS_Properties_FilterClose")),
              1);
    EXPECT_TRUE(properties.NeedsRefilter());
    ASSERT_EQ(properties.ApplyProperty(770, "ANALYSIS_Properties_NotchFilter",
                                       QEL::LANGPACK::Tr("ANALYSIS_Properties_FilterOpen")),
              1);
    ASSERT_EQ(properties.ApplyProperty(770, "ANALYSIS_Properties_AutoAdjust", "no"), 1);
    // The translated texts are stored as short codes: TRUE as 1, a closed high pass as "-", an
    // open notch filter as 1, and "no" as 0.
    EXPECT_EQ(Row(770, "Reversal, HighPassFrequencyCurrent, NotchFilterFlagCurrent, AutoAdjust"),
              std::vector<std::string>{"1|-|1|0"});
    EXPECT_EQ(m_eeg->GetVAxisTitleMin(), 32768 - 50);
}

} // namespace
