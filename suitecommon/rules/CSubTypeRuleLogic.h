#pragma once
// Logic of the pages that show one event kind's sub-types (label, colour) and,
// on some, the channel that feeds its detection: arousal, eye movement,
// characteristic wave, snore (also the detection's sensitivity) and the
// technician notes (the property-4 markers of the marker catalogue).

#include "suitecommon/rules/CChannelChoice.h"
#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CRuleSheetTree.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <string>

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CSubTypeRuleLogic : public CRulePageLogic {
public:
    // Control ids of the snore sensitivity edit and its bounds.
    static constexpr int kSensitivityEdit = 7138;
    static constexpr int kSensitivityMin = 1;
    static constexpr int kSensitivityMax = 100;

    // `page`: Arousal, EyeMovement, Character, Snore or TechnicianNotes.
    CSubTypeRuleLogic(RulePage page, unsigned model, std::filesystem::path dbPath, CAnalysisRules* rules,
                      CIAnalysisRuleHandler* handler, CRulePageSurface* surface);

    // Reads the rows, channel lists and sensitivity from the shared rules.
    void Load();

    RulePage Page() const { return m_page; }
    int GridId() const;
    unsigned MainType() const;
    CSubTypeGrid& Grid() { return m_grid; }
    // The channel lists: arousal and snore one, characteristic wave two
    // (K-complex first, then spindle), the others none.
    int ChannelListCount() const;
    CChannelChoice& ChannelList(int index) { return index == 0 ? m_first : m_second; }
    bool HasSensitivity() const { return m_page == RulePage::Snore; }
    const std::string& SensitivityText() const { return m_sensitivityText; }
    void SetSensitivityText(const std::string& text) { m_sensitivityText = text; }

    bool Check() override;
    bool HasChanged() const override;
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    bool WriteSubTypes(WriteChain& chain);
    bool WriteChannels(WriteChain& chain, std::vector<unsigned>& codes);

    RulePage m_page;
    CSubTypeGrid m_grid;
    CChannelChoice m_first;
    CChannelChoice m_second;
    std::string m_sensitivityText;
    int m_sensitivity = 0;
};

} // namespace QEL::VY7::Common::Rules
