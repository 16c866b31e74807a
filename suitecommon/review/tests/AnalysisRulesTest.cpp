/*
 * Checks that loading the rules fills the lists from an analysis database, that a second load
 * replaces them, and that a database without rules, or no database at all, still loads with empty
 * lists. Each test works on its own scratch folder and reads the public lists of the rules object
 * directly.
 */
#include "suitecommon/review/CAnalysisRules.h"

#include "suitecommon/CInitDatabase.h"
#include "suitecommon/channels/tests/ChannelTestSupport.h"

#include "foundation/devicemodels/DeviceModels.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using ChannelTest::Scratch;
using QEL::VY7::Common::CAnalysisRules;
using QEL::VY7::Common::CInitDatabase;

TEST(AnalysisRules, ADatabaseWithoutRuleRowsLoadsWithEmptyLists) {
    Scratch scratch;
    const auto path = scratch.Root() / "SingleAnalysis";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The unrelated table makes this a real database file that has none of the rule rows.
    sqlite3_exec(db, "CREATE TABLE unrelated (x INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    CAnalysisRules rules;
    EXPECT_EQ(rules.Load(path), 1);
    EXPECT_TRUE(rules.m_allSubTypes.empty());
    EXPECT_TRUE(rules.m_resSubTypes.empty());
    EXPECT_TRUE(rules.m_technMarkers.empty());
    EXPECT_TRUE(rules.m_stageInfos.empty());
    EXPECT_TRUE(rules.m_badDataRules.empty());
    // Empty does not mean unprepared: the room for bad data rules must be reserved even when no
    // row is found.
    EXPECT_GE(rules.m_badDataRules.capacity(), CAnalysisRules::kBadDataRoom);
    EXPECT_TRUE(rules.m_resWaveSelect.empty());
    EXPECT_TRUE(rules.m_kComplexWaveSelect.empty());
}

TEST(AnalysisRules, AJ8ProAnalysisFillsEveryListAndASecondLoadReplacesThem) {
    Scratch scratch;
    const auto path = scratch.Root() / "SingleAnalysis";
    ASSERT_EQ(CInitDatabase::InitSingleAnalysisDB(path, kDeviceJ8Pro), 1);
    CAnalysisRules rules;
    ASSERT_EQ(rules.Load(path), 1);
    ASSERT_FALSE(rules.m_allSubTypes.empty());
    // The per-kind lists must hold a single main type each, 5 here and 3 for arousals. A loop over
    // an empty list would pass, which is why emptiness is checked separately below.
    for (const auto& row : rules.m_resSubTypes)
        EXPECT_EQ(row.EventType_Number, 5);
    for (const auto& row : rules.m_arousalSubTypes)
        EXPECT_EQ(row.EventType_Number, 3);
    EXPECT_FALSE(rules.m_resSubTypes.empty());
    EXPECT_FALSE(rules.m_technMarkers.empty());
    EXPECT_FALSE(rules.m_stageInfos.empty());
    ASSERT_FALSE(rules.m_arousalWaveSelect.empty());
    EXPECT_EQ(rules.m_arousalWaveSelect.front().WaveNameNumber, 1025);
    EXPECT_FALSE(rules.m_resWaveSelect.empty());
    EXPECT_FALSE(rules.m_legWaveSelect.empty());
    EXPECT_FALSE(rules.m_kComplexWaveSelect.empty());
    EXPECT_FALSE(rules.m_spindleWaveSelect.empty());
    EXPECT_FALSE(rules.m_stageWaveSelect.empty());

    const auto all = rules.m_allSubTypes.size();
    const auto res = rules.m_resWaveSelect.size();
    const auto markers = rules.m_technMarkers.size();
    // Same object, same file: a load that appended instead of replacing would double these sizes.
    ASSERT_EQ(rules.Load(path), 1);
    EXPECT_EQ(rules.m_allSubTypes.size(), all);
    EXPECT_EQ(rules.m_resWaveSelect.size(), res);
    EXPECT_EQ(rules.m_technMarkers.size(), markers);
}

TEST(AnalysisRules, AMissingDatabaseIsNotCreatedByReadingIt) {
    Scratch scratch;
    CAnalysisRules rules;
    // Three stale rows go in first, so the empty list afterwards proves that Load clears old
    // content even when there is nothing to read.
    rules.m_resSubTypes.resize(3);
    EXPECT_EQ(rules.Load(scratch.Root() / "none" / "SingleAnalysis"), 1);
    EXPECT_TRUE(rules.m_resSubTypes.empty());
    // The parent folder is absent too, so this catches both a created file and a created
    // directory.
    EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "none"));
}
