/*
 * Puts together the J8 event subtype rows from shared blocks and lets the inherited
 * CreateWithDefaultRows write them.
 */
#include "studystore/CJ8EventTypeToSubTypeDao.h"

#include "studystore/internal/EventSubtypeRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The shortest of the three J8 family lists: the Plus list is these seven blocks and an ECG block,
// and the Elite list contains them too.
constexpr auto kDefaultRows =
    JoinRows(EventSubtypeRows::kBadDataBadData, EventSubtypeRows::kSpO2SPO2ToUserdefined5,
             EventSubtypeRows::kRespirationOSAToMixSA, EventSubtypeRows::kRespirationHYPOPNEA,
             EventSubtypeRows::kRespirationAIRSTOPToAIRLIMITED, EventSubtypeRows::kRespirationAPN,
             EventSubtypeRows::kRespirationUserdefined1ToSnoreUserdefined5);

} // namespace

CJ8EventTypeToSubTypeDao::CJ8EventTypeToSubTypeDao(const std::filesystem::path& path)
    : CEventTypeToSubTypeDao("J8EventTypeToSubTypeDao", path) {}

int CJ8EventTypeToSubTypeDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
