#pragma once
// One analysis of a recording, a row of "AnalysisDataTable".

#include "studystore/entity/StudyDateTime.h"

#include <string>

namespace QEL::VY7::Entity {

struct AnalysisData {
    // Data-source number as decimal text; 65536..131071 marks data that came
    // from the cloud service.
    std::string DataSource;
    std::string AnalysisName;
    StudyDateTime CreateDate;
    // Start of the analysed recording without its abandoned stretch.
    StudyDateTime StartTimeExceptAbandon;
    // Length of that recording in the time-of-day part; the date has no meaning.
    StudyDateTime DurationExceptAbandon;
};

} // namespace QEL::VY7::Entity
