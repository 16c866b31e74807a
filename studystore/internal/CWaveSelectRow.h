#pragma once
// The row work the three channel-selection tables (event, characteristic
// wave, sleep stage) share: they differ only in the table and in the column
// that scopes a flag.

#include "studystore/entity/CharacteristicWaveSelect.h"

#include <string_view>

namespace Kompex {
class SQLiteStatement;
} // namespace Kompex

namespace QEL::VY7::DAL {

class CWaveSelectRow {
public:
    enum class SubNumber { Absent, Present };

    // The current row of `st`; EventTypeSubNumber stays 0 where the table has no such column.
    static Entity::CharacteristicWaveSelect Read(Kompex::SQLiteStatement& st, SubNumber subNumber);

    // Inside the caller's transaction: clears `flagColumn` on every row of the
    // scope and sets it on the scope's row(s) of channel `wave`. An empty
    // `scopeColumn` makes the whole table the scope.
    static void MoveFlag(Kompex::SQLiteStatement& st, std::string_view table, std::string_view flagColumn,
                         std::string_view scopeColumn, int scope, int wave);
};

} // namespace QEL::VY7::DAL
