// The event list's rows without a window: epochs, stages, labels, the type
// filter, the change-box operations, the order, and the export against a
// golden file.

#include "suitecommon/panes/CEventList.h"
#include "suitecommon/panes/CEventsTxtWriter.h"
#include "suitecommon/panes/tests/PaneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace PaneTest;
using QEL::VY7::Common::CEventList;
using QEL::VY7::Common::CEventsTxtWriter;
using QEL::VY7::Common::CIRowSink;
using QEL::VY7::Common::EventRow;

namespace {

// Main type numbers. In a label code the type is the high byte and the sub-type the low one: 0x501
// is type 5, sub-type 1.
constexpr int kResp = 5;
constexpr int kSpO2 = 4;
constexpr int kArousal = 3;
constexpr int kOffset = kReviewOffset;

// Follows the list row by row as a grid would, so a wrong index shows.
class MirrorSink : public CIRowSink {
public:
    explicit MirrorSink(const CEventList& list) : m_list(list) {}
    void OnRowsReset() override {
        m_ids.clear();
        for (const auto& row : m_list.Rows())
            m_ids.push_back(row.id);
    }
    // Reads the ID from the list at the index told, so the list must already hold the new row
    // there when it calls.
    void OnRowInserted(int row) override { m_ids.insert(m_ids.begin() + row, m_list.Rows()[row].id); }
    void OnRowRemoved(int row) override { m_ids.erase(m_ids.begin() + row); }
    // With at(), an index beyond the mirrored rows throws instead of reading outside them.
    void OnRowChanged(int row) override { EXPECT_EQ(m_ids.at(row), m_list.Rows()[row].id); }
    std::vector<int> m_ids;

private:
    const CEventList& m_list;
};

class EventListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_english.IsReady());
        ASSERT_TRUE(m_study.IsReady());
        // Each stage row begins with the confirmed flag, the epoch and the stage number: epoch 2
        // has stage 7, not confirmed.
        m_study.AddStages({{1, 1, 2, 0}, {0, 2, 7, 0}, {1, 12, 4, 0}});
        // Events 1 and 2 start a millisecond apart on either side of an epoch border: 29999 ms is
        // epoch 1, 30000 ms epoch 2. Event 5 starts at 330100 ms, which is 330 s, 330 / 30 = 11,
        // so epoch 12.
        m_study.AddEvents({Event(1, kResp, 1, kOffset + 29999, 15300, 0),
                           Event(2, kResp, 3, kOffset + 30000, 12000),
                           Event(3, kSpO2, 1, kOffset + 45000, 20000, 1, "96|88|0"),
                           Event(4, kResp, 6, kOffset + 46000, 11000),
                           Event(5, kArousal, 1, kOffset + 11 * 30000 + 100, 5000),
                           Event(6, kSpO2, 1, kOffset + 11 * 30000 + 200, 9000, 1, "-|-|-"),
                           Event(7, kResp, 1, kOffset + 400 * 30000, 3725050)});
        m_list.SetRule(NightStart(), kOffset, &m_study.Rules());
        // Set before Init, so that the reset fills the mirror.
        m_list.SetSink(&m_sink);
        ASSERT_EQ(m_list.Init(m_study.Db()), 1);
    }
    // Also compares the list with the mirror, so each check of the order checks the row indices
    // told to the sink as well.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& row : m_list.Rows())
            ids.push_back(row.id);
        EXPECT_EQ(ids, m_sink.m_ids);
        return ids;
    }
    // Find gives -1 for an ID without a row; as an unsigned index that is huge, so at() throws and
    // the test fails.
    const EventRow& Row(int id) const { return m_list.Rows().at(static_cast<std::size_t>(m_list.Find(id))); }
    // The position of a main type in the list's own order, which is also the order of the flags
    // SetChecks takes; -1 if there is none.
    int TypeIndex(int number) const {
        const auto& types = m_list.GetMainTypes();
        for (std::size_t i = 0; i < types.size(); ++i)
            if (types[i].number == number)
                return static_cast<int>(i);
        return -1;
    }
    // One flag per main type, all ticked except the given one; the default of -1 leaves all
    // ticked.
    std::vector<bool> Checks(int untickedType = -1) const {
        std::vector<bool> checks;
        for (const auto& type : m_list.GetMainTypes())
            checks.push_back(type.number != untickedType);
        return checks;
    }

    English m_english;
    Study m_study;
    CEventList m_list;
    // Declared after the list, since its constructor takes a reference to it.
    MirrorSink m_sink{m_list};
};

TEST_F(EventListTest, RowsShowEpochStageLabelTimesAndDetail) {
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    const EventRow& first = Row(1);
    EXPECT_EQ(first.confirmed, "?");
    EXPECT_EQ(first.epoch, 1);
    EXPECT_EQ(first.stage, "W");
    EXPECT_EQ(first.subType, "Obstructive Apnea");
    EXPECT_EQ(first.code, 0x501u);
    EXPECT_EQ(first.start, "22:10:36");
    // 15300 ms are 15 seconds and 3 tenths.
    EXPECT_EQ(first.duration, "0:15.3");
    EXPECT_EQ(Row(2).epoch, 2);
    EXPECT_EQ(Row(3).epoch, 2);
    // Epoch 2 is scored but not confirmed.
    EXPECT_EQ(Row(2).stage, "?N2");
    // The stage number and the unconfirmed flag share one value; the flag accounts for the "?"
    // before the stage name.
    EXPECT_EQ(Row(2).stageData, 7u | CEventList::kUnconfirmedStage);
    // The record is "96|88|0": its third field is 0, and the 8 shown is 96 - 88.
    EXPECT_EQ(Row(3).detail, "Initial SpO2: 96, Lowest SpO2: 88, Desaturation: 8");
    EXPECT_EQ(Row(6).detail, "Initial SpO2: -, Lowest SpO2: -, Desaturation: -");
    EXPECT_EQ(Row(5).detail, "");
    // Epoch 12 has a stage row (R); epoch 401 has none: the unscored stage, confirmed.
    EXPECT_EQ(Row(5).stage, "R");
    EXPECT_EQ(Row(7).stage, "?");
    EXPECT_EQ(Row(7).stageData, 1u);
    // 3725050 ms are 3600 + 120 + 5 seconds and 50 ms, and the 50 ms truncate to 0 tenths.
    EXPECT_EQ(Row(7).duration, "1:02:05.0");
}

TEST_F(EventListTest, UntickingATypeRemovesAllItsRowsAndTickingPutsThemBackInOrder) {
    m_list.SetChecks(Checks(kResp));
    // Events 1, 2, 4 and 7 are of the unticked type.
    EXPECT_EQ(Ids(), (std::vector<int>{3, 5, 6}));
    EXPECT_EQ(m_list.GetCheckAll(), 0);
    m_list.SetChecks(Checks());
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_list.GetCheckAll(), 1);
    // Every type unticked: an empty list; ticking one brings only its rows.
    std::vector<bool> none(m_list.GetMainTypes().size(), false);
    m_list.SetChecks(none);
    EXPECT_EQ(Ids(), std::vector<int>{});
    EXPECT_EQ(m_list.GetCheckAll(), 0);
    none[static_cast<std::size_t>(TypeIndex(kSpO2))] = true;
    m_list.SetChecks(none);
    EXPECT_EQ(Ids(), (std::vector<int>{3, 6}));
    // Show all and hide all from the toolbar.
    m_list.ToggleCheckAll();
    EXPECT_EQ(m_list.GetCheckAll(), 1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    m_list.ToggleCheckAll();
    EXPECT_EQ(Ids(), std::vector<int>{});
    // The flags of the types have to follow the toggle too, not just the rows.
    EXPECT_TRUE(std::none_of(m_list.GetMainTypes().begin(), m_list.GetMainTypes().end(),
                             [](const auto& type) { return type.shown; }));
}

TEST_F(EventListTest, AddedRowsTakeTheirPlaceAndHiddenTypesGetNone) {
    // 40000 ms lies between event 2 at 30000 and event 3 at 45000, all in epoch 2, so the new row
    // gets index 2.
    EXPECT_EQ(m_list.Add(Event(20, kResp, 2, kOffset + 40000, 10000)), 2);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 20, 3, 4, 5, 6, 7}));
    // Same epoch and start: by ID.
    EXPECT_EQ(m_list.Add(Event(19, kResp, 2, kOffset + 40000, 10000)), 2);
    m_list.SetChecks(Checks(kArousal));
    // A hidden type gets no row, hence -1, but the event is kept: it appears once the type is
    // ticked again, in front of event 1 because it starts right at the offset.
    EXPECT_EQ(m_list.Add(Event(21, kArousal, 1, kOffset, 3000)), -1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 19, 20, 3, 4, 6, 7}));
    m_list.SetChecks(Checks());
    EXPECT_EQ(Ids(), (std::vector<int>{21, 1, 2, 19, 20, 3, 4, 5, 6, 7}));
}

TEST_F(EventListTest, AnEditKeepsTheWholeRecordForTheNextRefill) {
    auto edited = Event(1, kResp, 2, kOffset + 61000, 22000, 0);
    const int row = m_list.Edit(edited);
    // 61000 ms is 61 s, 61 / 30 = 2, so epoch 3: behind event 4 in epoch 2 and before event 5 in
    // epoch 12.
    EXPECT_EQ(row, 3);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 4, 1, 5, 6, 7}));
    // The record passed in has 0 as its last value, as event 1 had when it showed "?"; after an
    // edit the mark is gone all the same.
    EXPECT_EQ(Row(1).confirmed, "");
    EXPECT_EQ(Row(1).subType, "Central Apnea");
    EXPECT_EQ(Row(1).duration, "0:22.0");
    // Hiding and showing the type makes its rows anew from the kept events, so the checks below
    // fail if Edit changed the row alone.
    m_list.SetChecks(Checks(kResp));
    m_list.SetChecks(Checks());
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 4, 1, 5, 6, 7}));
    // The start moves from 29 whole seconds past the offset to 61, so 22:10:36 becomes 32 seconds
    // later.
    EXPECT_EQ(Row(1).start, "22:11:08");
    EXPECT_EQ(Row(1).duration, "0:22.0");
    EXPECT_EQ(Row(1).confirmed, "");
    // Deleting takes the row and the kept copy; an unknown ID changes nothing.
    EXPECT_EQ(m_list.Delete(Event(4, kResp, 6, 0, 0)), 2);
    EXPECT_EQ(m_list.Delete(Event(99, kResp, 6, 0, 0)), -1);
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3, 1, 5, 6, 7}));
    EXPECT_EQ(m_list.Events().size(), 6u);
}

TEST_F(EventListTest, AStageChangeRelabelsOnlyThatEpochsRows) {
    // Events 5 and 6 lie in epoch 12. The new stage is stored without the unconfirmed flag, so
    // stageData is a plain 7.
    m_list.ChangeSleepStage(12, 7);
    EXPECT_EQ(Row(5).stage, "N2");
    EXPECT_EQ(Row(6).stage, "N2");
    EXPECT_EQ(Row(6).stageData, 7u);
    EXPECT_EQ(Row(2).stage, "?N2");
    EXPECT_EQ(Row(1).stage, "W");
    // The unconfirmed epoch 2 scored by the user loses its "?".
    m_list.ChangeSleepStage(2, 8);
    EXPECT_EQ(Row(2).stage, "N3");
    EXPECT_EQ(Row(3).stage, "N3");
}

TEST_F(EventListTest, LabelChangesFollowTheRuleSheet) {
    auto* resp = m_study.Rules().SubTypesOf(kResp);
    ASSERT_NE(resp, nullptr);
    // Writes to the rules directly; the list shows the new label only after ChangeLabel is called
    // with the code.
    for (auto& row : *resp)
        if (row.EventType_SubtypeNumber == 1)
            row.EventType_SubtypeLabel = "OA";
    EXPECT_EQ(m_list.ChangeLabel(0x501), 1);
    EXPECT_EQ(Row(1).subType, "OA");
    // Event 7 shares the sub-type of event 1, so one call renames both; event 2 has sub-type 3 and
    // keeps its name.
    EXPECT_EQ(Row(7).subType, "OA");
    EXPECT_EQ(Row(2).subType, "Mixed Apnea");
    // An emptied label shows the built-in text again.
    for (auto& row : *resp)
        row.EventType_SubtypeLabel.clear();
    m_list.ChangeLabel(0x501);
    EXPECT_EQ(Row(1).subType, "Obstructive Apnea");
    // Stage names.
    for (auto& stage : m_study.Rules().m_stageInfos)
        if (stage.SleepType_SubtypeNumber == 7)
            stage.SleepType_SubtypeLabel = "Stage 2";
    // The high byte 2 stands for the stages and the low byte for stage 7. The "?" of the
    // unconfirmed epoch stays in front of the new name.
    m_list.ChangeLabel(0x207);
    EXPECT_EQ(Row(2).stage, "?Stage 2");
    // A code whose type none of these events has still returns 1; the 0 results below come from a
    // list that was given no rules.
    EXPECT_EQ(m_list.ChangeLabel(0x901), 1);
    CEventList bare;
    EXPECT_EQ(bare.ChangeLabel(0x501), 0);
    EXPECT_EQ(bare.Init(m_study.Db()), 0);
}

TEST_F(EventListTest, TheExportMatchesTheGoldenFile) {
    const fs::path file = m_study.Root() / "Events.txt";
    std::vector<CEventsTxtWriter::Fields> rows;
    for (const auto& row : m_list.Rows())
        rows.push_back(CEventList::ExportFields(row));
    std::string error;
    ASSERT_TRUE(CEventsTxtWriter::Write(file, CEventList::HeaderFields(), rows, error)) << error;
    // Both files are read as binary, so line endings count in the comparison.
    std::ifstream written(file, std::ios::binary);
    std::ifstream golden(fs::path(SUITE_SOURCE_DIR) / "suitecommon/panes/tests/data/Events.golden.txt",
                         std::ios::binary);
    // Without this check a missing golden file would be read as empty text and show up only as a
    // mismatch.
    ASSERT_TRUE(golden.good());
    const std::string got(std::istreambuf_iterator<char>(written), {});
    const std::string want(std::istreambuf_iterator<char>(golden), {});
    EXPECT_EQ(got, want);
    // The file is copied only on a mismatch and only if the variable names a target; the test has
    // failed by then, so it passes on a later run at the earliest.
    if (got != want && std::getenv("PANES_WRITE_GOLDEN") != nullptr)
        fs::copy_file(file, fs::path(std::getenv("PANES_WRITE_GOLDEN")),
                      fs::copy_options::overwrite_existing);
}

} // namespace
