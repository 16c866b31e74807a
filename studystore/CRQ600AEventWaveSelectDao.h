#pragma once
// Event channel selection of the RQ-600A (kDeviceRQ600A): creates
// "EventTypeNumberToWaveNumberTable" with the model's 3 default rows.

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600AEventWaveSelectDao : public CEventWaveSelectDao {
public:
    explicit CRQ600AEventWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
