#pragma once
// Event catalogue of the RQ-600A (kDeviceRQ600A): creates "EventTypeToEventSubtype" with the
// model's 20 default rows. Everything else is the base class's.

#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600AEventTypeToSubTypeDao : public CEventTypeToSubTypeDao {
public:
    explicit CRQ600AEventTypeToSubTypeDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
