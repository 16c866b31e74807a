#pragma once
// Creates "SleepStageDefineTable" with the 7 AASM stages (W, N1, N2, N3, R, the
// baseline entry and unscored); for the J8 Elite and J8 Pro.

#include "studystore/CSleepStageDefineDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CAASMSleepStageDefineDao : public CSleepStageDefineDao {
public:
    explicit CAASMSleepStageDefineDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
