// The catalogue display editors and the three settings dialogs as models:
// names, starting labels, what apply writes (read back with SQL) and sends,
// and the checked stores.

#include "PaneListFixture.h"
#include "TrendFixture.h"

#include "analysis/panes/CDisplayPageModel.h"
#include "analysis/panes/CSettingsModels.h"
#include "analysis/panes/CStageNavigator.h"
#include "analysis/shell/AnalysisMessages.h"

#include "curve/CKXCurveStage.h"
#include "studystore/CSystemConfigDao.h"

#include <gtest/gtest.h>

namespace {

using namespace QEL::VY7::Analysis;
namespace Win32 = QEL::Win32;
using Panes::CDisplayPageModel;
using Panes::DisplayKind;

// Fixture for the page and dialog tests: a study with its system database open, a small language
// table, and a log of the messages the models send. GoogleTest builds a new fixture object for
// each test, so context fields and logged messages do not carry over.
class Display : public testing::Test {
protected:
    Display() { m_study.Context().m_db.OpenSystemDb(m_study.Study().Files().SysDb()); }
    std::vector<std::string> Rows(const std::string& sql) { return m_study.Study().Rows(sql); }

    // The two N3 keys have different texts, so a test can tell from the shown name which key a
    // device model selects.
    PanesTest::TestLanguage m_language{
        "SLEEPSTAGE_SUBTYPE_N3_STANDARD=Deep (AASM)\nSLEEPSTAGE_SUBTYPE_N3=Deep\n"};
    PanesTest::ListStudy m_study;
    PanesTest::SentLog m_sent;
};

TEST_F(Display, EventPageNamesAndStartingLabels) {
    // The spaces around the label check that reading trims it: the page has to show "Loud".
    m_study.Study().Exec("UPDATE EventTypeToEventSubtype SET EventType_SubtypeLabel = '  Loud  ' "
                         "WHERE EventType_Number = 6 AND EventType_SubtypeNumber = 1");
    CDisplayPageModel page(m_study.Context(), m_sent.Links(), DisplayKind::EventSubtypes, 6,
                           CDisplayPageModel::PrefixOf(6));
    ASSERT_TRUE(page.Read());
    ASSERT_EQ(page.Rows().size(), 6u);
    EXPECT_EQ(page.Rows()[0].name, "SNORE_EVENT_SUBTYPE_Snore");
    EXPECT_EQ(page.Rows()[0].label, "Loud");
    // 10551295 is 0xA0FFFF; as a COLORREF that is red 255, green 255, blue 160.
    EXPECT_EQ(page.Rows()[0].color, 10551295u);
    EXPECT_EQ(page.Rows()[2].name, "Own 2"); // "Userdefined2"
    // This row has no label of its own in the catalogue, so the page shows a fallback text; Apply
    // would store that text.
    EXPECT_EQ(page.Rows()[2].label, "PublicText_Userdefined2");
    EXPECT_EQ(std::string(CDisplayPageModel::PrefixOf(11)), "EYE_MOVEMENT_EVENT_SUBTYPE_");
    // A main type without a prefix gives a null pointer, not an empty string, so the result must
    // be tested before a std::string is built from it.
    EXPECT_EQ(CDisplayPageModel::PrefixOf(2), nullptr);

    CDisplayPageModel waves(m_study.Context(), m_sent.Links(), DisplayKind::CharacteristicWaves);
    ASSERT_TRUE(waves.Read());
    ASSERT_EQ(waves.Rows().size(), 2u);
    EXPECT_EQ(waves.Rows()[0].name, "CHARICTERISTIC_SUBTYPE_JudgeK");
    EXPECT_EQ(waves.Layout().colorIdBase, 100);
}

// Apply writes every row's label and colour (an untouched empty label is
// stored as the text it showed) and tells the view and the event list.
TEST_F(Display, EventPageApplyWritesAndSends) {
    CDisplayPageModel page(m_study.Context(), m_sent.Links(), DisplayKind::EventSubtypes, 5,
                           CDisplayPageModel::PrefixOf(5));
    ASSERT_TRUE(page.Read());
    // Only the first row is edited; the second keeps its fallback text, which shows that Apply
    // writes the untouched rows as well.
    page.Rows()[0].label = "Obstructive";
    page.Rows()[0].color = 0x123456;
    ASSERT_TRUE(page.Apply());
    // Ordering by the colour column puts the edited row first: 0x123456 is 1193046, below 9861300.
    EXPECT_EQ(Rows("SELECT EventType_SubtypeLabel, EventType_SubtypeColor FROM EventTypeToEventSubtype "
                   "WHERE EventType_Number = 5 AND EventType_SubtypeNumber IN (1, 2) ORDER BY 2"),
              (std::vector<std::string>{"Obstructive|1193046", "RESPIRATION_EVENT_SUBTYPE_CSA|9861300"}));
    // Comparing the whole log fixes the order and also fails on an additional message: the view
    // first, then the event list.
    EXPECT_EQ(m_sent.messages,
              (std::vector<PanesTest::SentMessage>{{"view", 0x40d, 0, 0}, {"events", 0x403, 0, 0}}));
    // Other main types are untouched.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM EventTypeToEventSubtype WHERE EventType_SubtypeLabel <> '' "
                   "AND EventType_Number <> 5"),
              std::vector<std::string>{"0"});
}

// Stage names by model: the "_STANDARD" keys for the J8 Pro and J8 Elite.
TEST_F(Display, StageNamesByModel) {
    const struct {
        const char* model;
        const char* n3;
    } cases[] = {{"J8 Pro", "Deep (AASM)"}, {"J8 Elite", "Deep (AASM)"}, {"J8", "Deep"}, {"J8 Plus", "Deep"}};
    for (const auto& c : cases) {
        // The page takes the model from the context, so it must be set before the page reads its
        // names.
        m_study.Context().m_strDeviceModel = c.model;
        CDisplayPageModel page(m_study.Context(), m_sent.Links(), DisplayKind::SleepStages);
        ASSERT_TRUE(page.Read());
        ASSERT_FALSE(page.Rows().empty());
        EXPECT_EQ(page.Rows()[0].name, c.n3) << c.model;
        // Only the name follows the device model; label and shortcut come from the catalogue and
        // are the same in all four cases.
        EXPECT_EQ(page.Rows()[0].label, "N3");
        EXPECT_EQ(page.Rows()[0].shortcut, "3");
    }
}

// The stage page's apply: labels, colours and keys stored; the navigator
// and the trend pane told, and the navigator shows the new name at once.
TEST_F(Display, StagePageApplyReachesTheNavigator) {
    Panes::PaneLinks links = m_sent.Links();
    // The navigator gets the plain logging links, while the page below gets the changed copy.
    // Since the full log is compared later, creating and initialising the navigator must not send
    // anything itself.
    Panes::CStageNavigator navigator(m_study.Context(), m_sent.Links());
    navigator.Create();
    bool handled = false;
    // The navigator is filled before the page applies, so it starts with the old stage name and
    // the new one has to arrive through the page's message.
    navigator.Handle(UWM_INIT_STAGE_NAVIGATOR, 0, 0, handled);
    // This replaces the logging link, so it has to record the message itself before handing it to
    // the real navigator; otherwise the "navigator" entry would be missing from the log.
    links.toNavigator = [&](Win32::UINT m, Win32::WPARAM w, Win32::LPARAM l) -> Win32::LRESULT {
        m_sent.messages.push_back({"navigator", m, w, l});
        bool h = false;
        return navigator.Handle(m, w, l, h);
    };
    CDisplayPageModel page(m_study.Context(), links, DisplayKind::SleepStages);
    ASSERT_TRUE(page.Read());
    page.Rows()[0].label = "Deep";
    page.Rows()[0].color = 0x0000FF;
    page.Rows()[0].shortcut = "9";
    ASSERT_TRUE(page.Apply());
    // The page's first row is the one stored under subtype number 8; 0x0000FF reads back as 255.
    EXPECT_EQ(Rows("SELECT SleepType_SubtypeLabel, SleepType_SubtypeColor, SleepType_SubtypeShortCutKey "
                   "FROM SleepStageTypeTable WHERE SleepType_SubtypeNumber = 8"),
              std::vector<std::string>{"Deep|255|9"});
    EXPECT_EQ(m_sent.messages, (std::vector<PanesTest::SentMessage>{{"view", 0x40c, 0, 0},
                                                                    {"events", 0x403, 0, 0},
                                                                    {"navigator", 0x427, 0, 0},
                                                                    {"trend", 0x439, 0, 0}}));
    // The scales are fetched after Apply. The edited stage is the last entry, with value 0x208,
    // whose low byte is the subtype number 8.
    const auto& scales = navigator.StageCurve()->GetScales();
    EXPECT_EQ(scales.back().value, 0x208);
    EXPECT_EQ(scales.back().text, "Deep");
}

// Markers of type 2 and above are neither listed nor written back.
TEST_F(Display, MarkerDialogSkipsUserAddedMarkers) {
    // MarkerType 3 puts this row among those the dialog must leave out; number 160 lets the
    // queries below find it again.
    m_study.Study().Exec(
        "INSERT INTO TechnicianMarkerTable (EventType_Type, EventType_Number, EventType_Subtype, "
        "EventType_SubtypeNumber, EventType_SubtypeLabelIni, EventType_SubtypeLabel, MessageID, "
        "MarkerType, EventType_SubtypeColor, Property) VALUES ('TechnicianMarkerEvent', 9, "
        "'Mine', 160, '', 'Mine', 0, 3, 5, 4)");
    CDisplayPageModel dialog(m_study.Context(), m_sent.Links(), DisplayKind::TechnicianMarkers);
    ASSERT_TRUE(dialog.Read());
    ASSERT_EQ(dialog.Rows().size(), 21u); // 16 built-in, 5 user-definable
    for (const auto& row : dialog.Rows())
        EXPECT_NE(row.label, "Mine");
    EXPECT_EQ(dialog.Rows()[0].name, "TECHNICIAN_MARKER_SUBTYPE_LightOn");
    // Every listed row gets the same label, so the stored count shows exactly how many rows Apply
    // wrote: 21, as many as were listed, while "Mine" stays as it was.
    for (auto& row : dialog.Rows())
        row.label = "X";
    ASSERT_TRUE(dialog.Apply());
    EXPECT_EQ(
        Rows("SELECT EventType_SubtypeLabel FROM TechnicianMarkerTable WHERE EventType_SubtypeNumber = 160"),
        std::vector<std::string>{"Mine"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TechnicianMarkerTable WHERE EventType_SubtypeLabel = 'X'"),
              std::vector<std::string>{"21"});
    // Unlike the event page, the marker dialog tells only the view; the event list gets no
    // message.
    EXPECT_EQ(m_sent.messages, (std::vector<PanesTest::SentMessage>{{"view", 0x415, 0, 0}}));
    EXPECT_EQ(std::string(dialog.Layout().windowTextKey), "ANALYSIS_Dlg_TECHNICIAN_MARKER");
}

// A catalogue that cannot be written: apply reports it and sends nothing.
TEST_F(Display, FailingApplyIsReportedAndSendsNothing) {
    CDisplayPageModel page(m_study.Context(), m_sent.Links(), DisplayKind::EventSubtypes, 6,
                           CDisplayPageModel::PrefixOf(6));
    ASSERT_TRUE(page.Read());
    // The table is dropped after the successful Read, so it is the writing in Apply that fails.
    // Messages may go out only once the store has succeeded, or the windows would reload labels
    // that were not saved.
    m_study.Study().Exec("DROP TABLE EventTypeToEventSubtype");
    EXPECT_FALSE(page.Apply());
    EXPECT_TRUE(m_sent.messages.empty());
}

TEST(DisplayLayout, RowsShrinkTheGapWhenTheyDoNotFit) {
    // Event rows are 17 high with a gap of 15 while they fit. Three rows need 3 * 17 + 2 * 15 = 81
    // of the 220, so the tops lie 32 apart.
    const auto event = Panes::DisplayLayout::Of(DisplayKind::EventSubtypes);
    // header bottom 20: rows from 30, space = 300 - 30 - 50 = 220.
    EXPECT_EQ(event.RowTops(20, 300, 3), (std::vector<int>{30, 62, 94}));
    // 10 rows need 305: gap (220 - 170) / 10 = 5.
    EXPECT_EQ(event.RowTops(20, 300, 10)[1], 30 + 22);
    // 20 rows: gap (220 - 340) / 20 = -6, rows overlap.
    EXPECT_EQ(event.RowTops(20, 300, 20)[1], 30 + 11);
    // The marker layout has its own measures: the first row starts 20 below the header, not 10,
    // and the tops lie 30 apart.
    const auto marker = Panes::DisplayLayout::Of(DisplayKind::TechnicianMarkers);
    EXPECT_EQ(marker.RowTops(20, 600, 2), (std::vector<int>{40, 70}));
    // No rows give an empty list; the gap is divided by the row count, so zero needs its own
    // answer.
    EXPECT_TRUE(event.RowTops(20, 300, 0).empty());
}

// Reuses the Display fixture unchanged and gives the settings dialogs a test suite name of their
// own.
class Settings : public Display {};

// Colours are stored and sent at once; black is stored as 1.
TEST_F(Settings, WindowColoursAndVoltmeter) {
    Panes::CWindowColorSettings colours(m_study.Context(), m_sent.Links());
    colours.Load();
    // SetColor returns the colour it really stored, so the caller can show the replaced value: 0
    // comes back as 1.
    const auto black = colours.SetColor(Panes::CWindowColorSettings::Signal, 0);
    ASSERT_TRUE(black);
    EXPECT_EQ(*black, 1u);
    EXPECT_EQ(colours.Color(Panes::CWindowColorSettings::Signal), 1u);
    ASSERT_TRUE(colours.SetColor(Panes::CWindowColorSettings::StageNavigator, 0xABCDEF));
    ASSERT_TRUE(colours.SetColor(Panes::CWindowColorSettings::Trend, 0x10));
    ASSERT_TRUE(colours.SetColor(Panes::CWindowColorSettings::TrendNavigator, 0x20));
    ASSERT_TRUE(colours.SetVoltmeter(0));
    const auto sys = m_study.Study().Files().SysDb();
    // The chosen colours in decimal: 0xABCDEF is 11259375, 0x10 is 16 and 0x20 is 32.
    EXPECT_EQ(PanesTest::StudyFilesRows(sys, "SELECT SignalWndBkColor, SleepStageNavigatorWndBkColor, "
                                             "TrendWndBkColor, TrendNavigatorWndBkColor, OpenVoltmeterFlag "
                                             "FROM SysSettingTable"),
              std::vector<std::string>{"1|11259375|16|32|0"});
    // The colour travels in the last parameter, and the view gets the replaced 1, not the chosen
    // 0. Both trend colours go to the trend pane and differ only in the message number.
    EXPECT_EQ(m_sent.messages, (std::vector<PanesTest::SentMessage>{{"view", 0x41e, 0, 1},
                                                                    {"navigator", 0x421, 0, 0xABCDEF},
                                                                    {"trend", 0x420, 0, 0x10},
                                                                    {"trend", 0x422, 0, 0x20},
                                                                    {"view", 0x423, 0, 0}}));
    // A second object loads the settings anew, so these values cannot come from the first object's
    // memory.
    Panes::CWindowColorSettings again(m_study.Context(), m_sent.Links());
    again.Load();
    EXPECT_EQ(again.Color(Panes::CWindowColorSettings::StageNavigator), 0xABCDEFu);
    EXPECT_EQ(again.VoltmeterItem(), 0);
}

// OK of the general display: bound numbers, the context, the view told; the
// wheel by seconds with an empty edit stays open; other empty edits keep
// the value shown before; a failing store keeps the dialog open.
TEST_F(Settings, GeneralDisplayOk) {
    // The three settings start with different steps, 15, 20 and 25, so a mixed-up column would
    // show in the results.
    m_study.Context().m_db.ExecuteSql(StudyDb::System,
                                      "UPDATE SysSettingTable SET MouseWheelByScreenFlag = 0, "
                                      "MouseWheelBySecondStep = 15, AutoForwardByScreenFlag = 1, "
                                      "AutoForwardBySecondStep = 20, AutoBackwardByScreenFlag = 0, "
                                      "AutoBackwardBySecondStep = 25",
                                      {});
    Panes::CGeneralDisplaySettings general(m_study.Context(), m_sent.Links());
    general.Load();
    auto chosen = general.Settings();
    // The items run against the flags: flag 0 (by seconds) is item 1, flag 1 (by screen) is item
    // 0. The array order is wheel, backward, forward, which differs from the column order in the
    // SQL.
    EXPECT_EQ(chosen[0].item, 1);
    EXPECT_EQ(chosen[0].seconds, "15");
    EXPECT_EQ(chosen[2].item, 0);
    EXPECT_FALSE(Panes::CGeneralDisplaySettings::SecondsShown(chosen[2].item));

    chosen[0].seconds = "";
    // The empty wheel edit stops Ok before anything is sent, even though the other two settings
    // are valid.
    EXPECT_EQ(general.Ok(chosen), Panes::CGeneralDisplaySettings::Result::EmptySeconds);
    EXPECT_TRUE(m_sent.messages.empty());

    // Zero is a valid number of seconds and is stored; only an empty wheel edit is refused.
    chosen[0].seconds = "0";
    chosen[1].seconds = ""; // backward by seconds, emptied: keeps 25
    chosen[2].item = 1;
    chosen[2].seconds = "1; DROP"; // never reaches the statement as text
    EXPECT_EQ(general.Ok(chosen), Panes::CGeneralDisplaySettings::Result::Stored);
    const auto sys = m_study.Study().Files().SysDb();
    // Wheel 0 and 0 as typed; forward goes from flag 1 to 0 but keeps 20, because its text is no
    // number; backward keeps 25 after the emptied edit.
    EXPECT_EQ(PanesTest::StudyFilesRows(
                  sys, "SELECT MouseWheelByScreenFlag, MouseWheelBySecondStep, "
                       "AutoForwardByScreenFlag, AutoForwardBySecondStep, "
                       "AutoBackwardByScreenFlag, AutoBackwardBySecondStep FROM SysSettingTable"),
              std::vector<std::string>{"0|0|0|20|0|25"});
    // Ok also updates the context, so the running program uses the new steps without reading the
    // table again.
    EXPECT_EQ(m_study.Context().m_nMouseWheelSecondStep, 0);
    EXPECT_EQ(m_study.Context().m_nAutoBackwardSecondStep, 25);
    EXPECT_EQ(m_sent.messages, (std::vector<PanesTest::SentMessage>{{"view", 0x41f, 0, 0}}));

    // The wheel by screen: flag 1, the seconds shown before kept.
    chosen = general.Settings();
    // The step stays at the 0 stored by the previous Ok, not the 15 loaded at the start: the kept
    // value is the latest stored one.
    chosen[0].item = 0;
    EXPECT_EQ(general.Ok(chosen), Panes::CGeneralDisplaySettings::Result::Stored);
    EXPECT_EQ(PanesTest::StudyFilesRows(sys, "SELECT MouseWheelByScreenFlag, MouseWheelBySecondStep "
                                             "FROM SysSettingTable"),
              std::vector<std::string>{"1|0"});
    EXPECT_EQ(m_sent.messages.back(), (PanesTest::SentMessage{"view", 0x41f, 1, 0}));

    m_study.Context().m_db.ExecuteSql(StudyDb::System, "DROP TABLE SysSettingTable", {});
    // The log still holds the two earlier successful stores; without clearing it, the check for
    // silence below would fail.
    m_sent.messages.clear();
    EXPECT_EQ(general.Ok(chosen), Panes::CGeneralDisplaySettings::Result::Failed);
    EXPECT_TRUE(m_sent.messages.empty());
}

// Accepted are up to three digits, leading zeros included. The empty text passes here too; what it
// means is decided in Ok.
TEST(GeneralDisplaySettings, SecondsTexts) {
    for (const char* good : {"", "0", "999", "07"})
        EXPECT_TRUE(Panes::CGeneralDisplaySettings::IsSecondsText(good)) << good;
    for (const char* bad : {"1000", "-1", "1.5", " 1", "a"})
        EXPECT_FALSE(Panes::CGeneralDisplaySettings::IsSecondsText(bad)) << bad;
}

// The notch: 60 chosen becomes the context's and the stored default; no
// item keeps the notch; a store that fails changes nothing.
TEST_F(Settings, NotchChoice) {
    const auto sys = m_study.Study().Files().SysDb();
    m_study.Context().m_strNotchFrequency = "50";
    Panes::CNotchSettings notch(m_study.Context(), sys);
    // Item 0 is 50 and item 1 is 60. The selection follows the context's current value, and one
    // outside the list, such as the 55 below, gives -1.
    EXPECT_EQ(notch.SelectedItem(), 0);
    EXPECT_TRUE(notch.Ok(1));
    EXPECT_EQ(m_study.Context().m_strNotchFrequency, "60");
    EXPECT_EQ(PanesTest::StudyFilesRows(sys, "SELECT NotchFilterFre FROM INI"),
              std::vector<std::string>{"60"});
    // No selection counts as success and leaves the frequency alone, so the dialog can still be
    // closed with OK.
    EXPECT_TRUE(notch.Ok(-1));
    EXPECT_EQ(m_study.Context().m_strNotchFrequency, "60");
    m_study.Context().m_strNotchFrequency = "55";
    EXPECT_EQ(notch.SelectedItem(), -1);

    // The context is put back to 60 so that choosing item 0 would be a visible change; the failed
    // store must not let 50 through to the context.
    m_study.Context().m_strNotchFrequency = "60";
    PanesTest::StudyFilesExec(sys, "DROP TABLE INI");
    EXPECT_FALSE(notch.Ok(0));
    EXPECT_EQ(m_study.Context().m_strNotchFrequency, "60");
}

} // namespace

namespace {

// The stage page's apply reaches the trend pane too: its stage trend takes
// the new name without the study being opened again.
TEST(DisplayPagesTrend, StageNamesReachTheTrendPane) {
    PanesTest::TrendStudy t;
    t.Record();
    auto& pane = t.Build();
    // The stage trend is the curve with id 0. The pointer is taken before Apply and read
    // afterwards, so the pane has to update this curve in place; replacing it would leave the
    // pointer dangling.
    auto* stages = dynamic_cast<QEL::VY7::Curve::CKXCurveStage*>(pane.TrendArea().GetCurveByID(0));
    ASSERT_NE(stages, nullptr);
    PanesTest::SentLog sent;
    QEL::VY7::Analysis::Panes::PaneLinks links = sent.Links();
    // The page's trend message goes straight into the real pane and is not logged, since this test
    // checks only the effect on the curve.
    links.toTrendPane = [&](QEL::Win32::UINT m, QEL::Win32::WPARAM w, QEL::Win32::LPARAM l) {
        return pane.OnMessage(m, w, l);
    };
    QEL::VY7::Analysis::Panes::CDisplayPageModel page(t.Context(), links,
                                                      QEL::VY7::Analysis::Panes::DisplayKind::SleepStages);
    ASSERT_TRUE(page.Read());
    page.Rows()[0].label = "Deep";
    ASSERT_TRUE(page.Apply());
    // The name stays empty if no scale has the value 0x208, so a missing stage fails the
    // comparison just as an old text does.
    std::string name;
    for (const auto& scale : stages->GetScales())
        if (scale.value == 0x208)
            name = scale.text;
    EXPECT_EQ(name, "Deep");
}

} // namespace
