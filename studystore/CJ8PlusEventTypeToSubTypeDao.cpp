/*
 * Puts together the J8 Plus event subtype rows from shared blocks and lets the inherited
 * CreateWithDefaultRows write them.
 */
#include "studystore/CJ8PlusEventTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// These are the seven J8 blocks followed by the ECG block, which the J8 Elite list also uses; a
// change for this model alone needs a row of its own.
constexpr auto kDefaultRows =
    JoinRows(EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kSpO2SPO2ToUserdefined5,
             EventSubtypeRows::kRespirationOSAToMixSA, EventSubtypeRows::kRespirationHYPOPNEA,
             EventSubtypeRows::kRespirationAIRSTOPToAIRLIMITED, EventSubtypeRows::kRespirationAPN,
             EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5,
             EventSubtypeRows::kECGBradycardiaToUserdefined5);

} // namespace

CJ8PlusEventTypeToSubTypeDao::CJ8PlusEventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("J8PlusEventTypeToSubTypeDao", path) {}

int CJ8PlusEventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
