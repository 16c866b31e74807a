#pragma once
// Logic of the sleep-stage page: each stage's label, colour and one-character
// shortcut key. The baseline entry is not shown but written back unchanged.
// The analysis-range and stage-channel section stays off: never shown, never
// checked, never written.

#include "suitecommon/rules/CRulePageLogic.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common::Rules {

struct StageRow {
    int stage = 0;
    std::string kind;
    std::string label;
    int colour = 0;
    std::string shortcut;
};

class SUITECOMMON_EXPORT CSleepStageRuleLogic : public CRulePageLogic {
public:
    static constexpr int kGridId = 7087;
    static constexpr int kLabelColumn = 1;
    static constexpr int kColourColumn = 2;
    static constexpr int kShortcutColumn = 3;
    static constexpr unsigned kDisplayCode = 0x200;

    using CRulePageLogic::CRulePageLogic;

    void Load();
    // J8 Elite and J8 Pro name the stages by the scoring standard.
    bool IsStandard() const { return IsStandardModel(Model()); }
    const char* CaptionKey() const { return CaptionKeyFor(Model()); }
    static bool IsStandardModel(unsigned model);
    static const char* CaptionKeyFor(unsigned model);

    const std::vector<StageRow>& Rows() const { return m_rows; }
    void SetLabel(int row, const std::string& text);
    void SetColour(int row, int colour);
    void SetShortcut(int row, const std::string& text);
    bool Changed() const { return m_changed; }

    bool Check() override;
    bool HasChanged() const override { return m_changed; }
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    StageRow* RowAt(int row);

    std::vector<StageRow> m_rows;
    bool m_changed = false;
};

} // namespace QEL::VY7::Common::Rules
