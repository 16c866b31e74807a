#pragma once
// The event channel selection of one analysis
// ("EventTypeNumberToWaveNumberTable"): per detected event type, the channels
// that can feed its detection, which of them feed it now, and on which the
// stored events of the type are shown. The pair (EventTypeNumber,
// WaveNameNumber) is the key of every update. The model variants only create
// the table with their default rows.

#include "studystore/CBaseDao.h"
#include "studystore/entity/CharacteristicWaveSelect.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CEventWaveSelectDao : public CBaseDao {
public:
    explicit CEventWaveSelectDao(const std::filesystem::path& path = {});

    // Creates nothing; the model variants create the table.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Empties `out`, then fills it with the rows of one event type (-1: all)
    // in table order. EventTypeSubNumber is 0 (the table has no such column).
    int GetWaveSelectInfo(int eventType, std::vector<Entity::CharacteristicWaveSelect>& out);
    // Channel codes of the type's rows flagged as analysed, in table order.
    // Stores at most `capacity` codes in `waves`; `count` is how many.
    int GetCurrentAnalysedWaveByEvent(int eventType, int* waves, int capacity, int& count);
    // Makes `waveNumber` the only current main channel of the type; a channel
    // without a row leaves the type without one. One transaction.
    int SetNewMainWave(int eventType, int waveNumber);
    // The same for the analysed channel.
    int SetNewCurrentAnalysedWave(int eventType, int waveNumber);
    // Writes the three current flags of every record to its rows, all or nothing.
    int UpdateWaveSelectInfo(const std::vector<Entity::CharacteristicWaveSelect>& items);
    // Adds one row; does not look for an existing row of the same key.
    int AddWaveSelectInfo(const Entity::CharacteristicWaveSelect& item);

protected:
    CEventWaveSelectDao(const char* logName, const std::filesystem::path& path);
    // CreateTable of a variant: the table and `valuesClauses` in one transaction.
    int CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                              std::source_location where = std::source_location::current());

private:
    int MoveFlag(const char* flagColumn, int eventType, int waveNumber, std::source_location where);
};

} // namespace QEL::VY7::DAL
