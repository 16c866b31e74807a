/*
 * Maps a device code to a model by asking the device-model predicates in turn; the first match
 * wins, and a code that none accepts ends as None, for which Make returns null.
 */
#include "studystore/internal/CRecorderModel.h"

#include "foundation/devicemodels/DeviceModels.h"

namespace QEL::VY7::DAL {

CRecorderModel::Model CRecorderModel::Of(unsigned int deviceCode) {
    if (IsVY7J8(deviceCode))
        return Model::J8;
    if (IsVY7J8Plus(deviceCode))
        return Model::J8Plus;
    if (IsVY7J8Elite(deviceCode))
        return Model::J8Elite;
    if (IsVY7J8Pro(deviceCode))
        return Model::J8Pro;
    if (IsRQ600A(deviceCode))
        return Model::RQ600A;
    if (IsRQ600B(deviceCode))
        return Model::RQ600B;
    if (IsRQ1000(deviceCode) && deviceCode == kDeviceRQ1000C)
        return Model::RQ1000C;
    return Model::None;
}

} // namespace QEL::VY7::DAL
