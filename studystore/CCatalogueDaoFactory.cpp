/*
 * Turns a device code into the DAOs that fit the recorder. CRecorderModel maps the code to a
 * model, and the model selects either a class of its own or one shared by the models with or
 * without EEG. CreateAnalysisTableDaos calls most of the single creators, drops their null results
 * and adds the ECG and EEG tables. The caller owns what it gets and keeps the choice of file,
 * since the DAOs are built without a path.
 */
#include "studystore/CCatalogueDaoFactory.h"

#include "studystore/CAASMSleepStageDefineDao.h"
#include "studystore/CAASMSleepStageInfoDao.h"
#include "studystore/CEcgHRVDao.h"
#include "studystore/CEcgPTTDao.h"
#include "studystore/CEcgRWaveDao.h"
#include "studystore/CEcgSTDao.h"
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
#include "studystore/CRuleEcgEventDao.h"
#include "studystore/CRuleEcgSTDao.h"
#include "studystore/CRuleLMEventDao.h"

#include "studystore/internal/CRecorderModel.h"

namespace QEL::VY7::DAL {

namespace {

using Model = CRecorderModel::Model;

// Decides between the AASM and NoEEG sleep stage classes and whether CRuleLMEventDao is added. The
// two switches further down name the same two models themselves, so a new EEG model has to be
// entered there too.
bool RecordsEeg(Model model) {
    return model == Model::J8Elite || model == Model::J8Pro;
}

// Builds on RecordsEeg, so a model added there gets the ECG tables as well.
bool RecordsEcg(Model model) {
    return model == Model::J8Plus || RecordsEeg(model);
}

} // namespace

std::unique_ptr<CEventTypeToSubTypeDao>
CCatalogueDaoFactory::CreateEventTypeToSubTypeDao(unsigned int deviceCode) {
    // The first type is the returned base and the model classes follow in a fixed order, the same
    // as in CreateEventWaveSelectDao. They share that base, so two swapped classes would still
    // compile and give a recorder the wrong table.
    return CRecorderModel::Make<CEventTypeToSubTypeDao, CJ8EventTypeToSubTypeDao,
                                CJ8PlusEventTypeToSubTypeDao, CJ8EliteEventTypeToSubTypeDao,
                                CJ8ProEventTypeToSubTypeDao, CRQ600AEventTypeToSubTypeDao,
                                CRQ600BEventTypeToSubTypeDao, CRQ1000CTypeToSubTypeDao>(deviceCode);
}

std::unique_ptr<CEventWaveSelectDao> CCatalogueDaoFactory::CreateEventWaveSelectDao(unsigned int deviceCode) {
    return CRecorderModel::Make<CEventWaveSelectDao, CJ8EventWaveSelectDao, CJ8PlusEventWaveSelectDao,
                                CJ8EliteEventWaveSelectDao, CJ8ProEventWaveSelectDao,
                                CRQ600AEventWaveSelectDao, CRQ600BEventWaveSelectDao,
                                CRQ1000CEventWaveSelectDao>(deviceCode);
}

std::unique_ptr<CSleepStageInfoDao> CCatalogueDaoFactory::CreateSleepStageInfoDao(unsigned int deviceCode) {
    const Model model = CRecorderModel::Of(deviceCode);
    // Without this test an unknown code would fall through to the NoEEG class below.
    if (model == Model::None)
        return nullptr;
    if (RecordsEeg(model))
        return std::make_unique<CAASMSleepStageInfoDao>();
    return std::make_unique<CNoEEGSleepStageInfoDao>();
}

// Null is a normal answer here: it stands for a model without this table as well as for an unknown
// code, and CreateAnalysisTableDaos skips it.
std::unique_ptr<CCharacteristicWaveSelectDao>
CCatalogueDaoFactory::CreateCharacteristicWaveSelectDao(unsigned int deviceCode) {
    switch (CRecorderModel::Of(deviceCode)) {
        case Model::J8Elite:
            return std::make_unique<CJ8EliteCharacteristicWaveSelectDao>();
        case Model::J8Pro:
            return std::make_unique<CJ8ProCharacteristicWaveSelectDao>();
        default:
            return nullptr;
    }
}

// Follows the same pattern as CreateCharacteristicWaveSelectDao, so both give a DAO for the same
// two models and null for the rest.
std::unique_ptr<CSleepStageWaveSelectDao>
CCatalogueDaoFactory::CreateSleepStageWaveSelectDao(unsigned int deviceCode) {
    switch (CRecorderModel::Of(deviceCode)) {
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
    // Unlike CreateSleepStageInfoDao, an unknown code is not turned away: Model::None counts as
    // having no EEG, so the result is never null.
    if (RecordsEeg(CRecorderModel::Of(deviceCode)))
        return std::make_unique<CAASMSleepStageDefineDao>();
    return std::make_unique<CNoEEGSleepStageDefineDao>();
}

std::vector<CCatalogueDaoFactory::AnalysisTable>
CCatalogueDaoFactory::CreateAnalysisTableDaos(unsigned int deviceCode) {
    std::vector<AnalysisTable> tables;
    const Model model = CRecorderModel::Of(deviceCode);
    // An unknown code gives an empty list, not a partial one.
    if (model == Model::None)
        return tables;
    // Skips null so that the creators can be called for any model, and stores the createAlways
    // mark beside the DAO; it is false unless the call says otherwise.
    const auto add = [&tables](std::unique_ptr<CBaseDao> dao, bool createAlways = false) {
        if (dao)
            tables.push_back({std::move(dao), createAlways});
    };
    add(CreateEventTypeToSubTypeDao(deviceCode));
    add(CreateEventWaveSelectDao(deviceCode));
    add(CreateCharacteristicWaveSelectDao(deviceCode));
    add(CreateSleepStageInfoDao(deviceCode));
    add(CreateSleepStageWaveSelectDao(deviceCode));
    // The first four ECG tables are marked createAlways, the two rule tables are not. For J8Plus
    // the characteristic wave and sleep stage wave creators gave null above, so it gets these six
    // but neither of those two, nor the LM rule table below.
    if (RecordsEcg(model)) {
        add(std::make_unique<CEcgRWaveDao>(), true);
        add(std::make_unique<CEcgHRVDao>(), true);
        add(std::make_unique<CEcgPTTDao>(), true);
        add(std::make_unique<CEcgSTDao>(), true);
        add(std::make_unique<CRuleEcgEventDao>());
        add(std::make_unique<CRuleEcgSTDao>());
    }
    if (RecordsEeg(model))
        add(std::make_unique<CRuleLMEventDao>());
    return tables;
}

} // namespace QEL::VY7::DAL
