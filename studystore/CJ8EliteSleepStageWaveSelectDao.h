#pragma once
// The sleep-staging channel selection of the J8 Elite (kDeviceJ8Elite): creates
// "SleepStageToWaveNumber" with the model's 4 default rows.

#include "studystore/CSleepStageWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8EliteSleepStageWaveSelectDao : public CSleepStageWaveSelectDao {
public:
    explicit CJ8EliteSleepStageWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
