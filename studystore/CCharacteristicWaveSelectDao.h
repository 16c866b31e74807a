#pragma once
// Channel selection of the characteristic-wave detection
// ("CharacteristicWaveToWaveNumber" of an analysis database; J8 Elite and J8
// Pro only): one row per sub-type (1 K-complex, 2 spindle) and channel, with
// the channel chosen now and the channel the stored results come from. The
// model classes only create the table with their default rows.

#include "studystore/CBaseDao.h"
#include "studystore/entity/CharacteristicWaveSelect.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CCharacteristicWaveSelectDao : public CBaseDao {
public:
    explicit CCharacteristicWaveSelectDao(const std::filesystem::path& path = {});

    // Creates nothing; the model classes create the table.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Appends the rows of one sub-type (-1: all) in table order.
    int GetAllChnnelInfo(std::vector<Entity::CharacteristicWaveSelect>& out, int subtype);
    // The channel chosen as main channel of the sub-type; `wave` keeps its
    // value (result 1) when none is flagged.
    int GetMainWave(int subtype, int& wave);
    // Makes `wave` the only chosen channel of the sub-type, in one transaction;
    // a channel without a row leaves the sub-type without one.
    int SetNewMainWave(int subtype, int wave);
    // The same for the channel the stored results come from.
    int SetNewCurrentAnalysedWave(int subtype, int wave);
    // As GetMainWave, for the analysed channel.
    int GetCurrentAnalysedWave(int subtype, int& wave);
    // Sub-types whose stored results come from channel `wave`: at most
    // `capacity` of them go to `subtypes`; `count` is how many.
    int GetAssistSubTypeByID(int wave, int* subtypes, int capacity, int& count);

protected:
    CCharacteristicWaveSelectDao(const char* logName, const std::filesystem::path& path);
    // CreateTable of a model class: the table and `valuesClauses` in one transaction.
    int CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                              std::source_location where = std::source_location::current());

private:
    int MoveFlag(const char* flagColumn, int subtype, int wave, std::source_location where);
    int ReadFlaggedWave(const char* flagColumn, int subtype, int& wave, std::source_location where);
};

} // namespace QEL::VY7::DAL
