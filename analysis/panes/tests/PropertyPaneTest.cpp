/*
 * Checks which properties a channel shows, which edits are accepted and what is sent to the curve
 * view. PropertyStudy sets up a small study and a pane whose two callbacks write down messages and
 * refusal texts. An edit goes to the pane, which either sends it on as text or reports the
 * permitted range and keeps the old value. A channel has to be shown before it can be edited. The
 * later tests run the same rules through the window's selector and grid, and then switch the
 * language under an open window.
 */
#include "ViewFixture.h"

#include "analysis/panes/CPropertiesWnd.h"
#include "analysis/panes/CPropertyPane.h"
#include "analysis/shell/AnalysisMessages.h"

#include "foundation/uitoolkit/CUpdateUIManager.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CPropertyList.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

#include <fstream>

using namespace QEL::VY7::Analysis;
using namespace QEL::VY7::Analysis::Panes;
using ViewTest::Row;

namespace {

// The default sensitivity of 150 with a zoom of "1" gives the upper zoom limit of 1500 that
// several tests look for.
Row Channel(std::string name, int number, int index, int rate, std::string zoom, double sensitivity = 150) {
    Row r;
    r.name = std::move(name);
    r.number = number;
    r.index = index;
    r.rate = rate;
    r.zoom = std::move(zoom);
    r.sensitivity = sensitivity;
    return r;
}

// One message as the view would receive it. The text is filled for UWM_UPDATE_CURVE and stays
// empty for other messages.
struct Sent {
    unsigned message = 0;
    long long wParam = 0;
    std::string text;
};

// The callbacks capture this, so an object must not be copied or moved. The pane is declared last
// and therefore destroyed first, while the study and both vectors it uses still exist.
class PropertyStudy {
public:
    PropertyStudy() {
        // The channels are stored before the pane is made. Two of the zoom texts hold a pair of
        // limits instead of a factor: 25670 is 100 x 256 + 70, and 15360 is 60 x 256 + 0.
        m_study.SetChannels({Channel("C3-M2", 770, 0, 200, "1", 150), Channel("SpO2", 21, 5, 1, "25670"),
                             Channel("Position", 19, 6, 1, "1"), Channel("CPAP Press", 67, 7, 25, "15360"),
                             Channel("ECG", 4370, 9, 500, "1", 20)});
        // Values are recorded for channels 21 and 19 only, which is why the selector tests expect
        // just these two.
        m_study.Record(0, 5, {ViewTest::SecondValues(21, {95}), ViewTest::SecondValues(19, {2})});
        m_pane = std::make_unique<CPropertyPane>(
            m_study.Context(),
            [this](QEL::Win32::UINT m, QEL::Win32::WPARAM w, QEL::Win32::LPARAM l) -> QEL::Win32::LRESULT {
                Sent s{m, static_cast<long long>(w), {}};
                // The parameter is a pointer to a string for this message alone, so it must not be
                // read as one for others. The text is copied because the pointer need not stay
                // valid after the call.
                if (m == UWM_UPDATE_CURVE)
                    s.text = *reinterpret_cast<const std::string*>(l);
                m_sent.push_back(s);
                return 0;
            },
            [this](const std::string& text, const std::string&) { m_boxes.push_back(text); });
    }
    ViewTest::ViewStudy& Study() { return m_study; }
    CPropertyPane& Pane() { return *m_pane; }
    std::vector<Sent> m_sent;
    std::vector<std::string> m_boxes;

private:
    ViewTest::ViewStudy m_study;
    std::unique_ptr<CPropertyPane> m_pane;
};

// Flattens the groups in their order, so comparing the result checks the sequence as well as the
// set of properties.
std::vector<std::string> Keys(const CPropertyPane& pane) {
    std::vector<std::string> keys;
    for (const auto& g : pane.Groups())
        for (const auto& i : g.items)
            keys.push_back(i.key);
    return keys;
}

// Find gives null for a property that the shown channel does not have.
bool Has(const CPropertyPane& pane, const std::string& key) {
    return pane.Find(key) != nullptr;
}

} // namespace

TEST(PropertyPane, EditsAreCheckedAndSentAsNameStarValue) {
    struct Case {
        int channel;
        std::string key;
        std::string value;
        bool sent;
        std::string text; // sent text, or a part of the refusal tip
    };
    // Zoom on channel 770 may reach 1 x 150 x 10 = 1500. Numbers are sent in their shortest form,
    // "2.50" as "2.5". A lower limit equal to the upper one is refused too. A high-pass of 40 lies
    // inside the range in the tip but above the low-pass, so it is refused with that same tip.
    const Case cases[] = {
        {770, "ANALYSIS_Properties_Zoom", "1.5.2", false, "[0.1 , "},
        {770, "ANALYSIS_Properties_Zoom", "0.05", false, "[0.1 , 1500]"},
        {770, "ANALYSIS_Properties_Zoom", "2", true, "ANALYSIS_Properties_Zoom*2"},
        {770, "ANALYSIS_Properties_Zoom", "2.50", true, "ANALYSIS_Properties_Zoom*2.5"},
        {4370, "ANALYSIS_Properties_Zoom", "30", false, "[0.1 , 20]"}, // ECG lead: 1 x 20 / 1
        {67, "ANALYSIS_Properties_UpperLimit", "80", false, "[0 , 60]"},
        {67, "ANALYSIS_Properties_UpperLimit", "59", true, "ANALYSIS_Properties_UpperLimit*59"},
        {67, "ANALYSIS_Properties_LowerLimit", "60", false, "[0 , 60]"}, // lower above upper (60)
        {21, "ANALYSIS_Properties_UpperLimit", "151", false, "[0 , 150]"},
        {770, "ANALYSIS_Properties_HPFreq", "40", false, "[0.0001 , 100]"}, // low-pass is 35
        {770, "ANALYSIS_Properties_HPFreq", "101", false, "[0.0001 , 100]"},
        {770, "ANALYSIS_Properties_HPFreq", "1", true, "ANALYSIS_Properties_HPFreq*1"},
        {770, "ANALYSIS_Properties_LPFreq", "ANALYSIS_Properties_FilterClose", true,
         "ANALYSIS_Properties_LPFreq*ANALYSIS_Properties_FilterClose"},
        {770, "ANALYSIS_Properties_ChannelLabel", "", true, "ANALYSIS_Properties_ChannelLabel*C3-M2"},
        {770, "ANALYSIS_Properties_ChannelLabel", "Left", true, "ANALYSIS_Properties_ChannelLabel*Left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channel) + " " + c.key + " " + c.value);
        // A new study for each case, so an accepted edit cannot shift the limits of the next one.
        PropertyStudy s;
        s.Study().Context().m_nVtltDataView = 1;
        // Gives each channel a label before it is shown; the empty-label case then comes back as
        // C3-M2.
        s.Study().Exec("UPDATE ChannelInfoTable SET WaveLabel = WaveName");
        s.Pane().ShowChannel(c.channel);
        // A copy, because the item itself is read again after the edit to see whether it still has
        // this value.
        const std::string before = s.Pane().Find(c.key)->value;
        EXPECT_EQ(s.Pane().OnPropertyChanged(c.key, c.value), c.sent ? 1 : 0);
        if (c.sent) {
            ASSERT_EQ(s.m_sent.size(), 1u);
            EXPECT_EQ(s.m_sent[0].message, UWM_UPDATE_CURVE);
            EXPECT_EQ(s.m_sent[0].wParam, c.channel);
            EXPECT_EQ(s.m_sent[0].text, c.text);
        } else {
            EXPECT_TRUE(s.m_sent.empty());
            ASSERT_EQ(s.m_boxes.size(), 1u);
            // The tip holds more than the range, so the expected text is searched for inside it.
            EXPECT_NE(s.m_boxes[0].find(c.text), std::string::npos) << s.m_boxes[0];
            EXPECT_EQ(s.Pane().Find(c.key)->value, before); // the grid shows the old value again
        }
    }
}

TEST(PropertyPane, FilterClosedOnOneSideIsAlwaysSent) {
    PropertyStudy s;
    s.Pane().ShowChannel(770);
    // This removes the upper bound that makes a high-pass of 40 fail in the table of cases above.
    // It works only because the pane remembers an accepted edit.
    ASSERT_EQ(s.Pane().OnPropertyChanged("ANALYSIS_Properties_LPFreq", "ANALYSIS_Properties_FilterClose"), 1);
    // With the low-pass closed, any high-pass in range is taken.
    EXPECT_EQ(s.Pane().OnPropertyChanged("ANALYSIS_Properties_HPFreq", "40"), 1);
    // Both sides may be closed at once, and closing the second is sent like any other edit.
    EXPECT_EQ(s.Pane().OnPropertyChanged("ANALYSIS_Properties_HPFreq", "ANALYSIS_Properties_FilterClose"), 1);
    EXPECT_EQ(s.m_sent.size(), 3u);
}

TEST(PropertyPane, WhichPropertiesAChannelShows) {
    PropertyStudy s;
    s.Pane().ShowChannel(21);
    EXPECT_TRUE(Has(s.Pane(), "ANALYSIS_Properties_UpperLimit"));
    EXPECT_TRUE(Has(s.Pane(), "ANALYSIS_Properties_LowerLimit"));
    // Both limits come from the one stored number 25670: divided by 256 it gives 100, and the
    // remainder is 70.
    EXPECT_EQ(s.Pane().Find("ANALYSIS_Properties_UpperLimit")->value, "100");
    EXPECT_EQ(s.Pane().Find("ANALYSIS_Properties_LowerLimit")->value, "70");
    EXPECT_FALSE(Has(s.Pane(), "ANALYSIS_Properties_Zoom"));
    EXPECT_FALSE(Has(s.Pane(), "ANALYSIS_Properties_AutoAdjust"));
    EXPECT_FALSE(Has(s.Pane(), "ANALYSIS_Properties_LPFreq"));

    // The position channel has neither a zoom nor limits to edit.
    s.Pane().ShowChannel(19);
    EXPECT_FALSE(Has(s.Pane(), "ANALYSIS_Properties_Zoom"));
    EXPECT_FALSE(Has(s.Pane(), "ANALYSIS_Properties_UpperLimit"));
    EXPECT_FALSE(Has(s.Pane(), "ANALYSIS_Properties_AutoAdjust"));

    s.Pane().ShowChannel(770);
    // The first eight keys form the appearance group and the last three the filter group. The
    // notch entry is there because this channel is sampled at 200.
    EXPECT_EQ(Keys(s.Pane()),
              (std::vector<std::string>{"ANALYSIS_Properties_ChannelLabel", "ANALYSIS_Properties_DataUnit",
                                        "ANALYSIS_Properties_SignalSource", "ANALYSIS_Properties_Zoom",
                                        "ANALYSIS_Properties_WaveColor", "ANALYSIS_Properties_Reversal",
                                        "ANALYSIS_Properties_Voltmeter", "ANALYSIS_Properties_AutoAdjust",
                                        "ANALYSIS_Properties_LPFreq", "ANALYSIS_Properties_HPFreq",
                                        "ANALYSIS_Properties_NotchFilter"}));

    // An unknown number clears the groups, so the properties of channel 770 do not stay on show.
    s.Pane().ShowChannel(12345); // not in the table
    EXPECT_TRUE(s.Pane().Groups().empty());
}

// BuildGroups is static and works from a row alone, so no study or pane is needed. The model
// decides whether there is a filter group at all; the sample rate then decides whether the notch
// belongs to it: not at 100, but at 200.
TEST(PropertyPane, FilterGroupByModelAndNotchByRate) {
    ChannelInfoRow row;
    row.WaveName = "C3-M2";
    row.WaveNumber = 770;
    row.Zoom = "1";
    row.LowPassFrequencyCurrent = "35";
    row.HighPassFrequencyCurrent = "-";
    struct Case {
        std::string model;
        int rate;
        bool filter;
        bool notch;
    };
    const Case cases[] = {
        {"J8 Pro", 100, true, false},   {"J8 Pro", 200, true, true},     {"RQ-600A", 200, false, false},
        {"RQ-600B", 200, false, false}, {"RQ-1000C", 200, false, false},
    };
    for (const Case& c : cases) {
        row.WaveSampleFrequency = c.rate;
        const auto groups = CPropertyPane::BuildGroups(row, false, c.model, 50);
        EXPECT_EQ(groups.size(), c.filter ? 2u : 1u) << c.model << " " << c.rate;
        if (groups.size() == 2) {
            EXPECT_EQ(groups[1].items.size(), c.notch ? 3u : 2u) << c.model << " " << c.rate;
            // Item 1 is the high-pass, after the low-pass and before the notch.
            EXPECT_EQ(groups[1].items[1].value, "ANALYSIS_Properties_FilterClose"); // "-" shows closed
        }
    }
}

TEST(PropertyPane, SelectorListsTheRecordedShownChannelsAndSelectsTheCurve) {
    PropertyStudy s;
    s.Study().Exec("UPDATE ChannelInfoTable SET DataUnit = '<b>&' WHERE WaveNumber = 21");
    // The pane already read its channels when it was made, so the changed unit shows only after a
    // reload.
    s.Pane().OnMessage(UWM_PROPERTIES_RELOAD_CHANNELS, 0, 0);
    // The pane keeps this order; sorting by name is left to the window.
    EXPECT_EQ(s.Pane().Selector(), (std::vector<std::pair<std::string, int>>{
                                       {"SpO2", 21}, {"Position", 19}})); // in the recording only
    // Qt may render a tooltip as rich text, so the unit's markup characters have to be escaped to
    // appear as typed.
    EXPECT_EQ(s.Pane().SelectorTip(21), "SpO2 (&lt;b&gt;&amp;)");
    s.Pane().SelectChannel(19);
    ASSERT_EQ(s.m_sent.size(), 1u);
    EXPECT_EQ(s.m_sent[0].message, UWM_SELECT_CURVE);
    EXPECT_EQ(s.Pane().CurrentChannel(), 19);
}

// At wave index 0 the limit is 1 x 157 x 10 = 1570, which already ends in 0. At index 10, an ECG
// lead, it is 1 x 157 / 1 = 157, cut down to 150.
TEST(PropertyPane, ZoomLimitDropsTheLastDigit) {
    ChannelInfoRow eeg;
    eeg.Zoom = "1";
    eeg.Sensitivity = 157;
    eeg.WaveIndex = 0;
    EXPECT_EQ(CPropertyPane::ZoomLimitOf(eeg), 1570);
    ChannelInfoRow ecg = eeg;
    ecg.WaveIndex = 10;
    EXPECT_EQ(CPropertyPane::ZoomLimitOf(ecg), 150);
}

namespace {

// Searches the children of each group by name key, not by shown text, so it also works after a
// language switch. The item belongs to the grid: look it up again after a message that fills the
// grid anew. Null means that the channel shown has no such property.
QEL::UI::CPropertyItem* GridItem(CPropertiesWnd& wnd, const std::string& key) {
    QEL::UI::CPropertyItem* found = nullptr;
    for (int g = 0; g < wnd.Grid()->GetPropertyCount(); ++g) {
        QEL::UI::CPropertyItem* group = wnd.Grid()->GetProperty(g);
        for (int i = 0; i < group->childCount(); ++i) {
            auto* item = dynamic_cast<QEL::UI::CPropertyItem*>(group->child(i));
            if (item && item->GetNameKey() == key)
                found = item;
        }
    }
    return found;
}

// Makes its own pack the current one for the whole process and resets that before the pack is
// destroyed. Declare it ahead of any window that uses the texts.
class LanguageFile {
public:
    LanguageFile() { QEL::LANGPACK::CQelLangPack::SetCurrent(&m_pack); }
    ~LanguageFile() { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }
    void Load(const std::string& content) {
        const std::string file = m_dir.filePath(QStringLiteral("lang.lang")).toStdString();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded. A second Load overwrites the file and fills the same pack.
        std::ofstream(file, std::ios::binary) << content;
        ASSERT_EQ(m_pack.LoadFile(file), 1);
    }

private:
    QTemporaryDir m_dir;
    QEL::LANGPACK::CQelLangPack m_pack;
};

} // namespace

// The window mirrors the pane: a selector by name, the groups in the grid,
// edits through the grid checked by the pane, the old value back on refusal.
TEST(PropertiesWnd, SelectorGridAndEditsFollowThePane) {
    PropertyStudy s;
    s.Study().Exec("UPDATE ChannelInfoTable SET WaveLabel = WaveName");
    s.Study().Exec("UPDATE ChannelInfoTable SET DataUnit = '<b>' WHERE WaveNumber = 21");
    // The lowest byte is red: 0x99, then 0x66 for green and 0x33 for blue, which is the QColor
    // expected below.
    s.Study().Exec("UPDATE ChannelInfoTable SET Color = 3368601 WHERE WaveNumber = 770"); // 0x00336699
    std::vector<Sent> sent;
    std::vector<std::string> boxes;
    // The window has a pane and callbacks of its own, so its messages land in the local vectors
    // and not in those of PropertyStudy.
    CPropertiesWnd wnd(
        s.Study().Context(),
        [&](QEL::Win32::UINT m, QEL::Win32::WPARAM w, QEL::Win32::LPARAM l) -> QEL::Win32::LRESULT {
            Sent one{m, static_cast<long long>(w), {}};
            if (m == UWM_UPDATE_CURVE)
                one.text = *reinterpret_cast<const std::string*>(l);
            sent.push_back(one);
            return 0;
        },
        [&](const std::string& text, const std::string&) { boxes.push_back(text); });
    wnd.resize(300, 500);
    wnd.show();

    // Sorted by name; channels outside the recording are not listed.
    ASSERT_EQ(wnd.Selector()->count(), 2);
    EXPECT_EQ(wnd.Selector()->itemText(0).toStdString(), "Position");
    EXPECT_EQ(wnd.Selector()->itemText(1).toStdString(), "SpO2");
    EXPECT_EQ(wnd.Selector()->itemData(1, Qt::ToolTipRole).toString().toStdString(), "SpO2 (&lt;b&gt;)");
    // The grid stays empty until a channel is shown.
    EXPECT_EQ(wnd.Grid()->GetPropertyCount(), 0);

    wnd.WndProc(nullptr, UWM_SHOW_CURVE_PROPERTIES, 0, 770);
    EXPECT_EQ(wnd.Grid()->GetPropertyCount(), 2); // appearance and filter
    // Channel 770 has no recorded values and so no selector entry. Its properties appear all the
    // same, with nothing selected.
    EXPECT_EQ(wnd.Selector()->currentIndex(), -1);
    QEL::UI::CPropertyItem* zoom = GridItem(wnd, "ANALYSIS_Properties_Zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_FALSE(zoom->IsReadOnly());
    EXPECT_TRUE(GridItem(wnd, "ANALYSIS_Properties_DataUnit")->IsReadOnly());
    // The colour shows as a colour (the stored number is 0x00BBGGRR), not as that number.
    QEL::UI::CPropertyItem* colour = GridItem(wnd, "ANALYSIS_Properties_WaveColor");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->GetKind(), QEL::UI::PropertyKind::Color);
    EXPECT_EQ(colour->GetColor(), QColor(0x99, 0x66, 0x33));
    EXPECT_FALSE(colour->icon(1).isNull()) << "a swatch";
    EXPECT_TRUE(colour->IsReadOnly());

    // The refusal travels from the pane back through the grid: ChangeValue returns false, the item
    // keeps "1", one box names the range and nothing is sent.
    EXPECT_FALSE(wnd.Grid()->ChangeValue(zoom, QStringLiteral("0.05")));
    EXPECT_EQ(zoom->GetText(), "1");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("[0.1 , 1500]"), std::string::npos);
    EXPECT_TRUE(sent.empty());

    EXPECT_TRUE(wnd.Grid()->ChangeValue(zoom, QStringLiteral("2.0")));
    EXPECT_EQ(zoom->GetText(), "2"); // as the view hears it
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UWM_UPDATE_CURVE);
    EXPECT_EQ(sent[0].wParam, 770);
    EXPECT_EQ(sent[0].text, "ANALYSIS_Properties_Zoom*2");

    QEL::UI::CPropertyItem* label = GridItem(wnd, "ANALYSIS_Properties_ChannelLabel");
    EXPECT_TRUE(wnd.Grid()->ChangeValue(label, QString()));
    EXPECT_EQ(label->GetText(), "C3-M2"); // an empty label reverts

    // The view's choice selects the selector entry; the selector's choice selects the curve.
    wnd.WndProc(nullptr, UWM_SHOW_CURVE_PROPERTIES, 0, 21);
    EXPECT_EQ(wnd.Selector()->currentText().toStdString(), "SpO2");
    EXPECT_NE(GridItem(wnd, "ANALYSIS_Properties_UpperLimit"), nullptr);
    // Forgets the messages of the edits above, so the one counted next must come from the
    // selector.
    sent.clear();
    // Entry 0 is "Position", channel 19, because the window sorts by name.
    wnd.Selector()->setCurrentIndex(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UWM_SELECT_CURVE);
    EXPECT_EQ(wnd.Pane().CurrentChannel(), 19);
    EXPECT_EQ(GridItem(wnd, "ANALYSIS_Properties_SignalSource")->GetText(), "Position");

    // A changed channel list empties the grid.
    wnd.WndProc(nullptr, UWM_PROPERTIES_CHANNELS_CHANGED, 0, 0);
    EXPECT_EQ(wnd.Grid()->GetPropertyCount(), 0);
    EXPECT_EQ(wnd.Selector()->count(), 2);
}

// A language change re-translates the caption, the names and the shown values.
TEST(PropertiesWnd, LanguageChangeShowsTheChannelAgain) {
    LanguageFile language;
    // Loaded before the window is made, so the first texts already come from this pack.
    language.Load("@name=English\n@order=1\nAnalysis_Dlg_DOCKPANEL_PROPERTY=Channel Properties\n"
                  "ANALYSIS_Properties_Zoom=Sensitivity\nPublicText_FALSE=No\nPublicText_TRUE=Yes\n");
    PropertyStudy s;
    // Nothing is edited or chosen in the selector here, so the send callback is left empty.
    CPropertiesWnd wnd(s.Study().Context(), {}, [](const std::string&, const std::string&) {});
    wnd.WndProc(nullptr, UWM_SHOW_CURVE_PROPERTIES, 0, 770);
    EXPECT_EQ(wnd.windowTitle().toStdString(), "Channel Properties");
    EXPECT_EQ(GridItem(wnd, "ANALYSIS_Properties_Zoom")->text(0).toStdString(), "Sensitivity");
    EXPECT_EQ(GridItem(wnd, "ANALYSIS_Properties_Reversal")->GetText(), "No");

    language.Load("@name=Deutsch\n@order=4\nAnalysis_Dlg_DOCKPANEL_PROPERTY=Kanaleigenschaften\n"
                  "ANALYSIS_Properties_Zoom=Empfindlichkeit\nPublicText_FALSE=Nein\nPublicText_TRUE=Ja\n");
    // Loading replaces the texts in the pack; this call makes the open window fetch them. Values
    // such as No are translated as well as names, and channel 770 stays the current one.
    QEL::Util::UI::CUpdateUIManager::GetInstance()->UpdateUI();
    EXPECT_EQ(wnd.windowTitle().toStdString(), "Kanaleigenschaften");
    EXPECT_EQ(GridItem(wnd, "ANALYSIS_Properties_Zoom")->text(0).toStdString(), "Empfindlichkeit");
    EXPECT_EQ(GridItem(wnd, "ANALYSIS_Properties_Reversal")->GetText(), "Nein");
    EXPECT_EQ(wnd.Pane().CurrentChannel(), 770);
}
