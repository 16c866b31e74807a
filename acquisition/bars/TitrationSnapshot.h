#pragma once
// One snapshot of the ventilator's setup in the titration database, with a
// result the caller can act on (the ribbon sends nothing unless it stored).

#include "acquisition/bars/acquisitionbars_export.h"

#include <filesystem>

namespace QEL::Titration {
class CQelVtlt;
}

namespace QEL::DAq::Bars {

// Stores the model's setup and change flags as one row of the titration
// database `vtltDb` (change source and status as the listener gives them;
// the ventilator's info row by its serial number, 0 when unknown). True when
// the row was written.
ACQUISITIONBARS_EXPORT bool StoreTitrationSnapshot(const std::filesystem::path& vtltDb,
                                                   QEL::Titration::CQelVtlt& vtlt, int changeFrom,
                                                   int changeStatus);

} // namespace QEL::DAq::Bars
