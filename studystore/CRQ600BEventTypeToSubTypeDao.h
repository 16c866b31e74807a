#pragma once
// Event catalogue of the RQ-600B (kDeviceRQ600B): creates "EventTypeToEventSubtype" with the
// model's 23 default rows. Everything else is the base class's.

#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600BEventTypeToSubTypeDao : public CEventTypeToSubTypeDao {
public:
    explicit CRQ600BEventTypeToSubTypeDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
