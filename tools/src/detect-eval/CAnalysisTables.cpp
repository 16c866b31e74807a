/*
 * Loads a recorder model's default channel filters, channel selections and rule rows from
 * in-memory StudyStore tables into members. Load does the reading, LoadOrDefault adds a fallback
 * model, and the lookups search only the copied rows, so they need a load first.
 */
#include "tools/src/detect-eval/CAnalysisTables.h"

#include "studystore/CCatalogueDaoFactory.h"
#include "studystore/CChannelInfoDao.h"
#include "studystore/CRuleResEventDao.h"
#include "studystore/CRuleSnoreEventDao.h"
#include "studystore/CRuleSpO2EventDao.h"

#include "foundation/devicemodels/DeviceModels.h"

namespace QEL::Tools::DetectEval {

namespace {

// Each table in a database of its own, created fresh.
template <typename Dao>
bool Fresh(Dao& dao) {
    // The table is created only when opening the database has not already left one there.
    return dao.Open(":memory:") && (dao.IsTableExist(dao.GetTableName()) || dao.CreateTable());
}

} // namespace

int CAnalysisTables::Load(unsigned int deviceType, std::string& error) {
    auto channels = VY7::DAL::CChannelInfoDao::GetChannelInfoDao(deviceType);
    auto selection = VY7::DAL::CCatalogueDaoFactory::CreateEventWaveSelectDao(deviceType);
    VY7::Entity::ChannelInfoMap rows;
    std::vector<VY7::Entity::CharacteristicWaveSelect> selected;
    // The chain stops at the first failure, so a null DAO is never used, and the members stay
    // untouched until both tables have been read.
    if (!channels || !selection || !Fresh(*channels) || !channels->GetAllChnnelInfo(rows) ||
        !Fresh(*selection) || !selection->GetWaveSelectInfo(-1, selected)) {
        error = "the recorder model has no default channel tables";
        return 0;
    }
    // Cleared so that a second load, such as the fallback's, replaces the rows instead of adding
    // to them.
    m_filters.clear();
    for (const auto& [code, info] : rows) {
        if (info) {
            m_filters.push_back({static_cast<std::uint32_t>(info->WaveNumber), info->WaveName,
                                 info->WaveSampleFrequency, info->LowPassFrequencyCurrent,
                                 info->HighPassFrequencyCurrent, info->NotchFilterFlagCurrent != 0});
        }
    }
    m_selections.clear();
    for (const auto& s : selected) {
        m_selections.push_back(
            {s.EventTypeNumber, static_cast<std::uint32_t>(s.WaveNameNumber), s.CurrentMainWaveFlag == 1});
    }
    VY7::DAL::CRuleResEventDao respiration;
    VY7::DAL::CRuleSpO2EventDao spo2;
    VY7::DAL::CRuleSnoreEventDao snore;
    if (!Fresh(respiration) || !respiration.GetAllInfo(m_respiration) || !Fresh(spo2) ||
        !spo2.GetAllInfo(m_spo2) || !Fresh(snore) || !snore.GetAllInfo(m_snore)) {
        error = "the default rule rows could not be read";
        return 0;
    }
    return 1;
}

int CAnalysisTables::LoadOrDefault(unsigned int deviceType, std::string& error) {
    if (Load(deviceType, error)) {
        m_ownModel = true;
        return 1;
    }
    // The fallback's own message is dropped: if both loads fail, the caller learns why the
    // requested model did. After a successful fallback error still holds that text, so success
    // must be judged by the return value.
    std::string ignored;
    if (!Load(kDeviceJ8Pro, ignored)) {
        return 0;
    }
    m_ownModel = false;
    return 1;
}

ChannelFilter CAnalysisTables::FilterOf(std::uint32_t code) const {
    for (const ChannelFilter& f : m_filters) {
        if (f.code == code) {
            return f;
        }
    }
    // A code without a row keeps the struct's defaults, which mean no filtering, but still carries
    // the code asked for.
    ChannelFilter none;
    none.code = code;
    return none;
}

std::vector<std::uint32_t> CAnalysisTables::SelectedChannels(int eventType) const {
    std::vector<std::uint32_t> codes;
    for (const Selection& s : m_selections) {
        if (s.eventType == eventType && s.current) {
            codes.push_back(s.code);
        }
    }
    return codes;
}

} // namespace QEL::Tools::DetectEval
