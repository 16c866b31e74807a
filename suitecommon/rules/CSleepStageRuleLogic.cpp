/*
 * Holds an editable copy of the sleep stages and writes it back as a whole. Load fills the rows
 * from the shared rules, the setters change only those rows, Check validates them, and
 * SetInfoToSignalDB merges them into a copy of the stage list for the database. The shared rules
 * take that copy only once the write has succeeded. One flag, m_changed, steers the later steps:
 * while it is clear, both Check and the write return true at once.
 */
#include "suitecommon/rules/CSleepStageRuleLogic.h"

#include "foundation/devicemodels/DeviceModels.h"
#include "platform/langpack/CQelLangPack.h"
#include "studystore/CSleepStageInfoDao.h"
#include "suitecommon/review/CAnalysisRules.h"

namespace QEL::VY7::Common::Rules {

bool CSleepStageRuleLogic::IsStandardModel(unsigned model) {
    return IsVY7J8Elite(model) || IsVY7J8Pro(model);
}

const char* CSleepStageRuleLogic::CaptionKeyFor(unsigned model) {
    return IsStandardModel(model) ? "MODEL_PROPERTY_SHEET_SleepStage" : "MODEL_PROPERTY_SHEET_SleepWeek";
}

void CSleepStageRuleLogic::Load() {
    m_rows.clear();
    for (const auto& info : Rules()->m_stageInfos) {
        // Skipping the baseline means a row index is not an index into m_stageInfos; the write
        // therefore matches by stage number.
        if (info.IsBaseline == 1)
            continue;
        std::string key = "SLEEPSTAGE_SUBTYPE_" + info.SleepType_Subtype;
        if (IsStandard())
            key += "_STANDARD";
        m_rows.push_back({info.SleepType_SubtypeNumber, QEL::LANGPACK::Tr(key), info.SleepType_SubtypeLabel,
                          info.SleepType_SubtypeColor, info.SleepType_SubtypeShortCutKey});
    }
    m_changed = false;
}

StageRow* CSleepStageRuleLogic::RowAt(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return nullptr;
    // Each setter passes through here, so any edit of a valid row counts as a change, even one
    // that sets the same value again. An index out of range changes nothing.
    m_changed = true;
    return &m_rows[static_cast<std::size_t>(row)];
}

void CSleepStageRuleLogic::SetLabel(int row, const std::string& text) {
    if (auto* r = RowAt(row))
        r->label = text;
}

void CSleepStageRuleLogic::SetColour(int row, int colour) {
    if (auto* r = RowAt(row))
        r->colour = colour;
}

void CSleepStageRuleLogic::SetShortcut(int row, const std::string& text) {
    if (auto* r = RowAt(row))
        r->shortcut = text;
}

bool CSleepStageRuleLogic::Check() {
    if (!m_changed)
        return true;
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
        const StageRow& row = m_rows[static_cast<std::size_t>(i)];
        const char* fault = nullptr;
        int column = kLabelColumn;
        if (TrimText(row.label).empty()) {
            // An empty shortcut is allowed; the limit is one character, not one byte, so a single
            // accented letter passes.
            fault = "ANALYSIS_Dlg_IDC_STATIC_LABEL_EMPTY";
        } else if (Utf8Length(TrimText(row.shortcut)) > 1) {
            fault = "ANALYSIS_SHORTCUT_KEY_TOO_LONG";
            column = kShortcutColumn;
        }
        if (fault != nullptr) {
            if (Surface() != nullptr)
                Surface()->ShowCellBalloon(kGridId, i, column, fault);
            return false;
        }
    }
    return true;
}

bool CSleepStageRuleLogic::SetInfoToSignalDB(const std::filesystem::path& path) {
    if (!m_changed)
        return true;
    // Working on a copy leaves the shared rules untouched if the write fails.
    auto stages = Rules()->m_stageInfos;
    for (auto& info : stages) {
        for (const auto& row : m_rows) {
            if (row.stage != info.SleepType_SubtypeNumber || info.IsBaseline == 1)
                continue;
            info.SleepType_SubtypeLabel = TrimText(row.label);
            info.SleepType_SubtypeColor = row.colour;
            info.SleepType_SubtypeShortCutKey = TrimText(row.shortcut);
            break;
        }
    }
    WriteChain chain(path);
    auto* dao = chain.Next<DAL::CSleepStageInfoDao>();
    // This is the page's only write, so a failure leaves no earlier step to undo; m_changed stays
    // set and the edit remains pending.
    if (dao == nullptr || dao->UpdateStageInfo(stages) != 1)
        return false;
    Rules()->m_stageInfos = std::move(stages);
    // Reloading brings the trimmed texts into the rows and clears m_changed, and it must follow
    // the assignment above because it reads the shared rules.
    Load();
    DisplayChanged(kDisplayCode);
    return true;
}

} // namespace QEL::VY7::Common::Rules
