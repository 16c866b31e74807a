#pragma once
// The sleep-staging channel selection of the J8 Pro (kDeviceJ8Pro): creates
// "SleepStageToWaveNumber" with the model's 8 default rows.

#include "studystore/CSleepStageWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ProSleepStageWaveSelectDao : public CSleepStageWaveSelectDao {
public:
    explicit CJ8ProSleepStageWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
