#pragma once
// Logic of the respiration page: the respiratory sub-types' display, the
// apnea and hypopnea thresholds, the shortest and longest event, whether SpO2
// is included, and which respiratory channels the detection uses (any
// number, as check boxes). Channel changes are written without a
// notification; display changes send 0x500.

#include "suitecommon/rules/CChannelBoxes.h"
#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <array>
#include <string>

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CRespiratoryRuleLogic : public CRulePageLogic {
public:
    static constexpr int kGridId = 7122;
    static constexpr int kApneaEdit = 7104;
    static constexpr int kHypopneaEdit = 7105;
    static constexpr int kMinEdit = 7107;
    static constexpr int kMaxEdit = 7108;
    static constexpr int kSpO2Box = 7115;
    static constexpr int kFirstChannelBox = 120;
    static constexpr int kMainType = 5;
    static constexpr unsigned kDisplayCode = 0x500;

    // The four edits in check order.
    enum Field { Apnea, Hypopnea, MinTime, MaxTime };
    struct FieldSpec {
        int edit;
        const char* caption;
        int low;
        int high;
        int maxLength;
    };
    static const FieldSpec& Spec(Field field);

    using CRulePageLogic::CRulePageLogic;

    void Load();
    CSubTypeGrid& Grid() { return m_grid; }
    CChannelBoxes& Channels() { return m_channels; }
    const std::string& Text(Field field) const { return m_texts[field]; }
    void SetText(Field field, const std::string& text) { m_texts[field] = text; }
    bool IncludeSpO2() const { return m_includeSpO2; }
    void SetIncludeSpO2(bool on) { m_includeSpO2 = on; }

    bool Check() override;
    bool HasChanged() const override;
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    int RuleValue(Field field) const;

    CSubTypeGrid m_grid;
    CChannelBoxes m_channels;
    std::array<std::string, 4> m_texts;
    std::array<int, 4> m_accepted{};
    bool m_includeSpO2 = false;
};

} // namespace QEL::VY7::Common::Rules
