#pragma once
// Everything the scoring rules and catalogues of one analysis database say,
// held in memory: detection criteria, event and technician-marker catalogues,
// sleep-stage types, the channels chosen per event type and the analysed
// range. The review controller owns one and fills it when it opens a study;
// the rule pages and lists read and edit the members in place.
//
// Load replaces what the object held (a second load does not append a second
// copy). The plain rule records keep their defaults when the database has no
// row for them. UI thread only.

#include "studystore/entity/CharacteristicWaveSelect.h"
#include "studystore/entity/EventTypetoSubType.h"
#include "studystore/entity/RuleAnaRangeInfo.h"
#include "studystore/entity/RuleBadData.h"
#include "studystore/entity/RuleEcgEvent.h"
#include "studystore/entity/RuleEcgST.h"
#include "studystore/entity/RuleLM.h"
#include "studystore/entity/RuleRes.h"
#include "studystore/entity/RuleSnore.h"
#include "studystore/entity/RuleSpO2.h"
#include "studystore/entity/SleepStageInfo.h"
#include "studystore/entity/TechnMarker.h"
#include "suitecommon/suitecommon_export.h"

#include <filesystem>
#include <vector>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CAnalysisRules {
public:
    using EventTypetoSubType = Entity::EventTypetoSubType;
    using CharacteristicWaveSelect = Entity::CharacteristicWaveSelect;

    // Bad-data rules reserved before loading.
    static constexpr std::size_t kBadDataRoom = 128;

    CAnalysisRules();
    ~CAnalysisRules();

    // Reads every member from the analysis database over one connection handed
    // from table to table. Reads that fail leave their member empty (or at its
    // default); always 1.
    int Load(const std::filesystem::path& analysisDb);
    // Empties every list and resets the plain records.
    void Clear();

    // The catalogue list of a main type (1, 3-8, 10, 11), null for the others.
    std::vector<EventTypetoSubType>* SubTypesOf(int mainType);

    Entity::RuleSpO2 m_ruleSpO2;
    Entity::RuleSnore m_ruleSnore;
    Entity::RuleLM m_ruleLM;
    Entity::RuleEcgEvent m_ruleEcgEvent;
    Entity::RuleEcgST m_ruleEcgST;
    Entity::RuleRes m_ruleRes;
    std::vector<Entity::RuleBadData> m_badDataRules;
    std::vector<EventTypetoSubType> m_badDataSubTypes;
    std::vector<Entity::SleepStageInfo> m_stageInfos;
    std::vector<EventTypetoSubType> m_arousalSubTypes;
    std::vector<EventTypetoSubType> m_spo2SubTypes;
    std::vector<EventTypetoSubType> m_resSubTypes;
    std::vector<EventTypetoSubType> m_snoreSubTypes;
    std::vector<EventTypetoSubType> m_ecgSubTypes;
    std::vector<EventTypetoSubType> m_legSubTypes;
    std::vector<EventTypetoSubType> m_characterSubTypes;
    std::vector<EventTypetoSubType> m_eyeMoveSubTypes;
    std::vector<Entity::TechnMarker> m_technMarkers;
    std::vector<EventTypetoSubType> m_allSubTypes;
    std::vector<CharacteristicWaveSelect> m_stageWaveSelect;
    std::vector<CharacteristicWaveSelect> m_arousalWaveSelect;
    std::vector<CharacteristicWaveSelect> m_resWaveSelect;
    std::vector<CharacteristicWaveSelect> m_snoreWaveSelect;
    std::vector<CharacteristicWaveSelect> m_ecgWaveSelect;
    std::vector<CharacteristicWaveSelect> m_legWaveSelect;
    std::vector<CharacteristicWaveSelect> m_eyeMoveWaveSelect;
    std::vector<CharacteristicWaveSelect> m_spo2WaveSelect;
    std::vector<CharacteristicWaveSelect> m_kComplexWaveSelect;
    std::vector<CharacteristicWaveSelect> m_spindleWaveSelect;
    Entity::RuleAnaRangeInfo m_anaRange;
};

} // namespace QEL::VY7::Common
