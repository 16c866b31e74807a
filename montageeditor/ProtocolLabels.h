#pragma once
// The fixed vocabulary of montages: the labels the editor writes into
// "Protocol.xml", the captions of its electrode tree, its tool-bar commands
// and the channel codes every montage records. Texts are UTF-8.

#include <array>
#include <cstdint>
#include <string_view>

namespace QEL::VY7::Montage {

// Group 1 ("Main") of every model.
inline constexpr std::array<std::string_view, 6> kMainLabels = {"Flow",         "Sound",          "Flow-T",
                                                                "Chest-Effort", "Abdomen-Effort", "SPO2"};
// Group 3 ("Elite_EEG") of the J8 Elite.
inline constexpr std::array<std::string_view, 7> kEliteLabels = {"C4-M1",     "C3-M2",   "E1-M2",    "E2-M2",
                                                                 "ECG+-ECG-", "L1+-L1-", "EMG+-EMG-"};
// Group 4 ("Pro_EEG") of the J8 Pro.
inline constexpr std::array<std::string_view, 16> kProLabels = {
    "C4-M1", "C3-M2", "F3-M2",   "F4-M1",   "O1-M2",     "O2-M1", "E1-M2", "E2-M2",
    "LA-RA", "LL-RA", "L1+-L1-", "L2+-L2-", "EMG+-EMG-", "X1-M2", "X2-M1", "X3+-X3-"};
// Group 2 ("ECG") of the J8 Plus.
inline constexpr std::array<std::string_view, 3> kPlusEcgLabels = {"LA-RA", "LL-RA", "V-RA"};
// Tool-bar buttons and picture flags 0 to 8, in this order.
inline constexpr std::array<std::string_view, 9> kToolbarLabels = {
    "Flow", "Sound", "Flow-T", "Chest-Effort", "Abdomen-Effort", "SPO2", "CPAP", "ECG", "EEG"};
// Limb and muscle pictures: picture flags 10 to 14.
inline constexpr std::array<std::string_view, 5> kLimbLabels = {"L1+-L1-", "L2+-L2-", "LA-RA", "LL-RA",
                                                                "EMG+-EMG-"};

// Indexes into kToolbarLabels (and picture flags) that the editor's rules name.
inline constexpr int kFlagFlow = 0;
inline constexpr int kFlagFlowT = 2;
inline constexpr int kFlagCpap = 6;
inline constexpr int kFlagEcg = 7;
inline constexpr int kFlagEeg = 8;
inline constexpr int kFirstLimbFlag = 10;
inline constexpr int kPictureFlagCount = 20;

// The label of the CPAP group (group 5) and the tree item of the ventilator.
inline constexpr std::string_view kCpapLabel = "CPAP";
// Captions of the electrode tree: they stand for groups of labels and are
// never labels themselves. The tree's items are known by them, and montage
// files written by earlier editors may hold them among their labels, so they
// stay as those files spell them; the window shows the root and the main unit
// in the program's language (TreeCaptionKey).
inline constexpr std::string_view kTreeRootCaption = "选择电极";
inline constexpr std::string_view kMainUnitCaption = "主机";
inline constexpr std::string_view kEcgCaption = "ECG";
inline constexpr std::string_view kEegCaption = "EEG";
// The language key of the text a tree item shows; empty where it shows its own text.
constexpr std::string_view TreeCaptionKey(std::string_view text) {
    if (text == kTreeRootCaption)
        return "montageeditor_tree_root";
    if (text == kMainUnitCaption)
        return "montageeditor_tree_main_unit";
    return {};
}

// Names the editor gives the elements of a new montage.
inline constexpr std::string_view kProtocolElementName = "Protocol";
inline constexpr std::array<std::string_view, 4> kGroupElementNames = {"Main", "ECG", "Elite_EEG", "Pro_EEG"};
inline constexpr int kGroupCount = 5;

// Tool-bar command ids, one per entry of kToolbarLabels.
inline constexpr int kFirstToolbarCommand = 32782;

// Channel codes the reader adds by rule.
inline constexpr std::uint32_t kCodeBodyPosition = 19;
inline constexpr std::uint32_t kCodeSpO2 = 21;
inline constexpr std::uint32_t kCodePulseRate = 31;
inline constexpr std::uint32_t kCodePulseWave = 12;
inline constexpr std::uint32_t kCodeFlow = 6;
inline constexpr std::uint32_t kCodeSnore = 18;
inline constexpr std::uint32_t kCodeCpapPressure = 16;

// The montage file inside the protocol folder.
inline constexpr std::string_view kProtocolFileName = "Protocol.xml";

} // namespace QEL::VY7::Montage
