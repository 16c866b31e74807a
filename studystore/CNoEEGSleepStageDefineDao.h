#pragma once
// Creates "SleepStageDefineTable" with the 4 no-EEG stages (W, S, the baseline entry
// and unscored); for the models that record no EEG.

#include "studystore/CSleepStageDefineDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CNoEEGSleepStageDefineDao : public CSleepStageDefineDao {
public:
    explicit CNoEEGSleepStageDefineDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
