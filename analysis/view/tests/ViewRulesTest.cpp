// The window rules of the signal view: wheel zoom, measuring texts,
// tooltip texts, letter keys and marker element types.

#include "analysis/view/CAddWaveModel.h"
#include "analysis/view/CViewRules.h"

#include <gtest/gtest.h>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::View;

namespace {

// The unit is given with dashes around it, while the texts expected further down show plain uV, so
// each of them also checks that the dashes are removed.
ChannelInfoRow Channel(int index, int code, const std::string& zoom, float sensitivity, float k = 1.0f) {
    ChannelInfoRow row;
    row.WaveIndex = index;
    row.WaveNumber = code;
    row.WaveLabel = "L" + std::to_string(index);
    row.Zoom = zoom;
    row.Sensitivity = sensitivity;
    row.K = k;
    row.DataUnit = "-uV-";
    return row;
}

} // namespace

TEST(ViewRulesTest, WheelZoomDoublesOrHalvesWithinTheLimits) {
    struct Case {
        const char* what;
        ChannelInfoRow row;
        int notches;
        bool accepted;
        const char* zoom;
        const char* sensitivity;
    };
    // A notch up doubles the zoom and halves the sensitivity, and a notch down does the reverse.
    // The limits apply to the result: zoom 0.125 would become 0.0625, below 0.1. Sensitivity 1.5
    // would become 0.75, which is refused for id 10 but accepted for id 3, and 0.15 would become
    // 0.075, too small for either.
    const Case cases[] = {
        {"EEG up", Channel(0, 770, "1", 150), 1, true, "2.0000", "75.000"},
        {"EEG down", Channel(0, 770, "1", 150), -1, true, "0.5000", "300.000"},
        {"zoom below 0.1", Channel(0, 770, "0.125", 150), -1, false, "", ""},
        {"ECG id 10 below 1.0", Channel(10, 4370, "1", 1.5f), 1, false, "", ""},
        {"other id at 0.75", Channel(3, 770, "1", 1.5f, 0.01f), 1, true, "2.0000", "0.750"},
        {"any below 0.1", Channel(3, 770, "1", 0.15f, 0.01f), 1, false, "", ""},
        {"fraction", Channel(0, 770, "1/2", 100), 1, true, "1.0000", "50.000"},
        {"no factor", Channel(0, 770, "1", 100, 0.0f), 1, false, "", ""},
    };
    for (const Case& c : cases) {
        const ViewRules::ZoomStep step = ViewRules::WheelZoom(c.row, c.notches, -1000, 1000);
        EXPECT_EQ(step.accepted, c.accepted) << c.what;
        EXPECT_EQ(step.zoomText, c.zoom) << c.what;
        EXPECT_EQ(step.sensitivityText, c.sensitivity) << c.what;
        // A refused step returns the range it was given and leaves both texts empty.
        if (!c.accepted) {
            EXPECT_EQ(step.newMin, -1000) << c.what;
            EXPECT_EQ(step.newMax, 1000) << c.what;
        }
    }
    const auto up = ViewRules::WheelZoom(Channel(0, 770, "1", 150), 1, -1000, 1000);
    // The new sensitivity of 75 is spread evenly around zero, 37.5 each way, and cut to whole
    // numbers.
    EXPECT_EQ(up.newMin, -37);
    EXPECT_EQ(up.newMax, 37);
    EXPECT_EQ(up.subTitle, "75.000uV");
    // Beyond the 24-bit scale the range is refused.
    EXPECT_FALSE(ViewRules::WheelZoom(Channel(0, 770, "1", 150, 0.00001f), -1, -1000, 1000).accepted);
    EXPECT_DOUBLE_EQ(ViewRules::ParseZoom("1/2"), 0.5);
    // A zero divisor gives zoom 0 instead of an infinite value.
    EXPECT_DOUBLE_EQ(ViewRules::ParseZoom("1/0"), 0.0);
}

TEST(ViewRulesTest, CallipersShowMinutesSecondsAndTheValue) {
    ViewRules::CallipersInput in;
    in.title = "C3-M2";
    in.subTitle = "75.000uV";
    in.vAxisMin = -50;
    in.vAxisMax = 50;
    // The times are 61500 ms apart, shown as 01:1.50: minutes have two digits, seconds are not
    // padded. The value is the share of the axis times the sensitivity in the subtitle, 50 / 100 *
    // 75 = 37.5.
    in.firstTime = 1000;
    in.secondTime = 62500;
    in.firstValue = 0;
    in.secondValue = 50;
    EXPECT_EQ(ViewRules::CallipersText(in), "C3-M2 01:1.50, 37.5000uV");
    // This curve type shows the time alone, and the space after it is part of the expected text.
    // The input is reused from here on, so each check changes only the fields named before it.
    in.curveType = 1;
    EXPECT_EQ(ViewRules::CallipersText(in), "C3-M2 01:1.50 ");
    in.curveType = 0;
    // For this channel the value is the difference times the ratio, 50 * 0.5 = 25, and the axis
    // range plays no part. The spaces around the percent sign are dropped.
    in.channelCode = 21;
    in.subTitle = " % ";
    in.valueRatio = 0.5;
    EXPECT_EQ(ViewRules::CallipersText(in), "C3-M2 01:1.50, 25%");
    in.curveType = 4;
    EXPECT_EQ(ViewRules::CallipersText(in), "");
    // A flat scale gives 0 rather than a division by zero.
    in.curveType = 0;
    in.channelCode = 770;
    in.subTitle = "75uV";
    in.vAxisMax = in.vAxisMin;
    EXPECT_EQ(ViewRules::CallipersText(in), "C3-M2 01:1.50, 0.0000uV");
}

TEST(ViewRulesTest, TextsOfTimesValuesAndTheStraightedge) {
    // 3723450 ms is 1 h 2 min 3.45 s. The hour is left out and the tenths are cut, not rounded;
    // likewise 9990 ms stays at 9.9 and does not become 10.0.
    EXPECT_EQ(ViewRules::EventDurationText(3723450), "2:3.4");
    EXPECT_EQ(ViewRules::EventDurationText(9990), "0:9.9");
    // Adding 15 s to 23:59:50 passes midnight, and the clock starts again at 00.
    EXPECT_EQ(ViewRules::ClockText(23, 59, 50, 15000), "00:00:05");
    EXPECT_EQ(ViewRules::StraightedgeHeight("75.000uV", -100, 100, 0, 7), 200);
    EXPECT_EQ(ViewRules::StraightedgeHeight("0.150 mV", 0, 300, 2, 7), 150);
    // Without a number in the subtitle no height can be worked out, and the last argument comes
    // back as the fallback.
    EXPECT_EQ(ViewRules::StraightedgeHeight("", 0, 300, 0, 7), 7);

    ChannelInfoRow row = Channel(0, 770, "1", 150, 0.5f);
    row.BaseValue = 100;
    // The base is taken off before scaling: (300 - 100) * 0.5 = 100.
    EXPECT_EQ(ViewRules::PointValueText(row, 300, "J8 Pro").text, "100.000 uV");
    // The row keeps its earlier changes, so base 100 and factor 0.5 still hold. Id 10 also divides
    // by 1000: (2100 - 100) * 0.5 / 1000 = 1.
    row.WaveIndex = 10;
    EXPECT_EQ(ViewRules::PointValueText(row, 2100, "J8 Pro").text, "1.000 uV");
    // Here the channel number decides before the id, which is still 10, and the base is not taken
    // off. The device model matters too: 30 gives 15 (times 0.5) on one and 3 (a tenth) on the
    // other.
    row.WaveNumber = 16;
    EXPECT_EQ(ViewRules::PointValueText(row, 30, "RQ-600A").text, "15.000 uV");
    EXPECT_EQ(ViewRules::PointValueText(row, 30, "J8 Pro").text, "3.000 uV");
    row.WaveNumber = 21;
    EXPECT_EQ(ViewRules::PointValueText(row, 97, "J8 Pro").text, "97 uV");
    // An unsure body position is named inside the tooltip.
    row.WaveNumber = 19;
    // Positions come back as text keys, and isKey tells the caller to look the text up instead of
    // showing it as it stands.
    for (auto [value, key] : {std::pair{3, "POSITION_NO_SIT"}, std::pair{6, "POSITION_NO_HANDSTAND"},
                              std::pair{2, "POSITION_SUPINE"}}) {
        const auto v = ViewRules::PointValueText(row, value, "J8 Pro");
        EXPECT_TRUE(v.isKey);
        EXPECT_EQ(v.text, key);
    }
    // A value that is no known position gives an empty text, not a key that could not be looked
    // up.
    EXPECT_EQ(ViewRules::PointValueText(row, 9, "J8 Pro").text, "");
}

TEST(ViewRulesTest, LetterKeysAndMarkerElementTypes) {
    // Upper and lower case give the same subtype. Keys without one, letters and punctuation alike,
    // give -1.
    for (auto [key, subtype] :
         {std::pair{'C', 2}, std::pair{'c', 2}, std::pair{'H', 4}, std::pair{'l', 5}, std::pair{'M', 3},
          std::pair{'o', 1}, std::pair{'x', -1}, std::pair{'\'', -1}})
        EXPECT_EQ(ViewRules::RespiratorySubtypeOfKey(key), subtype) << key;
    // The marker type sits in the high byte and the element in the low one. Element 100 stands for
    // three separate elements, 44 to 46, while 101 stays a single one.
    EXPECT_EQ(ViewRules::MarkerElementTypes(9, 100),
              (std::vector<unsigned>{(9u << 8) + 44, (9u << 8) + 45, (9u << 8) + 46}));
    EXPECT_EQ(ViewRules::MarkerElementTypes(9, 101), std::vector<unsigned>{(9u << 8) + 101});
    EXPECT_EQ(ViewRules::MarkerLabelType(101, 2), 0x900u + 101);
    EXPECT_EQ(ViewRules::MarkerLabelType(5, 2), 0x900u + 17);
}

TEST(AddWaveModelTest, CheckAllCyclesAndOkKeepsTheListOrder) {
    std::vector<ChannelInfoRow> rows = {Channel(0, 770, "1", 1), Channel(1, 1026, "1", 1),
                                        Channel(2, 21, "1", 1)};
    // Two rows shown and one not make the mixed state. The first click from there clears all
    // ticks; after that the clicks alternate between all and none.
    rows[0].ShowFlag = 1;
    rows[1].ShowFlag = 0;
    rows[2].ShowFlag = 1;
    CAddWaveModel model(rows);
    EXPECT_EQ(model.CheckAllState(), CAddWaveModel::CheckAll::Indeterminate);
    model.ClickCheckAll();
    EXPECT_EQ(model.CheckAllState(), CAddWaveModel::CheckAll::Clear);
    model.ClickCheckAll();
    EXPECT_EQ(model.CheckAllState(), CAddWaveModel::CheckAll::Ticked);
    model.ClickCheckAll();
    EXPECT_EQ(model.CheckAllState(), CAddWaveModel::CheckAll::Clear);

    // All ticks are clear at this point, so row 1 is the only one chosen.
    model.SetTicked(1, true);
    const AddWaveChoice choice = model.Accept();
    ASSERT_TRUE(choice.accepted);
    ASSERT_EQ(choice.result.size(), 3u);
    EXPECT_EQ(choice.result[0].WaveIndex, 0);
    EXPECT_EQ(choice.result[1].WaveIndex, 1);
    EXPECT_EQ(choice.result[2].WaveIndex, 2);
    // A row without a tick gets flag 2, not 0, and a ticked one gets 1. The list before the change
    // keeps the old flag, so row 1 still shows 0 there.
    EXPECT_EQ(choice.result[0].ShowFlag, 2);
    EXPECT_EQ(choice.result[1].ShowFlag, 1);
    EXPECT_EQ(choice.result[2].ShowFlag, 2);
    EXPECT_EQ(choice.before[1].ShowFlag, 0);

    // The test's own rows still carry flag 1, since the first model changed only its copies, so
    // this model starts with everything ticked.
    CAddWaveModel allShown({rows[0], rows[2]});
    EXPECT_EQ(allShown.CheckAllState(), CAddWaveModel::CheckAll::Ticked);
    allShown.ClickCheckAll();
    EXPECT_EQ(allShown.CheckAllState(), CAddWaveModel::CheckAll::Clear);
    // Accepting an empty list is allowed and gives an empty result.
    EXPECT_TRUE(CAddWaveModel({}).Accept().result.empty());
}
