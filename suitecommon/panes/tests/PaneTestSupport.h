/*
 * Builds the surroundings the pane tests run in: one object makes the English texts current,
 * another creates a fresh analysis database, registers its paths with the common module and
 * answers message boxes with Ok. English has to be constructed before Study, because Study hands
 * the language pack that is current at that moment to the common module. Both put back what they
 * replaced when they are destroyed, so they must go in reverse order. The free functions supply a
 * fixed night start and events whose epoch follows from their start time.
 */
#pragma once
// Shared pieces of the pane tests: a J8 Pro analysis database in a scratch
// folder registered as the program's analysis, its rules, the English texts,
// and message boxes answered and recorded.

#include "foundation/devicemodels/DeviceModels.h"
#include "foundation/utility/COleDate.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CMessageBox.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"
#include "suitecommon/CAppPath.h"
#include "suitecommon/CInitDatabase.h"
#include "suitecommon/CommonModule.h"
#include "suitecommon/review/CAnalysisRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace PaneTest {

namespace fs = std::filesystem;
namespace Entity = QEL::VY7::Entity;

// The English texts of the source tree, current while the object lives.
class English {
public:
    // The pack becomes current even when loading failed, so a test that depends on the texts
    // asserts IsReady() first.
    English() {
        m_ready = m_pack.LoadFile(fs::path(SUITE_SOURCE_DIR) / "resources" / "lang" / "English.lang") == 1;
        m_previous = QEL::LANGPACK::CQelLangPack::Current();
        QEL::LANGPACK::CQelLangPack::SetCurrent(&m_pack);
    }
    // m_pack dies with this object, so leaving it registered would leave a dangling pointer
    // behind.
    ~English() { QEL::LANGPACK::CQelLangPack::SetCurrent(m_previous); }
    English(const English&) = delete;
    English& operator=(const English&) = delete;
    bool IsReady() const { return m_ready; }
    QEL::LANGPACK::CQelLangPack& Pack() { return m_pack; }

private:
    QEL::LANGPACK::CQelLangPack m_pack;
    QEL::LANGPACK::CQelLangPack* m_previous = nullptr;
    bool m_ready = false;
};

// A record folder with the analysis "Default" of a J8 Pro, registered for as
// long as the object lives; `Rules()` holds what its catalogue says.
class Study {
public:
    // The process id and the test name in the folder name keep parallel runs apart.
    // current_test_info() is null outside a running test, so a Study can only be made inside a
    // test or its fixture.
    Study()
        : m_root(fs::path(testing::TempDir()) /
                 ("panes-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name())),
          m_previousLang(QEL::VY7::Common::GetCommonLangPack()),
          m_previousPath(QEL::VY7::Common::GetCommonAppPath()) {
        fs::remove_all(m_root);
        fs::create_directories(m_root / "record");
        m_paths = QEL::VY7::Common::CAppPath(m_root / "app", "Analysis", m_root / "data",
                                             m_root / "documents", true);
        m_paths.SetUsrDataDir(m_root / "record");
        m_paths.SetAnalysisName("Default");
        fs::create_directories(m_paths.GetAnalysisDir());
        // Fatal assertions cannot be used in a constructor, so the result is kept for the test to
        // assert through IsReady().
        m_ready = QEL::VY7::Common::CInitDatabase::InitSingleAnalysisDB(m_paths.GetAnalysisDBPath(),
                                                                        kDeviceJ8Pro) == 1;
        // The module receives the address of m_paths, which is one reason why a Study must not be
        // copied.
        QEL::VY7::Common::InitCommonModule(QEL::LANGPACK::CQelLangPack::Current(), &m_paths);
        m_rules.Load(m_paths.GetAnalysisDBPath());
        QEL::UI::CMessageBox::SetAnswerHook([this](const QEL::UI::MessageBoxRequest& request) {
            m_messages.push_back(request);
            return QEL::UI::MessageAnswer::Ok;
        });
    }
    // The hook captures this object and the module points at m_paths, so both are released before
    // the members go. The error_code overload keeps a failed removal from throwing out of the
    // destructor.
    ~Study() {
        QEL::UI::CMessageBox::SetAnswerHook(nullptr);
        QEL::VY7::Common::InitCommonModule(m_previousLang, m_previousPath);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    Study(const Study&) = delete;
    Study& operator=(const Study&) = delete;

    bool IsReady() const { return m_ready; }
    fs::path Db() const { return m_paths.GetAnalysisDBPath(); }
    QEL::VY7::Common::CAppPath& Paths() { return m_paths; }
    QEL::VY7::Common::CAnalysisRules& Rules() { return m_rules; }
    const fs::path& Root() const { return m_root; }
    std::vector<QEL::UI::MessageBoxRequest> m_messages;

    // A failed ASSERT only leaves this helper; the calling test carries on with the failure
    // recorded.
    void AddEvents(const std::vector<Entity::EventsLog>& events) {
        QEL::VY7::DAL::CEventsLogDao dao(Db());
        for (const auto& event : events)
            ASSERT_EQ(dao.AddOneEventLog(event), 1);
    }
    void AddStages(const std::vector<Entity::SleepStageLog>& stages) {
        QEL::VY7::DAL::CSleepStageLogDao dao(Db());
        ASSERT_EQ(dao.AddManyEventLog(stages.data(), static_cast<int>(stages.size())), 1);
    }
    void AddMarkers(const std::vector<Entity::TechnMarkerLog>& markers) {
        ASSERT_EQ(QEL::VY7::DAL::CTechnicianMarkerLogDao(Db()).AddManyMarkerLog(
                      markers.data(), static_cast<int>(markers.size())),
                  1);
    }

private:
    fs::path m_root;
    QEL::VY7::Common::CAppPath m_paths;
    QEL::LANGPACK::CQelLangPack* m_previousLang;
    QEL::VY7::Common::CAppPath* m_previousPath;
    QEL::VY7::Common::CAnalysisRules m_rules;
    bool m_ready = false;
};

// 2024-03-01 22:10:00 as an OLE date.
inline double NightStart() {
    QEL::Util::COleDate::Fields fields;
    fields.year = 2024;
    fields.month = 3;
    fields.day = 1;
    fields.hour = 22;
    fields.minute = 10;
    double date = 0;
    QEL::Util::COleDate::FromFields(fields, date);
    return date;
}

// The review offset of the tests' studies: epochs count from here.
constexpr int kReviewOffset = 7000;

// startMs includes the review offset. A start of 38000 gives (38000 - 7000) / 30000 + 1 = 2; a
// start of 0 truncates to 0 and gives 1.
inline Entity::EventsLog Event(int id, int type, int subType, int startMs, int durationMs, int confirmed = 1,
                               const std::string& detail = "") {
    Entity::EventsLog event;
    event.ID = id;
    event.ConfirmedFlag = confirmed;
    event.FrameIndex = (startMs - kReviewOffset) / 30000 + 1;
    event.EventSubtypeNum = subType;
    event.StartTime = startMs;
    event.Duration = durationMs;
    event.EventTypeNum = type;
    event.WaveNumber = 6;
    event.Detail = detail;
    return event;
}

} // namespace PaneTest
