#pragma once
// Picks the model class that creates a definition table with the default
// rows of a recorder model, by device type code (family << 16 | model). The
// objects come without a connection: the database set-up hands one over,
// creates the table when it is missing and destroys the object. Null means
// the model has no such table. The one place that knows which tables of an
// analysis database depend on the recorder model.

#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CSleepStageDefineDao.h"
#include "studystore/CSleepStageInfoDao.h"
#include "studystore/CSleepStageWaveSelectDao.h"
#include "studystore/studystore_export.h"

#include <memory>
#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CCatalogueDaoFactory {
public:
    // Analysis database: the seven recorder models.
    static std::unique_ptr<CEventTypeToSubTypeDao> CreateEventTypeToSubTypeDao(unsigned int deviceCode);
    static std::unique_ptr<CEventWaveSelectDao> CreateEventWaveSelectDao(unsigned int deviceCode);
    static std::unique_ptr<CSleepStageInfoDao> CreateSleepStageInfoDao(unsigned int deviceCode);
    // Analysis database: J8 Elite and J8 Pro only.
    static std::unique_ptr<CCharacteristicWaveSelectDao>
    CreateCharacteristicWaveSelectDao(unsigned int deviceCode);
    static std::unique_ptr<CSleepStageWaveSelectDao> CreateSleepStageWaveSelectDao(unsigned int deviceCode);
    // Personal database: the AASM set for J8 Elite and J8 Pro, the no-EEG set
    // for every other code.
    static std::unique_ptr<CSleepStageDefineDao> CreateSleepStageDefineDao(unsigned int deviceCode);

    // A model-dependent table of the analysis database and how the set-up
    // creates it: CreateTable always (tables without default rows) or only
    // when the table is missing.
    struct AnalysisTable {
        std::unique_ptr<CBaseDao> dao;
        bool createAlways = false;
    };
    // Every model-dependent table of an analysis database, in creation order:
    // the catalogue, the event channel selection, the characteristic-wave
    // selection, the stage catalogue and the stage channel selection of the
    // model, then the ECG results and ECG rules of the models that record
    // ECG, then the leg-movement rule of the models that record EEG. Empty
    // for a code outside the seven models.
    static std::vector<AnalysisTable> CreateAnalysisTableDaos(unsigned int deviceCode);
};

} // namespace QEL::VY7::DAL
