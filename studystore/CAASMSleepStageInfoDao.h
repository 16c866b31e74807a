#pragma once
// Creates "SleepStageTypeTable" with the 6 scorable AASM stages; for the J8 Elite
// and J8 Pro.

#include "studystore/CSleepStageInfoDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CAASMSleepStageInfoDao : public CSleepStageInfoDao {
public:
    explicit CAASMSleepStageInfoDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
