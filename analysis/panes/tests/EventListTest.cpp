// The review program's event list pane as a model: row texts, the main-type
// filter and its check-all button, the view's event messages, the go-to
// messages and the Events.txt export.

#include "PaneListFixture.h"

#include "analysis/panes/CEventListModel.h"
#include "analysis/panes/PaneTexts.h"
#include "analysis/shell/AnalysisMessages.h"
#include "buffer/tests/AnotherUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace QEL::VY7::Analysis;
using Panes::CEventListModel;
using Panes::PaneTexts;
using PanesTest::Event;

constexpr int kResp = 5;
constexpr int kSnore = 6;
constexpr int kLeg = 8;

class EventList : public testing::Test {
protected:
    void Open() {
        m_model = std::make_unique<CEventListModel>(m_study.Context(), m_sent.Links());
        ASSERT_TRUE(m_model->ReadMainTypes());
        m_model->UpdateUI();
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const auto& row : m_model->Rows())
            ids.push_back(row.id);
        return ids;
    }
    const Panes::EventListRow& RowById(int id) const {
        return m_model->Rows().at(static_cast<std::size_t>(m_model->Select(id)));
    }
    std::vector<bool> ChecksWithout(int type) const {
        std::vector<bool> checks;
        for (const auto& t : m_model->MainTypes())
            checks.push_back(t.number != type);
        return checks;
    }

    PanesTest::TestLanguage m_language;
    PanesTest::ListStudy m_study;
    PanesTest::SentLog m_sent;
    std::unique_ptr<CEventListModel> m_model;
};

TEST(PaneTexts, DurationClockAndDetail) {
    PanesTest::TestLanguage language;
    const struct {
        int ms;
        const char* text;
    } durations[] = {{3723456, "1:2:3.4"},
                     {12345, "0:0:12.3"},
                     {0, "0:0:0.0"},
                     {59999, "0:0:59.9"},
                     {36000000, "10:0:0.0"}};
    for (const auto& d : durations)
        EXPECT_EQ(PaneTexts::DurationText(d.ms), d.text) << d.ms;

    const struct {
        const char* start;
        int ms;
        const char* text;
    } clocks[] = {{"2024-03-01 22:00:00", 3599999, "22:59:59"},
                  {"2024-03-01 22:00:00", 0, "22:00:00"},
                  {"2024-03-01 23:59:30", 45000, "00:00:15"},
                  {"2024-03-01 22:00:00.250", 1000, "22:00:01"},
                  {"not a date", 61500, "00:01:01"}};
    for (const auto& c : clocks)
        EXPECT_EQ(PaneTexts::ClockText(c.start, c.ms), c.text) << c.start << " + " << c.ms;

    const struct {
        const char* detail;
        const char* text;
    } details[] = {{"95|88|4", "Initial: 95, Lowest: 88, Desat: 7"},
                   {"-|-|-", "Initial: -, Lowest: -, Desat: -"},
                   {"95|88", ""},
                   {"desat", ""},
                   {"", ""}};
    for (const auto& d : details)
        EXPECT_EQ(PaneTexts::DetailText(d.detail), d.text) << d.detail;
    EXPECT_EQ(PaneTexts::EpochOf(29999), 1);
    EXPECT_EQ(PaneTexts::EpochOf(30000), 2);
}

// Every column of a row: the confirmation mark, the epoch, the stage of the
// epoch ("?" before an unconfirmed one, stage 1 for an epoch without a
// stage row), the sub-type label, start, duration and detail.
TEST_F(EventList, RowTextsFromTheDatabase) {
    m_study.Score(2, 7, 1); // N2, confirmed
    m_study.Score(3, 8, 0); // N3, not confirmed
    m_study.Study().Exec("UPDATE EventTypeToEventSubtype SET EventType_SubtypeLabel = 'Obstructive' "
                         "WHERE EventType_Number = 5 AND EventType_SubtypeNumber = 1");
    m_study.AddEvents({Event(1, kResp, 1, 30000, 3723456, "95|88|4", 0),
                       Event(2, 4, 1, 60000, 12345, "-|-|-"), Event(3, kSnore, 1, 3599999, 500, "other"),
                       Event(4, kResp, 99, 120000, 1000)});
    Open();
    ASSERT_EQ(Ids(), (std::vector<int>{1, 2, 4, 3})); // by epoch
    const auto& first = RowById(1);
    EXPECT_EQ(first.texts, (std::array<std::string, 7>{"?", "2", "N2", "Obstructive", "22:00:30", "1:2:3.4",
                                                       "Initial: 95, Lowest: 88, Desat: 7"}));
    EXPECT_EQ(first.stageColor, 16776960u);
    EXPECT_EQ(RowById(2).texts[0], "");
    EXPECT_EQ(RowById(2).texts[2], "?N3");
    EXPECT_EQ(RowById(2).texts[3], "SPO2_EVENT_SUBTYPE_SPO2"); // no user label: the key's text
    EXPECT_EQ(RowById(2).texts[6], "Initial: -, Lowest: -, Desat: -");
    // Epoch 120 has no stage row: stage 1 ("?" is its label), not marked.
    EXPECT_EQ(RowById(3).texts[1], "120");
    EXPECT_EQ(RowById(3).texts[2], "?");
    EXPECT_EQ(RowById(3).stageColor, 8388736u);
    EXPECT_EQ(RowById(3).texts[4], "22:59:59");
    EXPECT_EQ(RowById(3).texts[6], "");
    EXPECT_EQ(RowById(4).texts[3], ""); // a sub-type the catalogue lacks
}

TEST_F(EventList, EmptyStudyListsEveryMainTypeAndNoRow) {
    Open();
    EXPECT_TRUE(m_model->Rows().empty());
    EXPECT_EQ(m_model->MainTypes().size(), 9u);
    EXPECT_EQ(m_model->FilterTexts().front(), "DOCKPANEL_EVENT_CKCB_BadDataEvent");
    EXPECT_EQ(m_model->FilterChecks(), std::vector<bool>(9, true));
}

// The filter: clearing every item empties the grid, ticking all shows every
// event of the listed types and resets the button image; the button toggles
// between no rows and every kept event (also of types not in the filter).
TEST_F(EventList, FilterAndCheckAllButton) {
    m_study.AddEvents({Event(1, kResp, 1, 0, 1000), Event(2, kSnore, 1, 30000, 1000),
                       Event(3, kLeg, 1, 60000, 1000),
                       Event(4, 12, 1, 90000, 1000)}); // type 12 is in no filter item
    Open();
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_model->CheckAll(), 1);

    m_model->FilterChanged(ChecksWithout(kSnore));
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
    EXPECT_EQ(m_model->CheckAll(), 0);
    EXPECT_EQ(m_model->CheckAllImage(), CEventListModel::kImageNotAll);

    m_model->FilterChanged(std::vector<bool>(9, false));
    EXPECT_TRUE(m_model->Rows().empty());
    m_model->FilterChanged(std::vector<bool>(9, true));
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(m_model->CheckAll(), 1);
    EXPECT_EQ(m_model->CheckAllImage(), CEventListModel::kImageAll);

    m_model->ToggleCheckAll();
    EXPECT_TRUE(m_model->Rows().empty());
    EXPECT_EQ(m_model->FilterChecks(), std::vector<bool>(9, false));
    EXPECT_EQ(m_model->CheckAllImage(), CEventListModel::kImageNotAll);
    m_model->ToggleCheckAll();
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m_model->FilterChecks(), std::vector<bool>(9, true));
    EXPECT_EQ(m_model->CheckAllImage(), CEventListModel::kImageAll);

    // A language switch keeps the filter and rebuilds the rows.
    m_model->FilterChanged(ChecksWithout(kResp));
    m_model->UpdateUI();
    EXPECT_EQ(Ids(), (std::vector<int>{2, 3}));
}

// Add, update, remove and select as the view sends them; an event added
// while its type is filtered out appears when the type is ticked; an updated
// event rebuilt after a filter toggle shows the new values.
TEST_F(EventList, ViewMessagesKeepRowsAndKeptRecordsInStep) {
    m_study.Score(1, 2);
    m_study.AddEvents({Event(1, kResp, 1, 0, 1000), Event(2, kSnore, 1, 30000, 1000)});
    Open();
    bool handled = false;

    const auto added = PanesTest::RowOf(Event(3, kResp, 2, 15000, 2500, "", 0));
    m_model->Handle(UWM_EVENT_LIST_ADD, 0, MessageRecordParam<UWM_EVENT_LIST_ADD>(added), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(m_model->SelectedRow(), 1);
    EXPECT_EQ(RowById(3).texts[0], "?");

    m_model->FilterChanged(ChecksWithout(kSnore));
    const auto hidden = PanesTest::RowOf(Event(4, kSnore, 1, 45000, 1000));
    EXPECT_EQ(m_model->Add(hidden), -1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
    m_model->FilterChanged(std::vector<bool>(9, true));
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2, 4}));

    auto changed = Event(3, kResp, 4, 95000, 12345, "95|88|4", 0);
    const auto update = PanesTest::RowOf(changed);
    m_model->Handle(UWM_EVENT_LIST_UPDATE, 0, MessageRecordParam<UWM_EVENT_LIST_UPDATE>(update), handled);
    const auto expectUpdated = [&] {
        const auto& row = RowById(3);
        EXPECT_EQ(row.texts[0], "");
        EXPECT_EQ(row.texts[1], "4");
        EXPECT_EQ(row.texts[3], "RESPIRATION_EVENT_SUBTYPE_HYPOPNEA");
        EXPECT_EQ(row.texts[4], "22:01:35");
        EXPECT_EQ(row.texts[5], "0:0:12.3");
        EXPECT_EQ(row.texts[6], "Initial: 95, Lowest: 88, Desat: 7");
    };
    expectUpdated();
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 4, 3}));
    m_model->FilterChanged(ChecksWithout(kResp));
    m_model->FilterChanged(std::vector<bool>(9, true));
    expectUpdated();

    // Unknown ids change nothing.
    const auto before = Ids();
    QEL::VY7::Entity::EventsLog unknown;
    unknown.ID = 77;
    m_model->Handle(UWM_EVENT_LIST_REMOVE, 0, MessageRecordParam<UWM_EVENT_LIST_REMOVE>(unknown), handled);
    EXPECT_EQ(m_model->Update(PanesTest::RowOf(Event(77, kResp, 1, 0, 1))), -1);
    EXPECT_EQ(Ids(), before);
    EXPECT_EQ(m_model->Kept().size(), 4u);

    QEL::VY7::Entity::EventsLog removed;
    removed.ID = 2;
    m_model->Handle(UWM_EVENT_LIST_REMOVE, 0, MessageRecordParam<UWM_EVENT_LIST_REMOVE>(removed), handled);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(m_model->Kept().size(), 3u);
    m_model->Handle(UWM_EVENT_LIST_SELECT, 0, 4, handled);
    EXPECT_EQ(m_model->SelectedRow(), 1);

    EXPECT_EQ(m_model->Handle(UWM_RELOAD_EVENT_LISTS, 0, 0, handled), 1);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2})); // the database's events again
}

// A double-click: the view goes to the event, then the video to 2 s after
// the start of its epoch (the position the view has set by then).
TEST_F(EventList, DoubleClickSendsGoToEventThenVideoSeek) {
    m_study.AddEvents({Event(5, kResp, 1, 9 * 30000 + 4000, 1000)});
    Open();
    int seenId = 0;
    m_sent.onView = [&](const PanesTest::SentMessage& m) {
        const auto* event = MessageRecordOf<UWM_VIEW_GOTO_EVENT>(m.lParam);
        seenId = event->ID;
        m_sent.position = (event->FrameIndex - 1) * 30;
    };
    EXPECT_FALSE(m_model->GoTo(1));
    EXPECT_TRUE(m_sent.messages.empty());
    ASSERT_TRUE(m_model->GoTo(0));
    ASSERT_EQ(m_sent.messages.size(), 2u);
    EXPECT_EQ(m_sent.messages[0].to, "view");
    EXPECT_EQ(m_sent.messages[0].message, UWM_VIEW_GOTO_EVENT);
    EXPECT_EQ(seenId, 5);
    EXPECT_EQ(m_sent.messages[1], (PanesTest::SentMessage{"video", UWM_VIDEO_SEEK, 0, 272000}));
}

// The export: UTF-16LE with FF FE, the header and the shown rows in the
// padded format; an empty grid gives the header only; a long label pushes
// the next tab; a second export replaces the first.
TEST_F(EventList, ExportWritesTheShownRows) {
    m_study.Score(1, 7);
    m_study.Study().Exec("UPDATE EventTypeToEventSubtype SET EventType_SubtypeLabel = '" +
                         std::string(30, 'L') +
                         "' WHERE EventType_Number = 6 AND EventType_SubtypeNumber = 1");
    m_study.AddEvents({Event(1, kResp, 1, 1000, 3723456, "95|88|4"), Event(2, kSnore, 1, 2000, 500)});
    Open();
    m_model->FilterChanged(ChecksWithout(kSnore));
    const auto result = m_model->Export();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.path, m_study.Study().Files().AnalysisFolder() / "Events.txt");
    const auto read = [&] {
        std::ifstream in(result.path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto narrow = [](const std::string& utf16) {
        std::string text;
        for (std::size_t i = 2; i + 1 < utf16.size(); i += 2)
            text.push_back(utf16[i]);
        return text;
    };
    std::string bytes = read();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    EXPECT_EQ(narrow(bytes), " Epoch     \tStage           \tEvent                   \tStart         \t"
                             "Duration      \tDetail        \t\r\n"
                             " 1         \tN2              \tRESPIRATION_EVENT_SUBTYPE_OSA\t22:00:01      \t"
                             "1:2:3.4       \tInitial: 95, Lowest: 88, Desat: 7\t\r\n");

    m_model->FilterChanged(std::vector<bool>(9, true));
    ASSERT_TRUE(m_model->Export().ok);
    const std::string second = narrow(read());
    EXPECT_NE(second.find("\t" + std::string(30, 'L') + "\t22:00:02"), std::string::npos);
    EXPECT_NE(second.find("\tRESPIRATION_EVENT_SUBTYPE_OSA\t22:00:01"), std::string::npos);

    m_model->FilterChanged(std::vector<bool>(9, false));
    ASSERT_TRUE(m_model->Export().ok);
    EXPECT_EQ(narrow(read()), " Epoch     \tStage           \tEvent                   \tStart         \t"
                              "Duration      \tDetail        \t\r\n");
    EXPECT_EQ(CEventListModel::ExportMessage(result),
              "ANALYSIS_CURRENT_EVENTS_HAS_OUTPUT" + result.path.string());
}

// The analysis name is one path component: no file outside the record folder.
TEST_F(EventList, ExportPathStaysInsideTheRecordFolder) {
    Open();
    m_study.Context().m_strAnalysisName = "../../evil";
    const auto path = m_model->ExportPath();
    EXPECT_EQ(path.parent_path().parent_path(), m_study.Context().m_strPatientFolder);
    EXPECT_EQ(path.filename(), "Events.txt");
}

// A folder that takes no file: the error names the path and no file is left.
TEST_F(EventList, ExportToAMissingFolderFails) {
    Open();
    m_study.Context().m_strAnalysisName = "Gone";
    const auto result = m_model->Export();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_FALSE(std::filesystem::exists(result.path.parent_path()));
}

// Root writes into read-only folders: run as root, the export is made as
// another user, who may pass to the folder but not write in it.
TEST_F(EventList, ExportToAReadOnlyFolderFailsWithoutAFile) {
    m_study.AddEvents({Event(1, kResp, 1, 1000, 1000)});
    Open();
    const auto folder = m_study.Study().Files().AnalysisFolder();
    std::vector<std::pair<std::filesystem::path, mode_t>> passable;
    if (::geteuid() == 0)
        for (auto up = folder.parent_path(); up != up.root_path(); up = up.parent_path()) {
            struct stat st {};
            if (::stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) {
                passable.emplace_back(up, st.st_mode & 07777);
                ::chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
            }
        }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    Panes::EventsExportResult result;
    {
        BufferTest::CAnotherUser user;
        result = m_model->Export();
    }
    ::chmod(folder.c_str(), 0755);
    for (const auto& [up, mode] : passable)
        ::chmod(up.c_str(), mode);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(std::filesystem::exists(result.path));
    EXPECT_EQ(CEventListModel::ExportMessage(result), "ANALYSIS_OUTPUT_EVENTS_FAILED" + result.path.string());
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("Events"), std::string::npos) << entry.path();
}

} // namespace
