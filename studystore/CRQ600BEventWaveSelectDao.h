#pragma once
// Event channel selection of the RQ-600B (kDeviceRQ600B): creates
// "EventTypeNumberToWaveNumberTable" with the model's 4 default rows.

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ600BEventWaveSelectDao : public CEventWaveSelectDao {
public:
    explicit CRQ600BEventWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
