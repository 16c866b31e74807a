#pragma once
// Event channel selection of the RQ-1000C (kDeviceRQ1000C): creates
// "EventTypeNumberToWaveNumberTable" with the model's 5 default rows.

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CRQ1000CEventWaveSelectDao : public CEventWaveSelectDao {
public:
    explicit CRQ1000CEventWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
