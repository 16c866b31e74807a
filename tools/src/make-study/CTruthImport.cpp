/*
 * Stores a night's truth files as the scoring of an analysis. Import reads both CSV files,
 * compares each row with the event sub-types and stages the analysis database itself holds, and
 * keeps, remaps or drops it. The catalogues must therefore be in the database beforehand; an empty
 * one switches its check off. Rows are collected in memory and stored after the last one has been
 * parsed, so a malformed row stops the import before any scoring is written.
 */
#include "tools/src/make-study/CTruthImport.h"

#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CEventsLogDao.h"
#include "studystore/CSleepStageInfoDao.h"
#include "studystore/CSleepStageLogDao.h"
#include "studystore/CTechnicianMarkerLogDao.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>
#include <vector>

namespace QEL::Tools::MakeStudy {

namespace fs = std::filesystem;
using namespace QEL::VY7;

namespace {

constexpr int kEpochMs = 30000;

// The first `count` comma-separated fields; the last keeps any commas.
bool Split(const std::string& line, std::size_t count, std::vector<std::string>& fields) {
    // With a count of 3, "a,b,c,d" gives "a", "b" and "c,d", so free text in the last column may
    // hold commas. "a,b" gives two fields and false.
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

// The whole text must be a number: an empty field or "12x" is refused, and `value` then keeps what
// it had.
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

// Events are told apart by a type and a sub-type. The two constants of value 8 do not clash:
// kGenericApnea is a sub-type of respiration, kLegMovement a type of its own.
constexpr int kRespiration = 5;
constexpr int kGenericApnea = 8;
constexpr int kLegMovement = 8;
// Left and right leg; a model that does not tell them apart has the first only.
constexpr int kLeftLeg = 1;
constexpr int kRightLeg = 2;
// Obstructive, central and mixed apnea.
constexpr int kApneaKinds[] = {1, 2, 3};
// N1, N2, N3 and R of the AASM stages.
constexpr int kSleepStages[] = {6, 7, 8, 4};

// What the analysis's own catalogues hold: the event sub-types and the stages.
struct Catalogues {
    // Kept as pairs because sub-type numbers repeat between types: (5, 1) is an obstructive apnea,
    // (8, 1) a movement of the left leg.
    std::set<std::pair<int, int>> events;
    std::set<int> stages;
    // The one stage of a sleep/wake catalogue that stands for every sleep stage.
    int sleep = -1;

    bool Has(int type, int subtype) const { return events.count({type, subtype}) != 0; }
};

// Collects both catalogues into sets for quick lookups. A read that yields no rows leaves its set
// empty, which Import takes as no restriction.
Catalogues ReadCatalogues(const fs::path& analysisDb) {
    Catalogues c;
    std::vector<Entity::EventTypetoSubType> subtypes;
    DAL::CEventTypeToSubTypeDao(analysisDb).GetEventDetailInfoByType(-1, subtypes);
    for (const auto& row : subtypes)
        c.events.insert({row.EventType_Number, row.EventType_SubtypeNumber});
    std::vector<Entity::SleepStageInfo> stages;
    DAL::CSleepStageInfoDao(analysisDb).GetAllStageInfo(stages);
    for (const auto& row : stages) {
        c.stages.insert(row.SleepType_SubtypeNumber);
        // Only a catalogue with a stage named "S" sets this; otherwise `sleep` stays -1 and Import
        // cannot remap a sleep stage.
        if (row.SleepType_Subtype == "S")
            c.sleep = row.SleepType_SubtypeNumber;
    }
    return c;
}

} // namespace

// `events` and `epochs` are zeroed at once, so they read 0 after a failure. The two optional
// counters may be null and are written only on success, each covering events and epochs together.
int CTruthImport::Import(const fs::path& analysisDb, const fs::path& nightDir, int& events, int& epochs,
                         std::string& error, int* droppedRows, int* mappedRows) {
    events = 0;
    epochs = 0;
    int dropped = 0;
    int mapped = 0;
    // type,subtype,event_code,channel,start_ms,duration_ms,name,detail
    std::vector<std::vector<std::string>> eventRows;
    // epoch,start_ms,stage,stage_code,position
    std::vector<std::vector<std::string>> stageRows;
    if (!ReadRows(nightDir / "events.csv", 8, eventRows, error) ||
        !ReadRows(nightDir / "hypnogram.csv", 5, stageRows, error))
        return 0;

    // Only what the model's catalogues know is stored: a row they lack would
    // show as an empty cell and no pass or report of the model counts it.
    const Catalogues catalogues = ReadCatalogues(analysisDb);
    const auto isApnea = [](int subtype) {
        return std::find(std::begin(kApneaKinds), std::end(kApneaKinds), subtype) != std::end(kApneaKinds);
    };
    std::vector<Entity::EventsLog> logs;
    for (const auto& row : eventRows) {
        Entity::EventsLog log;
        // The event code and the name, columns 2 and 6, are not read. A row that does not parse or
        // starts before the night ends the import, unlike an unknown event, which is only dropped.
        if (!ToInt(row[0], log.EventTypeNum) || !ToInt(row[1], log.EventSubtypeNum) ||
            !ToInt(row[3], log.WaveNumber) || !ToInt(row[4], log.StartTime) || !ToInt(row[5], log.Duration) ||
            log.StartTime < 0) {
            error = "events.csv holds a row that is no event";
            return 0;
        }
        // If the model lacks (5, 3) but has (5, 8), a mixed apnea is stored as (5, 8) and counted
        // as mapped; if it lacks both, the row is dropped. A right leg movement (8, 2) falls back
        // to (8, 1) in the same way.
        if (!catalogues.events.empty() && !catalogues.Has(log.EventTypeNum, log.EventSubtypeNum)) {
            // An apnea of a kind the model does not tell apart is still an apnea.
            if (log.EventTypeNum == kRespiration && isApnea(log.EventSubtypeNum) &&
                catalogues.Has(kRespiration, kGenericApnea)) {
                log.EventSubtypeNum = kGenericApnea;
                ++mapped;
            } else if (log.EventTypeNum == kLegMovement && log.EventSubtypeNum == kRightLeg &&
                       catalogues.Has(kLegMovement, kLeftLeg)) {
                // Nor a leg movement of a side it does not tell apart.
                log.EventSubtypeNum = kLeftLeg;
                ++mapped;
            } else {
                ++dropped;
                continue;
            }
        }
        // Numbered by what has been kept so far, so IDs run from 1 without gaps even when rows are
        // dropped.
        log.ID = static_cast<int>(logs.size()) + 1;
        log.ConfirmedFlag = 1;
        // Epochs count from 1: a start at 29999 ms lies in epoch 1, at 30000 in epoch 2 and at
        // 65000 in epoch 3.
        log.FrameIndex = log.StartTime / kEpochMs + 1;
        log.MarkerType = 0;
        log.Detail = row[7];
        logs.push_back(log);
    }
    std::vector<Entity::SleepStageLog> stages;
    for (const auto& row : stageRows) {
        Entity::SleepStageLog stage;
        int code = 0;
        // The epoch number is taken from the file, not counted here, so a dropped row leaves a gap
        // and the later epochs keep their places.
        if (!ToInt(row[0], stage.FrameIndex) || !ToInt(row[3], code) || stage.FrameIndex < 1) {
            error = "hypnogram.csv holds a row that is no epoch";
            return 0;
        }
        stage.ConfirmedFlag = 1;
        // Masked before the catalogue lookup, which therefore compares the low byte only.
        stage.SleepStage = code & 0xFF;
        stage.MarkerType = 0;
        if (!catalogues.stages.empty() && catalogues.stages.count(stage.SleepStage) == 0) {
            // A sleep/wake catalogue scores every sleep stage as sleep.
            const bool sleeping = std::find(std::begin(kSleepStages), std::end(kSleepStages),
                                            stage.SleepStage) != std::end(kSleepStages);
            // Stage 7 (N2) becomes the number of "S" when the catalogue has one. Wake or any other
            // code outside the four sleep stages is never turned into sleep; if the catalogue
            // lacks it, the row is dropped.
            if (!sleeping || catalogues.sleep < 0) {
                ++dropped;
                continue;
            }
            stage.SleepStage = catalogues.sleep;
            ++mapped;
        }
        stages.push_back(stage);
    }
    // One lights-off marker at the very start of the night is stored with each import, even when
    // no event or stage was kept.
    Entity::TechnMarkerLog lightsOff;
    lightsOff.ID = 1;
    lightsOff.Time = 0;
    lightsOff.SubtypeNum = kLightsOff;
    lightsOff.MarkerType = 0;
    lightsOff.BioCalibrationStatus = -1;

    DAL::CEventsLogDao eventDao(analysisDb);
    DAL::CSleepStageLogDao stageDao(analysisDb);
    DAL::CTechnicianMarkerLogDao markerDao(analysisDb);
    // The empty checks matter: with nothing kept, the call is skipped instead of being given an
    // empty array, and the import still succeeds.
    if ((!logs.empty() && !eventDao.AddManyEventLog(logs.data(), static_cast<int>(logs.size()))) ||
        (!stages.empty() && !stageDao.AddManyEventLog(stages.data(), static_cast<int>(stages.size()))) ||
        !markerDao.AddOneMarkerLog(lightsOff)) {
        error = "cannot store the scoring in " + analysisDb.string();
        return 0;
    }
    // Remapped rows are included here and dropped ones are not, so events, epochs and dropped
    // together make up all data rows read.
    events = static_cast<int>(logs.size());
    epochs = static_cast<int>(stages.size());
    if (droppedRows != nullptr)
        *droppedRows = dropped;
    if (mappedRows != nullptr)
        *mappedRows = mapped;
    return 1;
}

// A count of zero gets no line: 2 mapped and 0 dropped give only "mapped=2", and two zeros give an
// empty text that leaves the caller's report unchanged.
std::string CTruthImport::Counts(int mapped, int dropped) {
    std::string lines;
    if (mapped != 0)
        lines += "mapped=" + std::to_string(mapped) + "\n";
    if (dropped != 0)
        lines += "dropped=" + std::to_string(dropped) + "\n";
    return lines;
}

} // namespace QEL::Tools::MakeStudy
