#pragma once
// Logic of the ECG event page: the ECG sub-types' display, the heart-rate
// thresholds of tachycardia and bradycardia, the longest pause, the criteria
// of a wide- or narrow-QRS tachycardia run and the ECG channel that the
// detection analyses. Display changes send 0x700, then a channel change 0x700.

#include "suitecommon/rules/CChannelChoice.h"
#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <array>
#include <string>

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CECGEventRuleLogic : public CRulePageLogic {
public:
    static constexpr int kGridId = 7184;
    static constexpr int kChannelCombo = 7216;
    static constexpr int kMainType = 7;
    static constexpr unsigned kDisplayCode = 0x700;
    static constexpr unsigned kWaveCode = 0x700;

    // The six edits in check order.
    enum Field { Tachycardia, Bradycardia, Pause, Beats, HeartRate, QrsWidth };
    static constexpr int kFieldCount = 6;
    struct FieldSpec {
        int label;
        int edit;
        int unit;
        const char* caption;
        const char* unitKey;
        int low;
        int high;
        int maxLength;
    };
    static const FieldSpec& Spec(Field field);

    using CRulePageLogic::CRulePageLogic;

    void Load();
    CSubTypeGrid& Grid() { return m_grid; }
    CChannelChoice& Channel() { return m_channel; }
    const std::string& Text(Field field) const { return m_texts[field]; }
    void SetText(Field field, const std::string& text) { m_texts[field] = text; }

    bool Check() override;
    bool HasChanged() const override;
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    int RuleValue(Field field) const;

    CSubTypeGrid m_grid;
    CChannelChoice m_channel;
    std::array<std::string, kFieldCount> m_texts;
    std::array<int, kFieldCount> m_accepted{};
};

} // namespace QEL::VY7::Common::Rules
