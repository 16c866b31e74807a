/*
 * Supplies the default channels for each event type on the J8 Pro, joined at compile time and
 * passed by CreateTable to the inherited CreateWithDefaultRows.
 */
#include "studystore/CJ8ProEventWaveSelectDao.h"

#include "studystore/internal/EventWaveRows.h"
#include "studystore/internal/JoinRows.h"

#include <array>
#include <string_view>

namespace QEL::VY7::DAL {

namespace {

// The literal rows add the F3, F4, O1 and O2 channels to the arousal event and L2 to leg movement.
// Their channel numbers match the J8 Pro channel list, for example 1282 for F3-M2 and 3856 for L2,
// so renumbering a channel there means changing it here too.
constexpr auto kDefaultRows =
    JoinRows(EventWaveRows::kArousalC4M1ToC3M2,
             std::array<std::string_view, 4>{
                 "VALUES ('ArousalEvent', 3, 'F3-M2', 1282, 1, 0, 0, 0, 0)",
                 "VALUES ('ArousalEvent', 3, 'F4-M1', 1537, 1, 0, 0, 0, 0)",
                 "VALUES ('ArousalEvent', 3, 'O1-M2', 1794, 1, 0, 0, 0, 0)",
                 "VALUES ('ArousalEvent', 3, 'O2-M1', 2049, 1, 0, 0, 0, 0)",
             },
             EventWaveRows::kSpO2SpO2ToRespirationFlow, EventWaveRows::kRespirationFlowT,
             EventWaveRows::kRespirationChestToAbdomen, EventWaveRows::kECGLLRA, EventWaveRows::kECGLARA,
             EventWaveRows::kSnoreSnore, EventWaveRows::kSnoreSound, EventWaveRows::kLegMoveL1,
             std::array<std::string_view, 1>{
                 "VALUES ('LegMoveEvent', 8, 'L2+ - L2-', 3856, 1, 0, 1, 0, 1)",
             },
             EventWaveRows::kEyeMoveEOG1M2ToEOG2M2);

} // namespace

CJ8ProEventWaveSelectDao::CJ8ProEventWaveSelectDao(const std::filesystem::path& path)
    : CEventWaveSelectDao("J8ProEventWaveSelectDao", path) {}

int CJ8ProEventWaveSelectDao::CreateTable() {
    return CreateWithDefaultRows(kDefaultRows);
}

} // namespace QEL::VY7::DAL
