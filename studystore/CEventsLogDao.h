#pragma once
// The scored events of one study ("EventsLogTable" of a personal or an
// analysis database). IDs are not assigned by the database: writers number
// new events from GetMaxID + 1.

#include "studystore/CBaseDao.h"
#include "studystore/entity/EventsLog.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CEventsLogDao : public CBaseDao {
public:
    explicit CEventsLogDao(const std::filesystem::path& path = {});

    // Version 1 over 0: the table is replaced by the old file's rows.
    int Upgrade(std::uint64_t newVersion, std::uint64_t oldVersion,
                const std::filesystem::path& oldDatabasePath) override;
    int CreateTable() override;
    const char* GetTableName() const override;

    // Writes one event without a conflict test.
    int AddOneEventLog(const Entity::EventsLog& log);
    // Writes, in one transaction, the events that overlap no stored event of
    // the same kind; the others are dropped without notice. Events of the
    // array are not tested against each other. 0 (nothing written) on failure.
    int AddManyEventLog(const Entity::EventsLog* logs, int count);
    // Rewrites every other column of the rows with log.ID.
    int UpdateEventLogByID(const Entity::EventsLog& log);
    int DeleteEventLogByID(int id);
    // Appends rows in table order; `out` is not emptied first.
    int GetAllEventLog(std::vector<Entity::EventsLog>& out);
    // Events of one main type; subtype -1 for every subtype.
    int GetAllEventLog(std::vector<Entity::EventsLog>& out, int type, int subtype);
    // Leaves `out` untouched when no row has the ID (still 1).
    int GetEventLogByID(int id, Entity::EventsLog& out);
    // 0 for an empty table.
    int GetMaxID(int& id);
    // Deletes events of a type (subtype -1: every subtype) whose confirmed
    // flag is `confirmedFlag` (-1: either).
    int BatchDeleteEvent(int type, int subtype, int confirmedFlag);
    int DeleteEventByWavenumber(int type, int subtype, int waveNumber, int confirmedFlag);
};

} // namespace QEL::VY7::DAL
