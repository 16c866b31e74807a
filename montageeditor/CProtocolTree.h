#pragma once
// The electrode tree of the montage editor as plain data: items with a text,
// a tick and children, addressed by id. The editor's dialog mirrors it into
// its tree control; tests and tools drive it without a window.

#include "montageeditor/montageeditor_export.h"

#include <string>
#include <string_view>
#include <vector>

namespace QEL::VY7::Montage {

struct ProtocolTreeItem {
    std::string text;
    bool checked = false;
    bool expanded = false;
    // -1 for a top-level item.
    int parent = -1;
    std::vector<int> children;
};

class MONTAGEEDITOR_EXPORT CProtocolTree {
public:
    static constexpr int kNone = -1;

    void Clear();
    // Appends an item under `parent` (kNone: top level) and returns its id.
    int InsertItem(std::string text, int parent);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsValid(int item) const { return item >= 0 && item < GetCount(); }
    const ProtocolTreeItem& GetItem(int item) const { return m_items.at(static_cast<std::size_t>(item)); }
    // Top-level items for kNone.
    const std::vector<int>& GetChildren(int item) const;

    bool GetCheck(int item) const { return IsValid(item) && GetItem(item).checked; }
    void SetCheck(int item, bool checked);
    void Expand(int item);

    // The first child of `parent` (kNone: top level) with exactly that text.
    int FindChild(int parent, std::string_view text) const;
    // The first item with exactly that text, parents before children.
    int FindItem(std::string_view text) const;

private:
    std::vector<ProtocolTreeItem> m_items;
    std::vector<int> m_topLevel;
};

} // namespace QEL::VY7::Montage
