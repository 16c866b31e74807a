#pragma once
// A property list: groups of named values edited in place, with a
// description area under the list.
//
// When the user changes a value the owner's change handler is asked; when it
// refuses, the previous value comes back. Accepted changes are announced with
// propertyChanged. GUI thread only.

#include "foundation/uitoolkit/CIUpdateUI.h"
#include "platform/ui/CPropertyItem.h"
#include "platform/ui/platformui_export.h"

#include <QWidget>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;
class QLabel;

namespace QEL::UI {

class PLATFORMUI_EXPORT CPropertyList : public QWidget, public Util::UI::CIUpdateUI {
    Q_OBJECT
public:
    // Returns false to refuse the change; `previous` is the value before it.
    using ChangeHandler = std::function<bool(CPropertyItem& item, const QVariant& previous)>;

    explicit CPropertyList(QWidget* parent = nullptr);

    // Adds a top-level item (usually a group); the list takes ownership.
    CPropertyItem* AddProperty(CPropertyItem* item, bool expanded = true);
    void RemoveAll();
    int GetPropertyCount() const;
    CPropertyItem* GetProperty(int index) const;
    // The item with this data value anywhere in the tree, or null.
    CPropertyItem* FindItemByData(std::uintptr_t data) const;

    void SetChangeHandler(ChangeHandler handler) { m_changeHandler = std::move(handler); }

    void EnableDescriptionArea(bool enable);
    void EnableHeader(bool enable);
    void SetCurSel(CPropertyItem* item);
    CPropertyItem* GetCurSel() const;
    // The texts the description area shows now.
    std::string GetDescriptionName() const;
    std::string GetDescriptionText() const;

    QTreeWidget* GetTree() const { return m_tree; }

    // Changes a value as the user would: the owner is asked, and a refusal
    // restores the previous value. Returns whether the change stands.
    bool ChangeValue(CPropertyItem* item, const QVariant& value);

    void UpdateUI() override;

Q_SIGNALS:
    void propertyChanged(QEL::UI::CPropertyItem* item);

private:
    void ShowDescription();
    void OnItemChanged(QTreeWidgetItem* item, int column);

    QTreeWidget* m_tree = nullptr;
    QLabel* m_descriptionName = nullptr;
    QLabel* m_descriptionText = nullptr;
    QWidget* m_descriptionArea = nullptr;
    ChangeHandler m_changeHandler;
    bool m_committing = false;
};

} // namespace QEL::UI
