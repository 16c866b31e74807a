#include "studystore/CCatalogueDaoFactory.h"

#include "studystore/CAASMSleepStageDefineDao.h"
#include "studystore/CAASMSleepStageInfoDao.h"
#include "studystore/CJ8EliteCharacteristicWaveSelectDao.h"
#include "studystore/CJ8EliteEventTypeToSubTypeDao.h"
#include "studystore/CJ8EliteEventWaveSelectDao.h"
#include "studystore/CJ8EliteSleepStageWaveSelectDao.h"
#include "studystore/CJ8EventTypeToSubTypeDao.h"
#include "studystore/CJ8EventWaveSelectDao.h"
#include "studystore/CJ8PlusEventTypeToSubTypeDao.h"
#include "studystore/CJ8PlusEventWaveSelectDao.h"
#include "studystore/CJ8ProCharacteristicWaveSelectDao.h"
#include "studystore/CJ8ProEventTypeToSubTypeDao.h"
#include "studystore/CJ8ProEventWaveSelectDao.h"
#include "studystore/CJ8ProSleepStageWaveSelectDao.h"
#include "studystore/CNoEEGSleepStageDefineDao.h"
#include "studystore/CNoEEGSleepStageInfoDao.h"
#include "studystore/CRQ1000CEventWaveSelectDao.h"
#include "studystore/CRQ1000CTypeToSubTypeDao.h"
#include "studystore/CRQ600AEventTypeToSubTypeDao.h"
#include "studystore/CRQ600AEventWaveSelectDao.h"
#include "studystore/CRQ600BEventTypeToSubTypeDao.h"
#include "studystore/CRQ600BEventWaveSelectDao.h"

#include "foundation/devicemodels/DeviceModels.h"

namespace QEL::VY7::DAL {

namespace {

enum class Model { None, J8, J8Plus, J8Elite, J8Pro, RQ600A, RQ600B, RQ1000C };

Model ModelOf(unsigned int code) {
    if (IsVY7J8(code))
        return Model::J8;
    if (IsVY7J8Plus(code))
        return Model::J8Plus;
    if (IsVY7J8Elite(code))
        return Model::J8Elite;
    if (IsVY7J8Pro(code))
        return Model::J8Pro;
    if (IsRQ600A(code))
        return Model::RQ600A;
    if (IsRQ600B(code))
        return Model::RQ600B;
    // The RQ-1000 family has one catalogued model; other codes of it get no tables.
    if (IsRQ1000(code) && code == 0x40000)
        return Model::RQ1000C;
    return Model::None;
}

bool RecordsEeg(Model model) {
    return model == Model::J8Elite || model == Model::J8Pro;
}

} // namespace

std::unique_ptr<CEventTypeToSubTypeDao>
CCatalogueDaoFactory::CreateEventTypeToSubTypeDao(unsigned int deviceCode) {
    switch (ModelOf(deviceCode)) {
        case Model::J8:
            return std::make_unique<CJ8EventTypeToSubTypeDao>();
        case Model::J8Plus:
            return std::make_unique<CJ8PlusEventTypeToSubTypeDao>();
        case Model::J8Elite:
            return std::make_unique<CJ8EliteEventTypeToSubTypeDao>();
        case Model::J8Pro:
            return std::make_unique<CJ8ProEventTypeToSubTypeDao>();
        case Model::RQ600A:
            return std::make_unique<CRQ600AEventTypeToSubTypeDao>();
        case Model::RQ600B:
            return std::make_unique<CRQ600BEventTypeToSubTypeDao>();
        case Model::RQ1000C:
            return std::make_unique<CRQ1000CTypeToSubTypeDao>();
        case Model::None:
            break;
    }
    return nullptr;
}

std::unique_ptr<CEventWaveSelectDao> CCatalogueDaoFactory::CreateEventWaveSelectDao(unsigned int deviceCode) {
    switch (ModelOf(deviceCode)) {
        case Model::J8:
            return std::make_unique<CJ8EventWaveSelectDao>();
        case Model::J8Plus:
            return std::make_unique<CJ8PlusEventWaveSelectDao>();
        case Model::J8Elite:
            return std::make_unique<CJ8EliteEventWaveSelectDao>();
        case Model::J8Pro:
            return std::make_unique<CJ8ProEventWaveSelectDao>();
        case Model::RQ600A:
            return std::make_unique<CRQ600AEventWaveSelectDao>();
        case Model::RQ600B:
            return std::make_unique<CRQ600BEventWaveSelectDao>();
        case Model::RQ1000C:
            return std::make_unique<CRQ1000CEventWaveSelectDao>();
        case Model::None:
            break;
    }
    return nullptr;
}

std::unique_ptr<CSleepStageInfoDao> CCatalogueDaoFactory::CreateSleepStageInfoDao(unsigned int deviceCode) {
    const Model model = ModelOf(deviceCode);
    if (model == Model::None)
        return nullptr;
    if (RecordsEeg(model))
        return std::make_unique<CAASMSleepStageInfoDao>();
    return std::make_unique<CNoEEGSleepStageInfoDao>();
}

std::unique_ptr<CCharacteristicWaveSelectDao>
CCatalogueDaoFactory::CreateCharacteristicWaveSelectDao(unsigned int deviceCode) {
    switch (ModelOf(deviceCode)) {
        case Model::J8Elite:
            return std::make_unique<CJ8EliteCharacteristicWaveSelectDao>();
        case Model::J8Pro:
            return std::make_unique<CJ8ProCharacteristicWaveSelectDao>();
        default:
            return nullptr;
    }
}

std::unique_ptr<CSleepStageWaveSelectDao>
CCatalogueDaoFactory::CreateSleepStageWaveSelectDao(unsigned int deviceCode) {
    switch (ModelOf(deviceCode)) {
        case Model::J8Elite:
            return std::make_unique<CJ8EliteSleepStageWaveSelectDao>();
        case Model::J8Pro:
            return std::make_unique<CJ8ProSleepStageWaveSelectDao>();
        default:
            return nullptr;
    }
}

std::unique_ptr<CSleepStageDefineDao>
CCatalogueDaoFactory::CreateSleepStageDefineDao(unsigned int deviceCode) {
    if (RecordsEeg(ModelOf(deviceCode)))
        return std::make_unique<CAASMSleepStageDefineDao>();
    return std::make_unique<CNoEEGSleepStageDefineDao>();
}

} // namespace QEL::VY7::DAL
