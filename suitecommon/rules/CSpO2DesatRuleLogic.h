#pragma once
// Logic of the SpO2 desaturation page: the SpO2 sub-types' display, the drop
// that makes a desaturation and its shortest and longest duration. Display
// changes send 0x400; the rule alone notifies nobody.

#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <array>
#include <string>

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CSpO2DesatRuleLogic : public CRulePageLogic {
public:
    static constexpr int kGridId = 7132;
    static constexpr int kDropEdit = 7124;
    static constexpr int kMinEdit = 7127;
    static constexpr int kMaxEdit = 7130;
    static constexpr int kMainType = 4;
    static constexpr unsigned kDisplayCode = 0x400;

    enum Field { Drop, MinTime, MaxTime };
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
    const std::string& Text(Field field) const { return m_texts[field]; }
    void SetText(Field field, const std::string& text) { m_texts[field] = text; }

    bool Check() override;
    bool HasChanged() const override;
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    int RuleValue(Field field) const;

    CSubTypeGrid m_grid;
    std::array<std::string, 3> m_texts;
    std::array<int, 3> m_accepted{};
};

} // namespace QEL::VY7::Common::Rules
