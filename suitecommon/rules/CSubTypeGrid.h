#pragma once
// The display grid of a rule page: one row per catalogue record (sub-type,
// label, colour), bound to the record's sub-type number rather than to its
// address, so rows survive any change of the list they were read from.
//
// A label that equals the translated default text is stored empty, so the row
// keeps following the language.

#include "platform/langpack/CQelLangPack.h"
#include "suitecommon/rules/CRulePageSurface.h"

#include <string>
#include <vector>

namespace QEL::VY7::Common::Rules {

struct SubTypeRow {
    int subType = 0;
    // Column 0: the translated default text (not editable).
    std::string kind;
    // Column 1: the user label, or the default text where none is set.
    std::string label;
    // Column 2: COLORREF.
    int colour = 0;
};

class CSubTypeGrid {
public:
    static constexpr int kKindColumn = 0;
    static constexpr int kLabelColumn = 1;
    static constexpr int kColourColumn = 2;

    template <typename Record>
    void Fill(const std::vector<Record>& records) {
        m_rows.clear();
        for (const auto& record : records)
            m_rows.push_back(RowOf(record));
        m_changed = false;
    }
    template <typename Record>
    static SubTypeRow RowOf(const Record& record) {
        SubTypeRow row;
        row.subType = record.EventType_SubtypeNumber;
        row.kind = QEL::LANGPACK::Tr(record.EventType_SubtypeLabelIni);
        row.label = record.EventType_SubtypeLabel.empty() ? row.kind : record.EventType_SubtypeLabel;
        row.colour = record.EventType_SubtypeColor;
        return row;
    }

    const std::vector<SubTypeRow>& Rows() const { return m_rows; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    // Edits from the window; each marks the grid changed.
    void SetLabel(int row, const std::string& text) {
        if (row >= 0 && row < RowCount()) {
            m_rows[static_cast<std::size_t>(row)].label = text;
            m_changed = true;
        }
    }
    void SetColour(int row, int colour) {
        if (row >= 0 && row < RowCount()) {
            m_rows[static_cast<std::size_t>(row)].colour = colour;
            m_changed = true;
        }
    }
    bool Changed() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

    // The first row whose label is blank; -1 when none.
    int FirstEmptyLabel() const {
        for (int i = 0; i < RowCount(); ++i)
            if (TrimText(m_rows[static_cast<std::size_t>(i)].label).empty())
                return i;
        return -1;
    }

    // A copy of `records` with the rows' labels and colours applied.
    template <typename Record>
    std::vector<Record> Applied(const std::vector<Record>& records) const {
        std::vector<Record> out = records;
        for (auto& record : out) {
            for (const auto& row : m_rows) {
                if (row.subType != record.EventType_SubtypeNumber)
                    continue;
                const std::string label = TrimText(row.label);
                record.EventType_SubtypeLabel = label == row.kind ? std::string() : label;
                record.EventType_SubtypeColor = row.colour;
                break;
            }
        }
        return out;
    }

private:
    std::vector<SubTypeRow> m_rows;
    bool m_changed = false;
};

} // namespace QEL::VY7::Common::Rules
