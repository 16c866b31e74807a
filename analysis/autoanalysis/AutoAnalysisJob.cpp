/*
 * Turns pass names into job flags and passes into their names and language keys. One constant
 * table ties each AutoPass to its name, an alias, a pointer to its field in AutoAnalysisJob and
 * its key, and the lookups all go through it. ParseJobList splits a list at its commas and lets
 * JobField find the flag to set for each item.
 */
#include "analysis/autoanalysis/AutoAnalysisJob.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>

namespace QEL::VY7::Analysis::Auto {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF, which a plain char can hold.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

namespace {

struct PassRow {
    AutoPass pass;
    const char* name;
    const char* alias;
    std::int32_t AutoAnalysisJob::*field;
    const char* nameKey;
};

// RowOf uses the enum value as an index, so the rows must stand in the order of AutoPass. The
// assertion below checks their number only; two swapped rows would still compile.
constexpr PassRow kPasses[] = {
    {AutoPass::BadData, "baddata", "baddata", &AutoAnalysisJob::bBadData,
     "ANALYSIS_Ribbon_Category1_BadData"},
    {AutoPass::Respiration, "respiration", "resp", &AutoAnalysisJob::bRespiration,
     "ANALYSIS_Ribbon_Category1_Respiratory"},
    {AutoPass::Snore, "snore", "snore", &AutoAnalysisJob::bSnore, "ANALYSIS_Ribbon_Category1_Snore"},
    {AutoPass::SleepStage, "sleepstage", "stage", &AutoAnalysisJob::bSleepStage,
     "ANALYSIS_Ribbon_Category1_SleepStage"},
    {AutoPass::Arousal, "arousal", "arousal", &AutoAnalysisJob::bArousal,
     "ANALYSIS_Ribbon_Category1_Arousal"},
    {AutoPass::SpO2, "spo2", "spo2", &AutoAnalysisJob::bSpO2, "ANALYSIS_Ribbon_Category1_Spo2"},
    {AutoPass::Ecg, "ecg", "ecg", &AutoAnalysisJob::bEcg, "ANALYSIS_Ribbon_Category1_ECG"},
    {AutoPass::Leg, "leg", "leg", &AutoAnalysisJob::bLeg, "ANALYSIS_Ribbon_Category1_PLM"},
    {AutoPass::JudgeK, "judgek", "kcomplex", &AutoAnalysisJob::bJudgeK, "ANALYSIS_Ribbon_Category1_JudgeK"},
    {AutoPass::Spindle, "spindle", "judgespindle", &AutoAnalysisJob::bJudgeSpindle,
     "ANALYSIS_Ribbon_Category1_JudgeSpindle"},
    {AutoPass::Hrv, "hrv", "hrv", &AutoAnalysisJob::bHrv, "ANALYSIS_Ribbon_Category1_HRV"},
    {AutoPass::Ptt, "ptt", "ptt", &AutoAnalysisJob::bPtt, "ANALYSIS_Ribbon_Category1_PTT"},
    {AutoPass::St, "st", "st", &AutoAnalysisJob::bSt, "ANALYSIS_Ribbon_Category1_ST"},
    {AutoPass::EyeMove, "eyemove", "eye", &AutoAnalysisJob::bEyeMove,
     "ANALYSIS_Ribbon_Category1_EyeMovement"},
};

static_assert(std::size(kPasses) == 14, "one row per field, in the order of AutoPass");

const PassRow& RowOf(AutoPass pass) {
    return kPasses[static_cast<std::size_t>(pass)];
}

} // namespace

const char* PassName(AutoPass pass) {
    return RowOf(pass).name;
}

const char* PassNameKey(AutoPass pass) {
    return RowOf(pass).nameKey;
}

std::int32_t* JobField(AutoAnalysisJob& job, const std::string& name) {
    std::string key = Lower(name);
    // The leading b goes only when the rest is a known name or alias: "bJudgeSpindle" becomes
    // "judgespindle", the alias of the spindle pass, while an unknown word keeps its b and ends in
    // null.
    if (key.size() > 1 && key[0] == 'b' && key != "baddata")
        for (const PassRow& f : kPasses)
            if (key.substr(1) == f.name || key.substr(1) == f.alias)
                key = key.substr(1);
    for (const PassRow& f : kPasses)
        if (key == f.name || key == f.alias)
            return &(job.*f.field);
    return nullptr;
}

// The job is cleared first, so flags from an earlier call do not survive. On an unknown name the
// flags already set by the names before it stay set, so a caller must not use the job after false.
// "none" and "all" count only as the whole list, and blanks are not trimmed: "spo2, ecg" fails at
// " ecg".
bool ParseJobList(const std::string& list, AutoAnalysisJob& job, std::string& error) {
    job = AutoAnalysisJob{};
    if (Lower(list) == "none")
        return true;
    if (Lower(list) == "all") {
        for (const PassRow& f : kPasses)
            job.*f.field = 1;
        return true;
    }
    std::stringstream stream(list);
    std::string name;
    bool any = false;
    while (std::getline(stream, name, ',')) {
        std::int32_t* field = JobField(job, name);
        if (field == nullptr) {
            error = "unknown pass name \"" + name + "\"";
            return false;
        }
        *field = 1;
        any = true;
    }
    if (!any) {
        error = "no pass named; give a list of pass names or none";
        return false;
    }
    return true;
}

} // namespace QEL::VY7::Analysis::Auto
