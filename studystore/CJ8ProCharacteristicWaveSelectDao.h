#pragma once
// The characteristic-wave channel selection of the J8 Pro (kDeviceJ8Pro): creates
// "CharacteristicWaveToWaveNumber" with the model's 12 default rows.

#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/studystore_export.h"

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CJ8ProCharacteristicWaveSelectDao : public CCharacteristicWaveSelectDao {
public:
    explicit CJ8ProCharacteristicWaveSelectDao(const std::filesystem::path& path = {});

    // The table must not exist yet; 0 and nothing written when it does.
    int CreateTable() override;
};

} // namespace QEL::VY7::DAL
