#include "platform/ui/CPropertyList.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/internal/CPropertyDelegate.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace QEL::UI {

namespace {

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
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(2);
    tree_->setAlternatingRowColors(true);
    tree_->setRootIsDecorated(true);
    tree_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    tree_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tree_->header()->setStretchLastSection(true);
    tree_->header()->resizeSection(0, 140);
    tree_->setItemDelegate(new CPropertyDelegate(this, tree_));
    tree_->setHeaderHidden(true);
    layout->addWidget(tree_, 1);

    descriptionArea_ = new QWidget(this);
    auto* descriptionLayout = new QVBoxLayout(descriptionArea_);
    descriptionLayout->setContentsMargins(4, 2, 4, 2);
    descriptionName_ = new QLabel(descriptionArea_);
    QFont bold = descriptionName_->font();
    bold.setBold(true);
    descriptionName_->setFont(bold);
    descriptionText_ = new QLabel(descriptionArea_);
    descriptionText_->setWordWrap(true);
    descriptionLayout->addWidget(descriptionName_);
    descriptionLayout->addWidget(descriptionText_);
    descriptionLayout->addStretch(1);
    descriptionArea_->setMinimumHeight(56);
    layout->addWidget(descriptionArea_);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ShowDescription(); });
    connect(tree_, &QTreeWidget::itemChanged, this, &CPropertyList::OnItemChanged);
    UpdateUI();
}

CPropertyItem* CPropertyList::AddProperty(CPropertyItem* item, bool expanded) {
    tree_->addTopLevelItem(item);
    item->setExpanded(expanded);
    if (item->GetKind() == PropertyKind::Group)
        item->setFirstColumnSpanned(true);
    return item;
}

void CPropertyList::RemoveAll() {
    tree_->clear();
    ShowDescription();
}

int CPropertyList::GetPropertyCount() const {
    return tree_->topLevelItemCount();
}

CPropertyItem* CPropertyList::GetProperty(int index) const {
    return dynamic_cast<CPropertyItem*>(tree_->topLevelItem(index));
}

CPropertyItem* CPropertyList::FindItemByData(std::uintptr_t data) const {
    return FindIn(tree_->invisibleRootItem(), data);
}

void CPropertyList::EnableDescriptionArea(bool enable) {
    descriptionArea_->setVisible(enable);
}

void CPropertyList::EnableHeader(bool enable) {
    tree_->setHeaderHidden(!enable);
}

void CPropertyList::SetCurSel(CPropertyItem* item) {
    tree_->setCurrentItem(item, 1);
}

CPropertyItem* CPropertyList::GetCurSel() const {
    return dynamic_cast<CPropertyItem*>(tree_->currentItem());
}

std::string CPropertyList::GetDescriptionName() const {
    return descriptionName_->text().toStdString();
}

std::string CPropertyList::GetDescriptionText() const {
    return descriptionText_->text().toStdString();
}

bool CPropertyList::ChangeValue(CPropertyItem* item, const QVariant& value) {
    if (!item || item->IsReadOnly() || item->GetKind() == PropertyKind::Group)
        return false;
    const QVariant previous = item->GetValue();
    if (previous == value)
        return true;
    committing_ = true;
    item->SetValue(value);
    const bool accepted = !changeHandler_ || changeHandler_(*item, previous);
    if (!accepted)
        item->SetValue(previous);
    committing_ = false;
    if (accepted)
        Q_EMIT propertyChanged(item);
    return accepted;
}

void CPropertyList::OnItemChanged(QTreeWidgetItem* treeItem, int column) {
    // Only a click on a check item's box arrives here as a user change; text
    // edits come through the delegate.
    auto* item = dynamic_cast<CPropertyItem*>(treeItem);
    if (committing_ || !item || column != 1 || item->GetKind() != PropertyKind::Check)
        return;
    const bool ticked = item->checkState(1) == Qt::Checked;
    if (ticked != item->IsChecked())
        ChangeValue(item, ticked);
}

void CPropertyList::ShowDescription() {
    const CPropertyItem* item = GetCurSel();
    descriptionName_->setText(item ? QString::fromStdString(item->GetName()) : QString());
    descriptionText_->setText(item ? QString::fromStdString(item->GetDescription()) : QString());
}

void CPropertyList::UpdateUI() {
    tree_->setHeaderLabels({QString::fromStdString(LANGPACK::Tr("ui_prop_header_name")),
                            QString::fromStdString(LANGPACK::Tr("ui_prop_header_value"))});
    committing_ = true;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        if (auto* item = dynamic_cast<CPropertyItem*>(tree_->topLevelItem(i)))
            item->UpdateUI();
    }
    committing_ = false;
    ShowDescription();
}

} // namespace QEL::UI
