/*
 * Shows property items in a two-column tree, with a panel below that describes the current row.
 * ChangeValue stores a new value, lets an optional handler refuse it, puts the old value back on
 * refusal, and emits propertyChanged only on success. Rewriting an item makes the tree report
 * itemChanged, so m_committing is raised while ChangeValue or UpdateUI does so, and OnItemChanged
 * then stands aside. The panel holds copies of the texts, which is why ShowDescription runs again
 * after a change of selection, language or content.
 */
#include "platform/ui/CPropertyList.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/internal/CPropertyDelegate.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace QEL::UI {

namespace {

// Searches depth first, a parent before its children, and returns the first match when data values
// repeat. An item of another class is skipped together with what lies below it.
CPropertyItem* FindIn(QTreeWidgetItem* parent, std::uintptr_t data) {
    for (int i = 0; i < parent->childCount(); ++i) {
        auto* item = dynamic_cast<CPropertyItem*>(parent->child(i));
        if (!item)
            continue;
        if (item->GetData() == data)
            return item;
        if (CPropertyItem* found = FindIn(item, data))
            return found;
    }
    return nullptr;
}

} // namespace

CPropertyList::CPropertyList(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(2);
    m_tree->setAlternatingRowColors(true);
    m_tree->setRootIsDecorated(true);
    // An editable row opens its editor as soon as it becomes current, without a double-click.
    m_tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->resizeSection(0, 140);
    m_tree->setItemDelegate(new CPropertyDelegate(this, m_tree));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree, 1);

    // Name and text share one widget, so EnableDescriptionArea hides both at once and the layout
    // gives their room to the tree.
    m_descriptionArea = new QWidget(this);
    auto* descriptionLayout = new QVBoxLayout(m_descriptionArea);
    descriptionLayout->setContentsMargins(4, 2, 4, 2);
    m_descriptionName = new QLabel(m_descriptionArea);
    QFont bold = m_descriptionName->font();
    bold.setBold(true);
    m_descriptionName->setFont(bold);
    m_descriptionText = new QLabel(m_descriptionArea);
    m_descriptionText->setWordWrap(true);
    descriptionLayout->addWidget(m_descriptionName);
    descriptionLayout->addWidget(m_descriptionText);
    descriptionLayout->addStretch(1);
    m_descriptionArea->setMinimumHeight(56);
    layout->addWidget(m_descriptionArea);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { ShowDescription(); });
    connect(m_tree, &QTreeWidget::itemChanged, this, &CPropertyList::OnItemChanged);
    // Must come last: it fills the header and the labels created above.
    UpdateUI();
}

CPropertyItem* CPropertyList::AddProperty(CPropertyItem* item, bool expanded) {
    // The item must be in the tree first, because expanding and spanning are kept by the view and
    // do nothing for an item outside it. The tree owns the item from here on.
    m_tree->addTopLevelItem(item);
    item->setExpanded(expanded);
    if (item->GetKind() == PropertyKind::Group)
        item->setFirstColumnSpanned(true);
    return item;
}

void CPropertyList::RemoveAll() {
    m_tree->clear();
    // No item is current any more, so this empties both labels instead of leaving a deleted item's
    // texts.
    ShowDescription();
}

int CPropertyList::GetPropertyCount() const {
    return m_tree->topLevelItemCount();
}

// An index out of range gives null.
CPropertyItem* CPropertyList::GetProperty(int index) const {
    return dynamic_cast<CPropertyItem*>(m_tree->topLevelItem(index));
}

CPropertyItem* CPropertyList::FindItemByData(std::uintptr_t data) const {
    return FindIn(m_tree->invisibleRootItem(), data);
}

void CPropertyList::EnableDescriptionArea(bool enable) {
    m_descriptionArea->setVisible(enable);
}

void CPropertyList::EnableHeader(bool enable) {
    m_tree->setHeaderHidden(!enable);
}

void CPropertyList::SetCurSel(CPropertyItem* item) {
    // Column 1 makes the value cell current, not the name.
    m_tree->setCurrentItem(item, 1);
}

CPropertyItem* CPropertyList::GetCurSel() const {
    return dynamic_cast<CPropertyItem*>(m_tree->currentItem());
}

std::string CPropertyList::GetDescriptionName() const {
    return m_descriptionName->text().toStdString();
}

std::string CPropertyList::GetDescriptionText() const {
    return m_descriptionText->text().toStdString();
}

// True means that the item now holds the asked value, also when it held it before; in that case
// neither the handler nor the signal runs. If 5 should become 7 and the handler refuses, the item
// goes 5, 7, 5 and the result is false.
bool CPropertyList::ChangeValue(CPropertyItem* item, const QVariant& value) {
    if (!item || item->IsReadOnly() || item->GetKind() == PropertyKind::Group)
        return false;
    const QVariant previous = item->GetValue();
    if (previous == value)
        return true;
    // Stays raised through the handler and the way back, so the check boxes redrawn meanwhile are
    // not taken for clicks.
    m_committing = true;
    item->SetValue(value);
    // The handler finds the new value already in the item and gets the old one as its argument.
    // Without a handler the change is accepted.
    const bool accepted = !m_changeHandler || m_changeHandler(*item, previous);
    if (!accepted)
        item->SetValue(previous);
    // Lowered before the signal, so a slot runs with the list back in its normal state.
    m_committing = false;
    if (accepted)
        Q_EMIT propertyChanged(item);
    return accepted;
}

void CPropertyList::OnItemChanged(QTreeWidgetItem* treeItem, int column) {
    // Only a click on a check item's box arrives here as a user change; text
    // edits come through the delegate.
    auto* item = dynamic_cast<CPropertyItem*>(treeItem);
    if (m_committing || !item || column != 1 || item->GetKind() != PropertyKind::Check)
        return;
    const bool ticked = item->checkState(1) == Qt::Checked;
    // After a click the box is already flipped while the value is still old; when the two agree
    // there is nothing to do. If ChangeValue refuses, restoring the value redraws the old tick.
    if (ticked != item->IsChecked())
        ChangeValue(item, ticked);
}

void CPropertyList::ShowDescription() {
    const CPropertyItem* item = GetCurSel();
    m_descriptionName->setText(item ? QString::fromStdString(item->GetName()) : QString());
    m_descriptionText->setText(item ? QString::fromStdString(item->GetDescription()) : QString());
}

void CPropertyList::UpdateUI() {
    m_tree->setHeaderLabels({QString::fromStdString(LANGPACK::Tr("ui_prop_header_name")),
                             QString::fromStdString(LANGPACK::Tr("ui_prop_header_value"))});
    // The items rewrite their texts and boxes below, which must not count as user changes.
    m_committing = true;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (auto* item = dynamic_cast<CPropertyItem*>(m_tree->topLevelItem(i)))
            item->UpdateUI();
    }
    m_committing = false;
    ShowDescription();
}

} // namespace QEL::UI
