#pragma once
// The event catalogue of one analysis ("EventTypeToEventSubtype"): every
// scorable sub-type of every main event type with its text key, user label,
// menu command and colour. The model variants only create the table with
// their default rows; every other user works through this class on the path
// of the analysis database. Rows are never added or removed after creation.

#include "studystore/CBaseDao.h"
#include "studystore/entity/EventTypetoSubType.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CEventTypeToSubTypeDao : public CBaseDao {
public:
    explicit CEventTypeToSubTypeDao(const std::filesystem::path& path = {});

    // Creates nothing; the model variants create the table.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Rows of one main type, built-in sub-types before user-defined ones; -1
    // gives every row in table order. Appends to `out`.
    int GetEventDetailInfoByType(int eventType, std::vector<Entity::EventTypetoSubType>& out);
    // The row of a menu command (at most one with the default rows). Appends.
    int GetEventDetailInfoByMsgID(int messageId, std::vector<Entity::EventTypetoSubType>& out);
    // One record per distinct main type with only EventType_Type and
    // EventType_Number filled. Appends.
    int GetDistinctMainTypeInfo(std::vector<Entity::EventTypetoSubType>& out);
    // Writes label and colour of every record to the row of its main type and
    // sub-type number, all or nothing.
    int UpdateEventDetailInfo(const std::vector<Entity::EventTypetoSubType>& items);

protected:
    CEventTypeToSubTypeDao(const char* logName, const std::filesystem::path& path);
    // CreateTable of a variant: the table and `valuesClauses` in one transaction.
    int CreateWithDefaultRows(std::span<const std::string_view> valuesClauses,
                              std::source_location where = std::source_location::current());
};

} // namespace QEL::VY7::DAL
