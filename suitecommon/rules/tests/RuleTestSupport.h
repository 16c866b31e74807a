#pragma once
// Shared pieces of the rule page tests: an analysis database of a recorder
// model in a scratch folder with its rules loaded, a fake page surface and a
// rule handler that records its calls.

#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/review/CIAnalysisRuleHandler.h"
#include "suitecommon/rules/CRulePageSurface.h"

#include <filesystem>
#include <string>
#include <vector>

namespace RuleTest {

namespace fs = std::filesystem;

struct Balloon {
    int target = 0;
    int row = -1;
    int column = -1;
    std::string key;
    // The interval ("[1, 90]") or, for joined texts, the keys after the first.
    std::string detail;
};

class FakeSurface : public QEL::VY7::Common::Rules::CRulePageSurface {
public:
    void ShowCellBalloon(int grid, int row, int column, const std::string& key) override;
    void ShowControlBalloon(int control, const std::string& title, const std::string& key, int low,
                            int high) override;
    void ShowWriteError(const std::string& key) override;
    void ShowControlText(int control, const std::string& title, const std::vector<std::string>& bodyKeys,
                         const std::string& suffix) override;
    void ShowWarning(const std::string& key) override { warnings.push_back(key); }

    std::vector<Balloon> balloons;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    // The title key of each control balloon.
    std::vector<std::string> titles;
};

struct HandlerCall {
    char kind; // 'D' display, 'W' wave select
    unsigned code;
    bool operator==(const HandlerCall&) const = default;
};

class RecordingHandler : public QEL::VY7::Common::CIAnalysisRuleHandler {
public:
    void OnEventDisplayChange(unsigned code) override { calls.push_back({'D', code}); }
    void OnEventWaveSelectChange(unsigned code) override { calls.push_back({'W', code}); }
    std::vector<HandlerCall> calls;
};

// The analysis database of a fresh study of `model`, loaded into `rules`.
class RuleStudy {
public:
    explicit RuleStudy(unsigned model);
    ~RuleStudy();
    RuleStudy(const RuleStudy&) = delete;
    RuleStudy& operator=(const RuleStudy&) = delete;

    bool IsReady() const { return m_ready; }
    const fs::path& Db() const { return m_db; }
    // Makes every write to the database fail from now on (reads still work).
    void MakeReadOnly();
    // Makes writes to one table fail.
    void FailWritesTo(const std::string& table);
    // One text column of every row of a query, '|'-joined per row.
    std::vector<std::string> Query(const std::string& sql) const;
    // Counts how often a statement changed rows of a table since the last call.
    int WritesTo(const std::string& table);
    void CountWritesTo(const std::string& table);

    // `count` R waves from `firstOffset` ms, `step` ms apart, in the R-wave table.
    void AddRWaves(int count, int firstOffset, int step) const;
    // A recording beside the analysis (OUT/PC_RawData) with one channel whose
    // sample i of second s is s * 1000 + i; its folder.
    fs::path WriteRecording(int wave, int frequency, int seconds) const;

    QEL::VY7::Common::CAnalysisRules rules;
    FakeSurface surface;
    RecordingHandler handler;

private:
    void Exec(const std::string& sql) const;
    fs::path m_root;
    fs::path m_db;
    bool m_ready = false;
};

} // namespace RuleTest
