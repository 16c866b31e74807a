#pragma once
// The characteristic-wave channel selection of the J8 Elite (kDeviceJ8Elite): creates
// "CharacteristicWaveToWaveNumber" with the model's 4 default rows.

#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8EliteCharacteristicWaveSelectDao : public CCharacteristicWaveSelectDao {
public:
    explicit CJ8EliteCharacteristicWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
