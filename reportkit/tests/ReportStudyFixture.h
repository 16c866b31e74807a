#pragma once
// Small hand-made studies for the report tests and benchmark: a record folder
// with PersonalDB (one patient), <analysis>/SingleAnalysis (stage epochs,
// events, body-position runs), an optional recording in PC_RawData with 1-Hz
// SpO2 (channel 21) and CPAP pressure (channel 16), seconds of it marked as
// filled while the link was down, and an optional VtltDB
// with ventilator snapshots (ChangeStatus 1).

#include "reportkit/CReportInfo.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace ReportKitTest {

struct EventSpec {
    int type = 0;
    int subtype = 0;
    std::int32_t startMs = 0;
    std::int32_t durationMs = 0;
};

struct PositionSpec {
    int value = 0;
    std::int32_t startMs = 0;
    std::int32_t endMs = 0;
};

struct VtltSpec {
    int mode = 0;
    int treat = 0;
    int diff = 0;
    std::string changeTime; // "%Y-%m-%d %H:%M:%S"
};

struct StudySpec {
    std::string model = "J8 Pro";
    std::string analysis = "Auto";
    std::string start = "2024-03-01 22:00:00";
    // Recording length; 0: the longest of the signal lists (no recording when both are empty).
    int seconds = 0;
    std::vector<int> stages; // one stage code per 30-s epoch from epoch 1
    std::vector<EventSpec> events;
    std::vector<PositionSpec> positions;
    bool positionTable = true; // false: the analysis database lacks PositionFragmentTable
    std::vector<int> spo2;     // one value per second
    std::vector<int> pressure; // raw samples, one per second
    // {first second, seconds} of the recording marked as filled while the
    // recorder's link was down.
    std::vector<std::pair<int, int>> filled;
    std::vector<VtltSpec> vtlt;
    // Patient.
    std::string name = "Test Patient";
    int gender = 1;
    int age = 52;
    std::string birth = "1972-05-17 00:00:00";
    float height = 180.0f;
    float weight = 81.0f;
    float bmi = 25.0f;
    float neck = -1.0f;
    float waist = 92.0f;
    float hsSbp = 120.0f, hsDbp = 80.0f, wakeSbp = 125.0f, wakeDbp = 82.0f;
};

// Writes the study into `folder` (made when missing) and returns its report info.
QEL::VY7::Report::CReportInfo MakeStudy(const std::filesystem::path& folder, const StudySpec& spec);

// Scored events in bulk (the benchmark's night).
void AddEvents(const std::filesystem::path& analysisDb, const std::vector<EventSpec>& events);

} // namespace ReportKitTest
