/*
 * Fills one in-memory object from the tables of an analysis database and maps event type numbers
 * to the lists that hold their subtypes. Load clears the object, checks that the database exists,
 * then runs a chain of table readers in which each reader takes the open connection over from the
 * one before it. SubTypesOf is both the public lookup and the way Load finds the target of each
 * per-type query. Results of the individual reads are not examined, so callers judge success by
 * the contents of the members.
 */
#include "suitecommon/review/CAnalysisRules.h"

#include "studystore/CCharacteristicWaveSelectDao.h"
#include "studystore/CEventTypeToSubTypeDao.h"
#include "studystore/CEventWaveSelectDao.h"
#include "studystore/CRuleAnaRangeDao.h"
#include "studystore/CRuleBadDataDao.h"
#include "studystore/CRuleEcgEventDao.h"
#include "studystore/CRuleEcgSTDao.h"
#include "studystore/CRuleLMEventDao.h"
#include "studystore/CRuleResEventDao.h"
#include "studystore/CRuleSnoreEventDao.h"
#include "studystore/CRuleSpO2EventDao.h"
#include "studystore/CSleepStageInfoDao.h"
#include "studystore/CSleepStageWaveSelectDao.h"
#include "studystore/CTechnicianMarkerDao.h"

#include <system_error>

namespace QEL::VY7::Common {

using namespace QEL::VY7::DAL;

CAnalysisRules::CAnalysisRules() = default;
CAnalysisRules::~CAnalysisRules() = default;

// Assigns a newly constructed object, so a member added to the class is reset without being listed
// here. The list objects keep their addresses, but references to their former elements become
// invalid.
void CAnalysisRules::Clear() {
    *this = CAnalysisRules();
}

// Returns the address of a member, which stays valid as long as this object lives, even across
// Load. Load dereferences the result unchecked, so every type it loops over needs a case here.
std::vector<CAnalysisRules::EventTypetoSubType>* CAnalysisRules::SubTypesOf(int mainType) {
    switch (mainType) {
        case 1:
            return &m_badDataSubTypes;
        case 3:
            return &m_arousalSubTypes;
        case 4:
            return &m_spo2SubTypes;
        case 5:
            return &m_resSubTypes;
        case 6:
            return &m_snoreSubTypes;
        case 7:
            return &m_ecgSubTypes;
        case 8:
            return &m_legSubTypes;
        case 10:
            return &m_characterSubTypes;
        case 11:
            return &m_eyeMoveSubTypes;
        default:
            return nullptr;
    }
}

int CAnalysisRules::Load(const std::filesystem::path& analysisDb) {
    // Loading again starts afresh instead of appending a second copy.
    Clear();
    // With the error code overload a failing check yields false instead of throwing, and Load then
    // ends with everything cleared.
    std::error_code error;
    // Reading must not create a database where there is none.
    if (!std::filesystem::exists(analysisDb, error))
        return 1;

    CEventTypeToSubTypeDao catalogue(analysisDb);
    catalogue.GetEventDetailInfoByType(-1, m_allSubTypes);
    for (int type : {1, 4, 6, 5, 7, 8, 11, 10, 3})
        catalogue.GetEventDetailInfoByType(type, *SubTypesOf(type));

    // From here on, each reader takes over from its direct predecessor. A reader added or removed
    // in the middle means the next OpenAndTakeover must name the new predecessor.
    CTechnicianMarkerDao markers;
    markers.OpenAndTakeover(&catalogue);
    markers.GetAllTechinicianMarker(m_technMarkers);

    CSleepStageInfoDao stages;
    stages.OpenAndTakeover(&markers);
    stages.GetAllStageInfo(m_stageInfos);

    CRuleSpO2EventDao spo2;
    spo2.OpenAndTakeover(&stages);
    spo2.GetAllInfo(m_ruleSpO2);
    CRuleResEventDao res;
    res.OpenAndTakeover(&spo2);
    res.GetAllInfo(m_ruleRes);
    CRuleSnoreEventDao snore;
    snore.OpenAndTakeover(&res);
    snore.GetAllInfo(m_ruleSnore);
    CRuleEcgEventDao ecg;
    ecg.OpenAndTakeover(&snore);
    ecg.GetAllInfo(m_ruleEcgEvent);
    CRuleEcgSTDao ecgSt;
    ecgSt.OpenAndTakeover(&ecg);
    ecgSt.GetRuleEcgST(m_ruleEcgST);
    CRuleLMEventDao leg;
    leg.OpenAndTakeover(&ecgSt);
    leg.GetAllInfo(m_ruleLM);

    m_badDataRules.reserve(kBadDataRoom);
    CRuleBadDataDao badData;
    badData.OpenAndTakeover(&leg);
    badData.GetAllInfo(m_badDataRules);

    CSleepStageWaveSelectDao stageWaves;
    stageWaves.OpenAndTakeover(&badData);
    stageWaves.GetAllChnnelInfo(m_stageWaveSelect);

    CCharacteristicWaveSelectDao characterWaves;
    characterWaves.OpenAndTakeover(&stageWaves);
    // One reader fills both lists; the second argument, 1 or 2, separates K-complex channels from
    // spindle channels.
    characterWaves.GetAllChnnelInfo(m_kComplexWaveSelect, 1);
    characterWaves.GetAllChnnelInfo(m_spindleWaveSelect, 2);

    CEventWaveSelectDao eventWaves;
    eventWaves.OpenAndTakeover(&characterWaves);
    // The numbers are the same main types that SubTypesOf uses. Types 1 and 10 have no entry in
    // this table.
    const std::pair<int, std::vector<CharacteristicWaveSelect>*> selections[] = {
        {3, &m_arousalWaveSelect},  {6, &m_snoreWaveSelect}, {5, &m_resWaveSelect}, {8, &m_legWaveSelect},
        {11, &m_eyeMoveWaveSelect}, {7, &m_ecgWaveSelect},   {4, &m_spo2WaveSelect}};
    for (const auto& [type, list] : selections)
        eventWaves.GetWaveSelectInfo(type, *list);

    CRuleAnaRangeDao range;
    range.OpenAndTakeover(&eventWaves);
    range.GetAllInfo(m_anaRange);
    return 1;
}

} // namespace QEL::VY7::Common
