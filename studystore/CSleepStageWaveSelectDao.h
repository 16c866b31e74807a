#pragma once
// Channel selection of the sleep staging ("SleepStageToWaveNumber" of an
// analysis database; J8 Elite and J8 Pro only): one row per EEG or EOG
// channel, with the EEG channel chosen now and the one the stored stages come
// from. The table has no sub-type column. The model classes only create the
// table with their default rows.

#include "studystore/CBaseDao.h"
#include "studystore/entity/CharacteristicWaveSelect.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CSleepStageWaveSelectDao : public CBaseDao {
public:
    explicit CSleepStageWaveSelectDao(const std::filesystem::path& path = {});

    // Creates nothing; the model classes create the table.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Appends every row in table order; EventTypeSubNumber is 0.
    int GetAllChnnelInfo(std::vector<Entity::CharacteristicWaveSelect>& out);
    // The chosen main channel; `wave` keeps its value (result 1) when none is.
    int GetMainWave(int& wave);
    // Makes `wave` the only chosen channel, in one transaction.
    int SetNewMainWave(int wave);
    // The same for the channel the stored stages come from.
    int SetNewCurrentAnalysedWave(int wave);
    // As GetMainWave, for the analysed channel.
    int GetCurrentAnalysedWave(int& wave);

protected:
    CSleepStageWaveSelectDao(const char* logName, const std::filesystem::path& path);
    // CreateTable of a model class: the table and `valuesClauses` in one transaction.
    int CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                              std::source_location where = std::source_location::current());

private:
    int MoveFlag(const char* flagColumn, int wave, std::source_location where);
    int ReadFlaggedWave(const char* flagColumn, int& wave, std::source_location where);
};

} // namespace QEL::VY7::DAL
