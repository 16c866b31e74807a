#include "tools/src/make-study/CTruthImport.h"

#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::VY7;

namespace {

constexpr int kEpochMs = 30000;

// The first `count` comma-separated fields; the last keeps any commas.
bool Split(const std::string& line, std::size_t count, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t from = 0;
    while (fields.size() + 1 < count) {
        const std::size_t comma = line.find(',', from);
        if (comma == std::string::npos)
            break;
        fields.push_back(line.substr(from, comma - from));
        from = comma + 1;
    }
    fields.push_back(line.substr(from));
    return fields.size() == count;
}

bool ToInt(const std::string& text, int& value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Reads the data rows of a CSV file with a header of `count` columns.
bool ReadRows(const fs::path& file, std::size_t count, std::vector<std::vector<std::string>>& rows,
              std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        error = "cannot read " + file.string();
        return false;
    }
    std::vector<std::string> fields;
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!Split(line, count, fields)) {
            error = file.string() + ":" + std::to_string(number) + ": expected " + std::to_string(count) +
                    " fields";
            return false;
        }
        rows.push_back(fields);
    }
    return true;
}

} // namespace

int CTruthImport::Import(const fs::path& analysisDb, const fs::path& nightDir, int& events, int& epochs,
                         std::string& error) {
    events = 0;
    epochs = 0;
    // type,subtype,event_code,channel,start_ms,duration_ms,name,detail
    std::vector<std::vector<std::string>> eventRows;
    // epoch,start_ms,stage,stage_code,position
    std::vector<std::vector<std::string>> stageRows;
    if (!ReadRows(nightDir / "events.csv", 8, eventRows, error) ||
        !ReadRows(nightDir / "hypnogram.csv", 5, stageRows, error))
        return 0;

    std::vector<Entity::EventsLog> logs;
    for (const auto& row : eventRows) {
        Entity::EventsLog log;
        if (!ToInt(row[0], log.EventTypeNum) || !ToInt(row[1], log.EventSubtypeNum) ||
            !ToInt(row[3], log.WaveNumber) || !ToInt(row[4], log.StartTime) || !ToInt(row[5], log.Duration) ||
            log.StartTime < 0) {
            error = "events.csv holds a row that is no event";
            return 0;
        }
        log.ID = static_cast<int>(logs.size()) + 1;
        log.ConfirmedFlag = 1;
        log.FrameIndex = log.StartTime / kEpochMs + 1;
        log.MarkerType = 0;
        log.Detail = row[7];
        logs.push_back(log);
    }
    std::vector<Entity::SleepStageLog> stages;
    for (const auto& row : stageRows) {
        Entity::SleepStageLog stage;
        int code = 0;
        if (!ToInt(row[0], stage.FrameIndex) || !ToInt(row[3], code) || stage.FrameIndex < 1) {
            error = "hypnogram.csv holds a row that is no epoch";
            return 0;
        }
        stage.ConfirmedFlag = 1;
        stage.SleepStage = code & 0xFF;
        stage.MarkerType = 0;
        stages.push_back(stage);
    }
    Entity::TechnMarkerLog lightsOff;
    lightsOff.ID = 1;
    lightsOff.Time = 0;
    lightsOff.SubtypeNum = kLightsOff;
    lightsOff.MarkerType = 0;
    lightsOff.BioCalibrationStatus = -1;

    DAL::CEventsLogDao eventDao(analysisDb);
    DAL::CSleepStageLogDao stageDao(analysisDb);
    DAL::CTechnicianMarkerLogDao markerDao(analysisDb);
    if ((!logs.empty() && !eventDao.AddManyEventLog(logs.data(), static_cast<int>(logs.size()))) ||
        (!stages.empty() && !stageDao.AddManyEventLog(stages.data(), static_cast<int>(stages.size()))) ||
        !markerDao.AddOneMarkerLog(lightsOff)) {
        error = "cannot store the scoring in " + analysisDb.string();
        return 0;
    }
    events = static_cast<int>(logs.size());
    epochs = static_cast<int>(stages.size());
    return 1;
}

} // namespace QEL::Tools::MakeStudy
