/*
 * Gives the rule page tests a real SQLite study in a scratch folder and a surface that stores what
 * a page would have shown. The RuleStudy constructor creates the database, fills its channel table
 * and loads the rules; after that a test can plant triggers that count or refuse writes, add R
 * waves or write a recording. Exec and Query open a connection of their own on each call, so they
 * see only what the page logic has committed.
 */
#include "suitecommon/rules/tests/RuleTestSupport.h"

#include "buffer/CKXBuffer.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CEcgRWaveDao.h"
#include "suitecommon/CInitDatabase.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

namespace RuleTest {

void FakeSurface::ShowCellBalloon(int grid, int row, int column, const std::string& key) {
    balloons.push_back({grid, row, column, key, {}});
}

void FakeSurface::ShowControlBalloon(int control, const std::string& title, const std::string& key, int low,
                                     int high) {
    std::string detail;
    // A caller without an interval passes low above high and gets an empty detail. Equal bounds
    // still print, as in "[5, 5]".
    if (low <= high)
        detail = "[" + std::to_string(low) + ", " + std::to_string(high) + "]";
    balloons.push_back({control, -1, -1, key, detail});
    // Cell balloons add no title, so titles[i] belongs to balloons[i] only as long as no cell
    // balloon has been recorded.
    titles.push_back(title);
}

void FakeSurface::ShowControlText(int control, const std::string& title,
                                  const std::vector<std::string>& bodyKeys, const std::string& suffix) {
    std::string detail;
    // The first key becomes the balloon's key and the rest are joined: keys A, B, C with suffix
    // "!" give key A and detail "B+C!".
    for (std::size_t i = 1; i < bodyKeys.size(); ++i)
        detail += (i > 1 ? "+" : "") + bodyKeys[i];
    detail += suffix;
    balloons.push_back({control, -1, -1, bodyKeys.empty() ? std::string() : bodyKeys.front(), detail});
    titles.push_back(title);
}

void FakeSurface::ShowWriteError(const std::string& key) {
    errors.push_back(key);
}

RuleStudy::RuleStudy(unsigned model) {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name keep parallel runs apart. Two studies alive at once in the same
    // test would share this folder, and the second would wipe the first.
    m_root = fs::path(testing::TempDir()) /
             ("rules-" + std::to_string(::getpid()) + "-" + (test ? test->name() : "x"));
    fs::remove_all(m_root);
    fs::create_directories(m_root / "Default");
    m_db = m_root / "Default" / "SingleAnalysis";
    m_ready = QEL::VY7::Common::CInitDatabase::InitSingleAnalysisDB(m_db, model) == 1;
    // The study's channel table comes from the model's defaults, as a new
    // recording leaves it.
    auto defaults = QEL::VY7::DAL::CChannelInfoDao::GetChannelInfoDao(model);
    QEL::VY7::Entity::ChannelInfoMap channels;
    // The chain stops at the first step that does not return 1, so a null DAO is not dereferenced
    // and the rules are not loaded after a failed setup.
    m_ready = m_ready && defaults && defaults->Open(m_root / "SysDB") == 1 && defaults->CreateTable() == 1 &&
              defaults->GetAllChnnelInfo(channels) == 1 && !channels.empty();
    QEL::VY7::DAL::CChannelInfoDao study(m_db);
    m_ready = m_ready && study.SaveChnnelInfo(channels) == 1 && rules.Load(m_db) == 1;
    // The counters sit in the study database itself because a stored SQLite trigger can only
    // change tables of its own database.
    Exec("CREATE TABLE IF NOT EXISTS write_count (tbl TEXT PRIMARY KEY, n INTEGER)");
}

RuleStudy::~RuleStudy() {
    std::error_code error;
    // The overload with an error code keeps a failed delete from throwing out of the destructor.
    fs::remove_all(m_root, error);
}

void RuleStudy::Exec(const std::string& sql) const {
    sqlite3* db = nullptr;
    if (sqlite3_open(m_db.c_str(), &db) == SQLITE_OK) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }
    // Closed on both paths, since SQLite usually hands out a handle even when opening fails.
    sqlite3_close(db);
}

std::vector<std::string> RuleStudy::Query(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open(m_db.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // SQL NULL arrives as a null pointer and is turned into an empty string, so NULL
                // and '' look the same to a test.
                const auto* text = sqlite3_column_text(st, i);
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "");
            }
            out.push_back(row);
        }
    } else {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The triggers fire per row, so an UPDATE or DELETE that matches nothing still succeeds. ABORT
// undoes only the failing statement; taking back earlier ones of the same transaction is left to
// the code that writes.
void RuleStudy::FailWritesTo(const std::string& table) {
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        Exec("CREATE TRIGGER \"fail_" + table + "_" + op + "\" BEFORE " + op + " ON \"" + table +
             "\" BEGIN SELECT RAISE(ABORT, 'read-only'); END");
}

void RuleStudy::MakeReadOnly() {
    // SQLite allows no triggers on its own sqlite_ tables, and write_count is left out so that
    // counting and resetting still work.
    for (const auto& table : Query("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                                   "'sqlite_%' AND name <> 'write_count'"))
        FailWritesTo(table);
}

// The count goes up once per changed row, not per statement: an UPDATE that touches five rows adds
// 5.
void RuleStudy::CountWritesTo(const std::string& table) {
    Exec("INSERT OR REPLACE INTO write_count VALUES ('" + table + "', 0)");
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        Exec("CREATE TRIGGER \"count_" + table + "_" + op + "\" AFTER " + op + " ON \"" + table +
             "\" BEGIN UPDATE write_count SET n = n + 1 WHERE tbl = '" + table + "'; END");
}

// Reading also resets, so each call covers the time since the one before. A table never passed to
// CountWritesTo gives -1, which a test cannot mistake for no writes.
int RuleStudy::WritesTo(const std::string& table) {
    const auto rows = Query("SELECT n FROM write_count WHERE tbl = '" + table + "'");
    Exec("UPDATE write_count SET n = 0 WHERE tbl = '" + table + "'");
    return rows.empty() ? -1 : std::stoi(rows.front());
}

// Ids start at 1. The ASSERT lines leave only this helper, so the calling test runs on after a
// failure here.
void RuleStudy::AddRWaves(int count, int firstOffset, int step) const {
    std::vector<QEL::VY7::Entity::EcgRWaveInfo> waves;
    for (int i = 0; i < count; ++i)
        waves.push_back({i + 1, firstOffset + i * step, 0, 0});
    QEL::VY7::DAL::CEcgRWaveDao dao;
    ASSERT_EQ(dao.Open(m_db), 1);
    ASSERT_EQ(dao.AddInfo(waves.data(), count), 1);
}

fs::path RuleStudy::WriteRecording(int wave, int frequency, int seconds) const {
    using QEL::VY7::Buffer::CKXBuffer;
    const fs::path folder = m_root / "PC_RawData";
    QEL::VY7::Buffer::FileDataHead head;
    head.dataID = static_cast<std::uint32_t>(wave);
    head.frequency = static_cast<std::uint16_t>(frequency);
    head.bytesPerSample = 2;
    CKXBuffer writer(0, 60, 0);
    if (writer.Open(folder, CKXBuffer::kModeCreate, &head, 1) != 1) {
        ADD_FAILURE() << "no recording at " << folder;
        return folder;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(frequency) * 2);
    for (int second = 0; second < seconds; ++second) {
        writer.WriteTime(second, static_cast<std::int64_t>(second) * 1000);
        for (int i = 0; i < frequency; ++i) {
            const int value = second * 1000 + i;
            // Low byte first: sample 150 of second 6 is 6150, or 0x1806, stored as 06 18. A value
            // read back therefore tells its second and index, as long as the rate is at most 1000
            // and the value fits 16 bits.
            bytes[2 * static_cast<std::size_t>(i)] = static_cast<unsigned char>(value & 0xFF);
            bytes[2 * static_cast<std::size_t>(i) + 1] = static_cast<unsigned char>(value >> 8);
        }
        EXPECT_EQ(writer.WriteData(head.dataID, bytes.data(), static_cast<int>(bytes.size())), 1);
    }
    writer.Close();
    return folder;
}

} // namespace RuleTest
