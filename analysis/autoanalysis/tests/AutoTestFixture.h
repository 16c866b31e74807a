#pragma once
// Test doubles of the three detection libraries with their C interfaces,
// returning chosen results and recording what they were given, and a small
// study: the view tests' databases and recordings with a study context.

#include "ViewFixture.h"

#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/DetectorApis.h"
#include "analysis/autoanalysis/PassSteps.h"
#include "analysis/shell/CIStudyMessageSink.h"

#include <string>
#include <vector>

namespace AutoTest {

struct FakeDetectors {
    static QEL::VY7::Analysis::Auto::DetectorApis Apis();
    static void Reset();

    // Results handed back on every call (bad data: per block).
    static inline std::vector<BadDataEvent> badData;
    static inline std::vector<SnoreEvent> snore;
    static inline std::vector<Spo2Event> spo2;
    static inline bool spo2NoResult = false;
    // What the passes handed in.
    static inline std::vector<std::vector<int>> setParams;
    static inline std::vector<int> fedCounts;
};

// Records the worker's progress: texts, message boxes and the close.
class ProgressRecorder : public QEL::VY7::Analysis::Auto::CIAutoAnalysisProgress {
public:
    void ShowText(const std::string& textKey) override { calls.push_back("text " + textKey); }
    QEL::VY7::Analysis::StudyMessageAnswer Ask(const QEL::VY7::Analysis::StudyMessage& message) override {
        calls.push_back("ask " + message.textKey);
        return QEL::VY7::Analysis::StudyMessageAnswer::Ok;
    }
    void Close() override { calls.push_back("close"); }
    std::vector<std::string> calls;
};

// Records every message as "key", or "key pass-key: subject" for a failure
// naming a pass.
class FailureRecorder : public QEL::VY7::Analysis::CIStudyMessageSink {
public:
    QEL::VY7::Analysis::StudyMessageAnswer Ask(const QEL::VY7::Analysis::StudyMessage& message) override {
        said.push_back(message.textKey +
                       (message.subjectKey.empty() ? "" : " " + message.subjectKey + ": " + message.subject));
        last = message;
        return QEL::VY7::Analysis::StudyMessageAnswer::Ok;
    }
    std::vector<std::string> said;
    QEL::VY7::Analysis::StudyMessage last;
};

// A channel-table row without display filters.
ViewTest::Row Channel(const std::string& name, int number, int index, int rate);

// A study whose channel table and recording the test chooses.
class AutoStudy {
public:
    AutoStudy();
    ViewTest::ViewStudy study;
    QEL::VY7::Analysis::Auto::PassContext Context();
    // "type|sub|start|duration|frame|wave|confirmed|detail" of every event, by start.
    std::vector<std::string> Events(int type);
    void Event(int id, int type, int subtype, int start, int duration, int channel, int confirmed);
    // Cuts the recorded file of `code` to its first `seconds` seconds, as a
    // copy cut short leaves it, and opens the recording again.
    void CutChannel(std::uint32_t code, int seconds);
};

} // namespace AutoTest
