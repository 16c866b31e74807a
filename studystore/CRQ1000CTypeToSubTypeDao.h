#pragma once
// Event catalogue of the RQ-1000C (kDeviceRQ1000C): creates "EventTypeToEventSubtype" with the
// model's 23 default rows. Everything else is the base class's.

#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ1000CTypeToSubTypeDao : public CEventTypeToSubTypeDao {
public:
    explicit CRQ1000CTypeToSubTypeDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
