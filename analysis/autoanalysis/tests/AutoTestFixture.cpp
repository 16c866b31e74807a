#include "AutoTestFixture.h"

#include "analysis/shell/AnalysisContext.h"
#include "buffer/FileDataHead.h"

#include <filesystem>
#include <fstream>

namespace AutoTest {

using namespace QEL::VY7::Analysis::Auto;

namespace {

// Only its address is used, as a handle that is not null; the doubles never look behind it.
int sObject = 0;

template <typename T>
T* Object() {
    return reinterpret_cast<T*>(&sObject);
}

} // namespace

void FakeDetectors::Reset() {
    badData.clear();
    snore.clear();
    spo2.clear();
    spo2NoResult = false;
    setParams.clear();
    fedCounts.clear();
}

// Fills the bad data, snore and SpO2 entries and leaves the ecg ones unset. The lambdas capture
// nothing, so they convert to plain C function pointers and must keep their state in static
// members.
DetectorApis FakeDetectors::Apis() {
    DetectorApis apis;
    apis.badData.CreateObject = [] { return Object<BadDataDetector>(); };
    apis.badData.SetThresh = [](BadDataDetector*, int rate, int upper, int lower) {
        setParams.push_back({rate, upper, lower});
        return 1;
    };
    apis.badData.Analyze = [](BadDataDetector*, const unsigned short*, int count,
                              int* n) -> const BadDataEvent* {
        // The three detectors log into the same list, one entry per call, so the entries show the
        // order and size of the blocks across passes.
        fedCounts.push_back(count);
        *n = static_cast<int>(badData.size());
        return badData.empty() ? nullptr : badData.data();
    };
    apis.badData.DestroyObject = [](BadDataDetector*) {};
    apis.snore.CreateObject = [] { return Object<SnoreDetector>(); };
    apis.snore.SetParams = [](SnoreDetector*, int device, int channel, int rate, int sensibility) {
        setParams.push_back({device, channel, rate, sensibility});
        // The parameters are logged before a rate of 0 or less is refused, so a refused call can
        // be checked too.
        return rate > 0 ? 1 : 0;
    };
    apis.snore.Analyze = [](SnoreDetector*, const unsigned short*, int count, const SnoreEvent** results,
                            int* n) {
        fedCounts.push_back(count);
        *results = snore.empty() ? nullptr : snore.data();
        *n = static_cast<int>(snore.size());
        return 1;
    };
    apis.snore.DestroyObject = [](SnoreDetector*) {};
    apis.spo2.CreateObject = [] { return Object<Spo2Detector>(); };
    apis.spo2.SetParams = [](Spo2Detector*, int rate, int percent, int maxMs, int minMs) {
        setParams.push_back({rate, percent, maxMs, minMs});
        return 1;
    };
    apis.spo2.PutData = [](Spo2Detector*, const unsigned short*, int count) {
        fedCounts.push_back(count);
        return 1;
    };
    apis.spo2.GetResult = [](Spo2Detector*) -> const Spo2Result* {
        // Static because the caller gets a pointer to it after the lambda has returned. Each call
        // overwrites it. spo2NoResult gives null, which differs from a result with a count of 0.
        static Spo2Result result;
        result = {static_cast<int32_t>(spo2.size()), spo2.empty() ? nullptr : spo2.data()};
        return spo2NoResult ? nullptr : &result;
    };
    apis.spo2.DestroyObject = [](Spo2Detector*) {};
    return apis;
}

ViewTest::Row Channel(const std::string& name, int number, int index, int rate) {
    ViewTest::Row row;
    row.name = name;
    row.number = number;
    row.index = index;
    row.rate = rate;
    row.highPass = "-";
    row.lowPass = "-";
    return row;
}

// Starts with an empty event table, so a test finds only events that it or a pass wrote.
AutoStudy::AutoStudy() {
    study.Exec("DELETE FROM EventsLogTable");
}

PassContext AutoStudy::Context() {
    PassContext context = CAutoAnalysisRunner::Snapshot(study.Context(), FakeDetectors::Apis());
    // As the worker does once it opened the recording.
    if (study.Signals().IsOpen() != 0)
        context.lost = QEL::VY7::Buffer::CLostTime::Of(study.Signals());
    return context;
}

// The ID settles the order of events with the same start, which keeps expected lists stable.
std::vector<std::string> AutoStudy::Events(int type) {
    return study.Rows("SELECT EventsLog_EventTypeNum, EventsLog_EventSubtypeNum, StartTime, Duration, "
                      "EventsLog_FrameIndex, EventsLog_WaveNumber, EventsLog_ConfirmedFlag, Detail FROM "
                      "EventsLogTable WHERE EventsLog_EventTypeNum = " +
                      std::to_string(type) + " ORDER BY StartTime, ID");
}

// The values are positional and must follow the column order of EventsLogTable. The frame is
// counted from 1 in steps of 30 s: a start of 70000 gives 70000 / 30000 + 1 = 3.
void AutoStudy::Event(int id, int type, int subtype, int start, int duration, int channel, int confirmed) {
    study.Exec("INSERT INTO EventsLogTable VALUES (" + std::to_string(id) + ", " + std::to_string(confirmed) +
               ", " + std::to_string(start / 30000 + 1) + ", " + std::to_string(subtype) + ", " +
               std::to_string(start) + ", " + std::to_string(duration) + ", '', 0, " + std::to_string(type) +
               ", " + std::to_string(channel) + ")");
}

// Finds the file by the channel code in its header, not by its name. The seconds must not exceed
// the recorded length, since resize_file would then lengthen the file.
void AutoStudy::CutChannel(std::uint32_t code, int seconds) {
    namespace fs = std::filesystem;
    using QEL::VY7::Buffer::CKXBuffer;
    using QEL::VY7::Buffer::FileDataHead;
    // Closed first so that no file is resized while the recording holds it open.
    study.Signals().Close();
    bool cut = false;
    for (const fs::directory_entry& file : fs::directory_iterator(study.RecordingFolder())) {
        const std::string name = file.path().filename().string();
        if (name.rfind("Signal", 0) != 0 || file.path().extension() != ".dat")
            continue;
        unsigned char raw[FileDataHead::kSize] = {};
        std::ifstream(file.path(), std::ios::binary).read(reinterpret_cast<char*>(raw), sizeof raw);
        FileDataHead head;
        if (FileDataHead::Decode(raw, sizeof raw, head) != 1 || head.dataID != code)
            continue;
        // The header stays whole and the data ends on a full second.
        fs::resize_file(file.path(),
                        FileDataHead::kSize + static_cast<std::uintmax_t>(seconds) *
                                                  static_cast<std::uintmax_t>(head.GetBytesPerSecond()));
        cut = true;
    }
    ASSERT_TRUE(cut) << "no file of channel " << code;
    ASSERT_EQ(study.Signals().Open(study.RecordingFolder(), CKXBuffer::kModeRead, nullptr, 0), 1)
        << study.Signals().GetErrorText();
}

} // namespace AutoTest
