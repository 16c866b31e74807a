#pragma once
// Event channel selection of the J8 (kDeviceJ8): creates
// "EventTypeNumberToWaveNumberTable" with the model's 7 default rows.

#include "studystore/CEventWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8EventWaveSelectDao : public CEventWaveSelectDao {
public:
    explicit CJ8EventWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
