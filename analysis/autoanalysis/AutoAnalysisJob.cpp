#include "analysis/autoanalysis/AutoAnalysisJob.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace QEL::VY7::Analysis::Auto {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::int32_t* JobField(AutoAnalysisJob& job, const std::string& name) {
    const struct {
        const char* name;
        const char* alias;
        std::int32_t AutoAnalysisJob::*field;
    } fields[] = {
        {"baddata", "baddata", &AutoAnalysisJob::bBadData},
        {"respiration", "resp", &AutoAnalysisJob::bRespiration},
        {"snore", "snore", &AutoAnalysisJob::bSnore},
        {"sleepstage", "stage", &AutoAnalysisJob::bSleepStage},
        {"arousal", "arousal", &AutoAnalysisJob::bArousal},
        {"spo2", "spo2", &AutoAnalysisJob::bSpO2},
        {"ecg", "ecg", &AutoAnalysisJob::bEcg},
        {"leg", "leg", &AutoAnalysisJob::bLeg},
        {"judgek", "kcomplex", &AutoAnalysisJob::bJudgeK},
        {"spindle", "judgespindle", &AutoAnalysisJob::bJudgeSpindle},
        {"hrv", "hrv", &AutoAnalysisJob::bHrv},
        {"ptt", "ptt", &AutoAnalysisJob::bPtt},
        {"st", "st", &AutoAnalysisJob::bSt},
        {"eyemove", "eye", &AutoAnalysisJob::bEyeMove},
    };
    std::string key = Lower(name);
    if (key.size() > 1 && key[0] == 'b' && key != "baddata")
        for (const auto& f : fields)
            if (key.substr(1) == f.name || key.substr(1) == f.alias)
                key = key.substr(1);
    for (const auto& f : fields)
        if (key == f.name || key == f.alias)
            return &(job.*f.field);
    return nullptr;
}

bool ParseJobList(const std::string& list, AutoAnalysisJob& job, std::string& error) {
    job = AutoAnalysisJob{};
    if (Lower(list) == "none")
        return true;
    if (Lower(list) == "all") {
        for (const char* pass : {"baddata", "respiration", "snore", "sleepstage", "arousal", "spo2", "ecg",
                                 "leg", "judgek", "spindle", "hrv", "ptt", "st", "eyemove"})
            *JobField(job, pass) = 1;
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
