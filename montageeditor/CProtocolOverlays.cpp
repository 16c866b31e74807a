/*
 * Decides which pictures lie over the body drawing and where, from one fixed table. The editor
 * passes each rule with its flags to IsShown and keeps the answers under the table's index, while
 * Place scales a rule's rectangle to a given frame. Nothing here holds state.
 */
#include "montageeditor/CProtocolOverlays.h"

namespace QEL::VY7::Montage {

namespace {

constexpr bool kWhite = true;
constexpr bool kOpaque = false;

// clang-format off
constexpr std::array<OverlayRule, CProtocolOverlays::kCount> kRules = {{
    {17009, -1, -1, kOpaque, {0, 0, 1270, 840}},      // body drawing
    {17010, -1, -1, kWhite, {297, 177, 158, 163}},    // main unit
    {17011, 0, -1, kWhite, {331, 94, 94, 212}},       // Flow
    {17012, 1, -1, kWhite, {370, 170, 35, 138}},      // Sound
    {17013, 2, -1, kWhite, {331, 91, 95, 214}},       // Flow-T
    {17014, 3, -1, kWhite, {287, 246, 179, 52}},      // Chest
    {17015, 4, -1, kWhite, {310, 288, 133, 95}},      // Abdomen
    {17016, 5, -1, kWhite, {411, 320, 114, 201}},     // SpO2
    {17017, 6, -1, kWhite, {33, 88, 391, 225}},       // CPAP
    {17018, 7, -1, kWhite, {326, 24, 122, 282}},      // ECG
    {17019, 8, -1, kWhite, {388, 220, 58, 86}},       // EEG
    {17020, 3, 4, kOpaque, {775, 470, 58, 82}},
    {17021, 2, -1, kOpaque, {725, 455, 40, 98}},
    {17022, 1, -1, kOpaque, {693, 455, 40, 98}},
    {17023, 0, 6, kOpaque, {653, 522, 36, 31}},
    {17024, 7, -1, kOpaque, {888, 82, 222, 470}},
    {17025, 8, -1, kOpaque, {889, 45, 295, 507}},
    {17026, 8, -1, kOpaque, {600, 50, 197, 212}},
    {17027, 10, -1, kWhite, {400, 258, 35, 458}},     // L1+-L1-
    {17028, 11, -1, kWhite, {320, 256, 125, 456}},    // L2+-L2-
    {17029, 12, -1, kWhite, {297, 196, 174, 33}},     // LA-RA
    {17030, 13, -1, kWhite, {300, 202, 178, 188}},    // LL-RA
    {17031, 14, -1, kWhite, {365, 156, 76, 74}},      // EMG+-EMG-
}};
// clang-format on

bool FlagSet(const CProtocolOverlays::Flags& flags, int flag) {
    // Flag -1 counts as not set, so a rule with one flag needs no special case.
    return flag >= 0 && flag < kPictureFlagCount && flags[static_cast<std::size_t>(flag)] != 0;
}

} // namespace

// The position in the table is also the index IsOverlayShown takes, so inserting a rule shifts the
// later ones.
const std::array<OverlayRule, CProtocolOverlays::kCount>& CProtocolOverlays::GetRules() {
    return kRules;
}

bool CProtocolOverlays::IsShown(const OverlayRule& rule, const Flags& flags) {
    // Needed because two flags of -1 would otherwise both read as not set and hide the picture.
    if (rule.flag < 0 && rule.otherFlag < 0)
        return true;
    return FlagSet(flags, rule.flag) || FlagSet(flags, rule.otherFlag);
}

OverlayRect CProtocolOverlays::Place(const OverlayRule& rule, int frameX, int frameY, int frameWidth,
                                     int frameHeight) {
    const OverlayRect& r = rule.reference;
    // Dividing first would give 0 for frames smaller than the reference. In a 635 x 420 frame at
    // (10, 20), the Flow rectangle (331, 94, 94, 212) becomes (175, 67, 47, 106); the frame's
    // offset is added unscaled.
    return {frameX + frameWidth * r.x / kReferenceWidth, frameY + frameHeight * r.y / kReferenceHeight,
            frameWidth * r.width / kReferenceWidth, frameHeight * r.height / kReferenceHeight};
}

} // namespace QEL::VY7::Montage
