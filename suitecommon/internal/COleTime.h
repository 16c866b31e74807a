#pragma once
// OLE dates (days since 1899-12-30 as a double) from the study tables' dates.

#include "studystore/entity/StudyDateTime.h"

namespace QEL::VY7::Common::internal {

class COleTime {
public:
    static double FromStudyDateTime(const Entity::StudyDateTime& date);
};

} // namespace QEL::VY7::Common::internal
