#pragma once
// Creates "SleepStageTypeTable" with the 3 scorable no-EEG stages; for the J8, J8
// Plus, RQ-600A, RQ-600B and RQ-1000C.

#include "studystore/CSleepStageInfoDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CNoEEGSleepStageInfoDao : public CSleepStageInfoDao {
public:
    explicit CNoEEGSleepStageInfoDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
