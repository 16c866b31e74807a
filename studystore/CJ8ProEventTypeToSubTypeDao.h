#pragma once
// Event catalogue of the J8 Pro (kDeviceJ8Pro): creates "EventTypeToEventSubtype" with the
// model's 62 default rows. Everything else is the base class's.

#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ProEventTypeToSubTypeDao : public CEventTypeToSubTypeDao {
public:
    explicit CJ8ProEventTypeToSubTypeDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
