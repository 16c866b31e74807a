/*
 * Puts a pane model between a study whose database the test fills and links that write messages
 * down without delivering them. A test stores records through ListStudy, hands its context and the
 * links of SentLog to a model, lets it load or handle a message, and compares rows and messages.
 * Records stored after a load need a reload message to show up. The links point back into their
 * SentLog, so it must outlive them and must not be moved. The language is shared state, set for as
 * long as a TestLanguage lives.
 */
#pragma once
// The list panes' tests: the view tests' small J8 Pro study ("Default"),
// a recording start of 22:00:00, helpers that store events, stages and
// markers through the study's DAOs, a language of known texts, and a
// recorder of the messages the panes send.

#include "ViewFixture.h"

#include "analysis/panes/PaneLinks.h"
#include "analysis/shell/StudyDatabaseRows.h"

#include "platform/langpack/CQelLangPack.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace PanesTest {

// Equality covers all four members, so a wrong receiver or a stray wParam fails a comparison. In a
// go-to message lParam refers to a record, so tests check its receiver or number and read the
// record in onView.
struct SentMessage {
    std::string to;
    QEL::Win32::UINT message;
    QEL::Win32::WPARAM wParam;
    QEL::Win32::LPARAM lParam;
    bool operator==(const SentMessage&) const = default;
};

// Every link of PaneLinks recorded under its name; the review position is
// what `position` holds when asked.
class SentLog {
public:
    QEL::VY7::Analysis::Panes::PaneLinks Links() {
        QEL::VY7::Analysis::Panes::PaneLinks links;
        links.toView = Sender("view");
        links.toVideo = Sender("video");
        links.toTrendPane = Sender("trend");
        links.toEventList = Sender("events");
        links.toNavigator = Sender("navigator");
        // Asked at each call, not copied when the links are made: a test can change position or
        // activeFrame after building its model.
        links.reviewPosition = [this] { return position; };
        links.hasActiveFrame = [this] { return activeFrame; };
        return links;
    }
    std::vector<SentMessage> messages;
    // What the view does on a go-to message: moves the review position.
    std::function<void(const SentMessage&)> onView;
    // In seconds, while message times are in milliseconds: epoch 10 starts at position 270.
    int position = 0;
    bool activeFrame = true;

private:
    QEL::VY7::Analysis::Panes::MessageSender Sender(std::string name) {
        // The name is captured by copy because the parameter is gone when the sender runs.
        return [this, name](QEL::Win32::UINT m, QEL::Win32::WPARAM w,
                            QEL::Win32::LPARAM l) -> QEL::Win32::LRESULT {
            // Recorded before onView runs, so the hook is given this very message. It is a
            // reference into the vector: a hook that sends another message may leave it dangling.
            messages.push_back({name, m, w, l});
            if (name == "view" && onView)
                onView(messages.back());
            return 0;
        };
    }
};

// A language file with the texts the tests compare.
class TestLanguage {
public:
    // `extra` goes at the end of the file, so a test can add whole "key=text" lines of its own.
    explicit TestLanguage(const std::string& extra = {}) {
        const std::string file = m_dir.filePath(QStringLiteral("test.lang")).toStdString();
        std::ofstream(file, std::ios::binary)
            << "@name=Test\n@display=Test\n@order=1\n"
            << "DOCKPANEL_EVENT_LIST_Detail_InitialSpo2=Initial\n"
            << "DOCKPANEL_EVENT_LIST_Detail_LowestSpo2=Lowest\n"
            << "DOCKPANEL_EVENT_LIST_Detail_DesatSpo2=Desat\n"
            << "DOCKPANEL_EVENT_LIST_FrameIndex=Epoch\nDOCKPANEL_EVENT_LIST_SleepStage=Stage\n"
            << "DOCKPANEL_EVENT_LIST_EventSubType=Event\nDOCKPANEL_EVENT_LIST_StartTime=Start\n"
            << "DOCKPANEL_EVENT_LIST_DurationTime=Duration\nDOCKPANEL_EVENT_LIST_Detail=Detail\n"
            << "ANALYSIS_Dlg_USERDEFINED=Own \n"
            << extra;
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_pack);
        EXPECT_EQ(m_pack.LoadFile(file), 1);
    }
    // Runs before m_pack is destroyed, so the current pack never points at a dead object. It sets
    // none rather than the one before, so two instances should not overlap.
    ~TestLanguage() { QEL::LANGPACK::CQelLangPack::SetCurrent(nullptr); }

private:
    QTemporaryDir m_dir;
    QEL::LANGPACK::CQelLangPack m_pack;
};

// Events are confirmed unless the test says otherwise, so the "?" mark needs an explicit 0.
inline QEL::VY7::Entity::EventsLog Event(int id, int type, int sub, int startMs, int durationMs,
                                         std::string detail = {}, int confirmed = 1) {
    QEL::VY7::Entity::EventsLog e;
    e.ID = id;
    e.ConfirmedFlag = confirmed;
    // Epochs count from 1 and last 30000 ms: a start of 29999 is in epoch 1, 30000 in epoch 2 and
    // 95000 in epoch 4.
    e.FrameIndex = startMs / 30000 + 1;
    e.EventSubtypeNum = sub;
    e.StartTime = startMs;
    e.Duration = durationMs;
    e.EventTypeNum = type;
    e.WaveNumber = 1;
    e.Detail = std::move(detail);
    return e;
}

// Turns a stored event into the form the add and update messages carry, where numbers are texts
// and the confirmation is a bool.
inline QEL::VY7::Analysis::EventsLogRow RowOf(const QEL::VY7::Entity::EventsLog& e) {
    QEL::VY7::Analysis::EventsLogRow r;
    r.ID = std::to_string(e.ID);
    r.EventsLog_ConfirmedFlag = e.ConfirmedFlag != 0;
    r.EventsLog_FrameIndex = std::to_string(e.FrameIndex);
    r.EventsLog_EventSubtypeNum = std::to_string(e.EventSubtypeNum);
    r.StartTime = std::to_string(e.StartTime);
    r.Duration = std::to_string(e.Duration);
    r.Detail = e.Detail;
    r.EventsLog_MarkerType = "0";
    r.EventsLog_EventTypeNum = std::to_string(e.EventTypeNum);
    r.EventsLog_WaveNumber = std::to_string(e.WaveNumber);
    return r;
}

class ListStudy {
public:
    ListStudy() {
        Context().m_strStartTime = "2024-03-01 22:00:00";
        // 3600 s make 120 epochs. The adult marker 1 lets all stage types through; tests that need
        // other values change the context before they build a model.
        Context().m_nDurationSeconds = 3600;
        Context().m_nAdultMarker = 1;
    }
    ViewTest::ViewStudy& Study() { return m_study; }
    QEL::VY7::Analysis::AnalysisContext& Context() { return m_study.Context(); }

    // A failed ASSERT leaves only this helper: the test is marked as failed but runs on.
    void AddEvents(const std::vector<QEL::VY7::Entity::EventsLog>& events) {
        QEL::VY7::DAL::CEventsLogDao dao(m_study.Files().AnalysisDb());
        for (const auto& e : events)
            ASSERT_EQ(dao.AddOneEventLog(e), 1);
    }
    // `epoch` counts from 1. The DAO adds or updates, so an epoch can be scored again.
    void Score(int epoch, int stage, int confirmed = 1) {
        QEL::VY7::Entity::SleepStageLog log;
        log.FrameIndex = epoch;
        log.SleepStage = stage;
        log.ConfirmedFlag = confirmed;
        ASSERT_EQ(QEL::VY7::DAL::CSleepStageLogDao(m_study.Files().AnalysisDb()).AddorUpdateEventLog(log), 1);
    }
    // The store numbers markers itself, so pass 1, 2, 3 in the order of adding for `id` to match
    // the stored ID.
    void AddMarker(int id, int timeMs, int subtype) {
        QEL::VY7::Entity::TechnMarkerLog m;
        m.ID = id;
        m.Time = timeMs;
        m.SubtypeNum = subtype;
        ASSERT_EQ(QEL::VY7::DAL::CTechnicianMarkerLogDao(m_study.Files().AnalysisDb()).AddOneMarkerLog(m), 1);
    }

private:
    ViewTest::ViewStudy m_study;
};

} // namespace PanesTest

namespace PanesTest {
// Takes the database by path, so the caller chooses which file is read.
inline std::vector<std::string> StudyFilesRows(const std::filesystem::path& db, const std::string& sql) {
    return StudyFiles::Rows(db, sql);
}
inline void StudyFilesExec(const std::filesystem::path& db, const std::string& sql) {
    StudyFiles::Exec(db, sql);
}
} // namespace PanesTest
