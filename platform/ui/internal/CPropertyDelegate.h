#pragma once
// Editors of a property list's value column, one per value kind; a finished
// edit goes through CPropertyList::ChangeValue so the owner may refuse it.

#include <QStyledItemDelegate>

namespace QEL::UI {

class CPropertyList;

class CPropertyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CPropertyDelegate(CPropertyList* list, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    CPropertyList* m_list;
};

} // namespace QEL::UI
