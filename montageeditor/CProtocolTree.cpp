/*
 * Stores the tree as a flat vector in which an item's id is its index, with parent and child links
 * kept as ids. Items are only appended or cleared together, so ids stay valid until Clear.
 */
#include "montageeditor/CProtocolTree.h"

namespace QEL::VY7::Montage {

void CProtocolTree::Clear() {
    m_items.clear();
    m_topLevel.clear();
}

int CProtocolTree::InsertItem(std::string text, int parent) {
    const int id = GetCount();
    ProtocolTreeItem item;
    item.text = std::move(text);
    item.parent = IsValid(parent) ? parent : kNone;
    m_items.push_back(std::move(item));
    // Linked by index after the append, since growing the vector may move the parent.
    if (IsValid(parent))
        m_items[static_cast<std::size_t>(parent)].children.push_back(id);
    else
        m_topLevel.push_back(id);
    return id;
}

// An invalid id yields the top-level list, not an empty one. The reference does not outlast an
// insert or Clear.
const std::vector<int>& CProtocolTree::GetChildren(int item) const {
    return IsValid(item) ? GetItem(item).children : m_topLevel;
}

void CProtocolTree::SetCheck(int item, bool checked) {
    if (IsValid(item))
        m_items[static_cast<std::size_t>(item)].checked = checked;
}

void CProtocolTree::Expand(int item) {
    if (IsValid(item))
        m_items[static_cast<std::size_t>(item)].expanded = true;
}

int CProtocolTree::FindChild(int parent, std::string_view text) const {
    for (int child : GetChildren(parent)) {
        if (GetItem(child).text == text)
            return child;
    }
    return kNone;
}

int CProtocolTree::FindItem(std::string_view text) const {
    // Ids grow in insertion order; search depth-first to honour the tree order.
    std::vector<int> pending(m_topLevel.rbegin(), m_topLevel.rend());
    // The vector serves as a stack; pushing children in reverse makes the first child come off
    // first.
    while (!pending.empty()) {
        const int item = pending.back();
        pending.pop_back();
        if (GetItem(item).text == text)
            return item;
        const std::vector<int>& children = GetItem(item).children;
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return kNone;
}

} // namespace QEL::VY7::Montage
