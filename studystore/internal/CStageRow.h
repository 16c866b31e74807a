#pragma once
// The row work the sleep-stage catalogue of an analysis and the personal
// stage definitions share: the same columns, the definitions adding
// AdultMarker's neighbours ShowOrder and IsBaseline.

#include "studystore/entity/SleepStageInfo.h"

#include <string>
#include <string_view>

namespace Kompex {
class SQLiteStatement;
} // namespace Kompex

namespace QEL::VY7::DAL {

class CStageRow {
public:
    enum class OrderColumns { Absent, Present };

    // The current row of `st`; ShowOrder and IsBaseline stay as constructed where the table lacks them.
    static Entity::SleepStageInfo Read(Kompex::SQLiteStatement& st, OrderColumns orderColumns);

    // The statement that rewrites label, colour and shortcut key of a sub-type...
    static std::string UpdateSql(std::string_view table);
    // ...and its parameters for `stage`.
    static void BindUpdate(Kompex::SQLiteStatement& st, const Entity::SleepStageInfo& stage);
};

} // namespace QEL::VY7::DAL
