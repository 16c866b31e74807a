/*
 * Supplies the main window's lookup tables, mapping command ids to spans, stages and languages and
 * back. The span functions read the curve controller's table, so menu position and command offset
 * are the same index. The stage functions share one fixed table, while the panel and the hot keys
 * choose between the two R commands by recorder model.
 */
#include "acquisition/frame/FrameTables.h"

#include "acquisition/frame/FrameIds.h"
#include "foundation/devicemodels/DeviceModels.h"
#include "suitecommon/review/CCurveController.h"

namespace QEL::DAq::Frame {

using QEL::VY7::Common::CCurveController;

std::vector<SpanEntry> FrameTables::SpanMenu(int current) {
    std::vector<SpanEntry> out;
    for (const auto& span : CCurveController::CurveSpan)
        out.push_back({span.Milliseconds, span.TextKey, span.Milliseconds == current});
    return out;
}

std::string FrameTables::SpanLabelKey(int milliseconds) {
    const char* key = CCurveController::SpanTextKey(milliseconds);
    return key != nullptr ? key : std::string();
}

// With a first id of 2124, command 2131 is index 7 of the table. The lower bound is tested first
// because the unsigned subtraction would wrap for a smaller id.
int FrameTables::SpanOfCommand(Win32::UINT id, Win32::UINT firstId) {
    if (id < firstId || id >= firstId + CCurveController::kCurveSpanCount)
        return -1;
    return CCurveController::CurveSpan[id - firstId].Milliseconds;
}

// Built on the first call and kept until exit, so the pointers FindStage returns stay valid.
const std::vector<StageCommand>& FrameTables::StageCommands() {
    static const std::vector<StageCommand> table = {
        {ID_STAGE_W, 6, 0x202, 2},        {ID_STAGE_N1, 7, 0x206, 6}, {ID_STAGE_N2, 8, 0x207, 7},
        {ID_STAGE_N3, 9, 0x208, 8},       {ID_STAGE_R, 11, 0x204, 4}, {ID_STAGE_R_J8, 12, 0x204, 4},
        {ID_STAGE_UNSCORED, 13, 0x201, 1}};
    return table;
}

const StageCommand* FrameTables::FindStage(Win32::UINT id) {
    for (const auto& s : StageCommands()) {
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

std::vector<Win32::UINT> FrameTables::StagePanel(unsigned modelCode) {
    std::vector<Win32::UINT> ids{ID_STAGE_W};
    if (IsVY7J8Elite(modelCode) || IsVY7J8Pro(modelCode)) {
        ids.insert(ids.end(), {ID_STAGE_N1, ID_STAGE_N2, ID_STAGE_N3, ID_STAGE_R});
    } else if (IsVY7J8(modelCode) || IsVY7J8Plus(modelCode)) {
        ids.push_back(ID_STAGE_R_J8);
    }
    ids.push_back(ID_STAGE_UNSCORED);
    return ids;
}

// Takes the stage number as stored, not the element key: 7 gives N2.
Win32::UINT FrameTables::StageHotKeyCommand(int stage, unsigned modelCode) {
    switch (stage) {
        case 1:
            return ID_STAGE_UNSCORED;
        case 2:
            return ID_STAGE_W;
        case 4:
            return modelCode == 0x60003 || modelCode == 0x60004 ? ID_STAGE_R : ID_STAGE_R_J8;
        case 6:
            return ID_STAGE_N1;
        case 7:
            return ID_STAGE_N2;
        case 8:
            return ID_STAGE_N3;
        default:
            return 0;
    }
}

std::vector<LanguageEntry>
FrameTables::LanguageMenu(const std::vector<std::pair<int, std::string>>& languages) {
    std::vector<LanguageEntry> out;
    for (const auto& [order, text] : languages) {
        if (static_cast<int>(out.size()) >= kMaxLanguageEntries)
            break;
        // The id follows the library's order value, not the position in the list, so a gap in the
        // orders leaves a gap in the ids.
        out.push_back({ID_LANGUAGE_FIRST + static_cast<Win32::UINT>(order), text});
    }
    return out;
}

} // namespace QEL::DAq::Frame
