#pragma once
// Logic of the leg-movement page: the leg-movement sub-types' display, the
// detection sensitivity, the shortest and longest single movement, the
// periodic series (least number of movements, shortest and longest
// interval) and which leg channels the detection uses (check boxes).
//
// Durations are typed in seconds and kept in whole milliseconds: the decimal
// text is read digit by digit and rounded (2.3 gives 2300), never through a
// float. Display changes send 0x800, then channel changes 0x800.

#include "suitecommon/rules/CChannelBoxes.h"
#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <array>
#include <string>

namespace QEL::VY7::Common::Rules {

class SUITECOMMON_EXPORT CPLMEventRuleLogic : public CRulePageLogic {
public:
    static constexpr int kGridId = 7160;
    static constexpr int kFirstChannelBox = 100;
    static constexpr int kMainType = 8;
    static constexpr unsigned kDisplayCode = 0x800;
    static constexpr unsigned kWaveCode = 0x800;

    // The six edits in check order.
    enum Field { Sensitivity, SingleMin, SingleMax, MinNumber, SeriesMin, SeriesMax };
    static constexpr int kFieldCount = 6;
    struct FieldSpec {
        int label;
        int edit;
        int unit;
        const char* caption;
        const char* unitKey;
        // In milliseconds for the four durations.
        int low;
        int high;
        int maxLength;
        // Typed in seconds, kept in milliseconds.
        bool seconds;
    };
    static const FieldSpec& Spec(Field field);
    // The interval of a field as its help text shows it ("[0.5, 10.0]", "[4, 9]").
    static std::string IntervalText(Field field);

    using CRulePageLogic::CRulePageLogic;

    void Load();
    CSubTypeGrid& Grid() { return m_grid; }
    CChannelBoxes& Channels() { return m_channels; }
    const std::string& Text(Field field) const { return m_texts[field]; }
    void SetText(Field field, const std::string& text) { m_texts[field] = text; }
    // The value a text is stored as (milliseconds for durations); false when
    // the text is no number.
    static bool StoredValue(Field field, const std::string& text, int& value);

    bool Check() override;
    bool HasChanged() const override;
    bool SetInfoToSignalDB(const std::filesystem::path& path) override;

private:
    int RuleValue(Field field) const;
    bool CheckField(Field field, int& value) const;

    CSubTypeGrid m_grid;
    CChannelBoxes m_channels;
    std::array<std::string, kFieldCount> m_texts;
    std::array<int, kFieldCount> m_accepted{};
};

} // namespace QEL::VY7::Common::Rules
