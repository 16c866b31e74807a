/*
 * Builds a record folder from a scripted specification, from a synth-night's output, or from both.
 * Run copies the script, sets model, analysis and start on the copy, lets FromNight add the
 * night's content and hands the result to the fixture. The night's files are copied in after the
 * fixture has run, and the patient fields are applied last, to the finished personal database.
 */
#include "tools/src/make-study/CScriptedMode.h"

#include "tools/src/make-study/CPatientFields.h"

#include "buffer/CKXBuffer.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "reportkit/ReportTexts.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <system_error>
#include <vector>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::VY7;

namespace {

constexpr int kEpochMs = 30000;

bool IsEmptyOrMissing(const fs::path& folder) {
    std::error_code error;
    if (!fs::exists(folder, error))
        return !error;
    return fs::is_directory(folder, error) && fs::is_empty(folder, error);
}

// A long can be wider than an int, so the range is tested as well: errno catches only what does
// not fit a long.
bool ToInt(const std::string& text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// The data rows of a CSV file as whole numbers in the `count` leading columns.
bool ReadRows(const fs::path& file, std::size_t count, std::vector<std::vector<int>>& rows) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    // The first line is taken as the header and dropped unread; a file without one fails.
    if (!in || !std::getline(in, line))
        return false;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the carriage return of a CRLF line end is still
        // there and would make the last number invalid.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<int> row;
        std::size_t from = 0;
        // Columns after the first `count` are never looked at. With a count of 3, "1,2,3,x" gives
        // 1, 2, 3, while "1,2" stops after the 2 and fails the size test below.
        while (row.size() < count) {
            const std::size_t comma = line.find(',', from);
            int value = 0;
            if (!ToInt(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from),
                       value))
                return false;
            row.push_back(value);
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        if (row.size() != count)
            return false;
        rows.push_back(row);
    }
    return true;
}

// A synth-night's truth as the study's content: its start, the stage of each
// epoch of hypnogram.csv with the runs of its body-position column, and the
// events of events.csv. False when `night` is no synth-night output.
bool FromNight(const fs::path& night, ReportKitTest::StudySpec& spec) {
    // The recording is opened for its start time alone, which also shows that the folder holds a
    // readable recording.
    Buffer::CKXBuffer recording(3600, 1, 0);
    if (recording.Open(night, Buffer::CKXBuffer::kModeRead, nullptr, 0) != 1)
        return false;
    // This replaces a start that Run took from the script or the options.
    spec.start = Report::StudyDateTimeText(recording.GetDeviceStartTime());
    recording.Close();
    // epoch,start_ms,stage,stage_code,position: the stage column is a name.
    std::ifstream hypnogram(night / "hypnogram.csv", std::ios::binary);
    std::string line;
    if (!hypnogram || !std::getline(hypnogram, line))
        return false;
    while (std::getline(hypnogram, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
            cells.push_back(line.substr(from, comma - from));
        // The text after the last comma has no comma to end it, so it is added after the loop.
        cells.push_back(line.substr(from));
        int startMs = 0, code = 0, position = 0;
        if (cells.size() < 5 || !ToInt(cells[1], startMs) || !ToInt(cells[3], code) ||
            !ToInt(cells[4], position))
            return false;
        // Only the low byte of the code is kept as the stage: 262 (0x106) becomes 6.
        spec.stages.push_back(code & 0xFF);
        // Equal positions in a row grow one run. Positions 1, 1, 2 starting at 0, 30000 and 60000
        // give position 1 from 0 to 60000 and position 2 from 60000 to 90000.
        if (spec.positions.empty() || spec.positions.back().value != position)
            spec.positions.push_back({position, startMs, startMs + kEpochMs});
        else
            spec.positions.back().endMs = startMs + kEpochMs;
    }
    // type,subtype,event_code,channel,start_ms,duration_ms,name,detail
    std::vector<std::vector<int>> events;
    // Six columns are read because the two after them, name and detail, are text and would fail as
    // numbers.
    if (!ReadRows(night / "events.csv", 6, events))
        return false;
    // Type, subtype, start and duration are kept; the event code and channel between them must be
    // numbers but are not used.
    for (const auto& row : events)
        spec.events.push_back({row[0], row[1], row[4], row[5]});
    // A night without events is accepted, but a spec that still has no stage is not.
    return !spec.stages.empty();
}

} // namespace

int CScriptedMode::Run(const MakeStudyOptions& options, std::string& report, std::string& error) {
    if (!IsEmptyOrMissing(options.root)) {
        error = options.root.string() + " is not an empty folder";
        return 0;
    }
    std::error_code code;
    const fs::path record = fs::absolute(options.root, code);
    // A copy, because the options are const and the night's content is appended to the script's.
    ReportKitTest::StudySpec spec = options.script;
    spec.model = GetDeviceName(options.night.deviceType);
    spec.analysis = options.analysis;
    if (options.start)
        spec.start = *options.start;
    if (!options.fromNight.empty() && !FromNight(options.fromNight, spec)) {
        error = options.fromNight.string() + " is no synth-night output";
        return 0;
    }
    // These paths are put together by hand and must match the names the fixture uses, since the
    // patient fields are applied to the database found here.
    const fs::path recording = record / "PC_RawData";
    const fs::path personalDb = record / "PersonalDB";
    const fs::path analysisDb = record / spec.analysis / "SingleAnalysis";
    try {
        ReportKitTest::MakeStudy(record, spec);
        // The copy has no overwrite option, so a file that already exists at the target throws and
        // ends in the handler below.
        if (!options.fromNight.empty())
            fs::copy(options.fromNight, recording, fs::copy_options::recursive);
    } catch (const std::exception& e) {
        error = e.what();
        return 0;
    }
    if (!CPatientFields::Apply(personalDb, options.patientFields, error))
        return 0;
    report = "record=" + record.string() + "\n";
    if (fs::is_directory(recording, code))
        report += "recording=" + recording.string() + "\n";
    // Both counts come from the specification handed to the fixture, not from the databases.
    report += "personaldb=" + personalDb.string() + "\nanalysisdb=" + analysisDb.string() +
              "\nevents=" + std::to_string(spec.events.size()) +
              "\nepochs=" + std::to_string(spec.stages.size()) + "\n";
    return 1;
}

} // namespace QEL::Tools::MakeStudy
