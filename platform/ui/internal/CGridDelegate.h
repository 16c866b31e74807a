#pragma once
// Editors of a CGrid's cells by the column's edit kind: a spin box for
// whole numbers, a colour button for colours, a line edit for text.

#include <QStyledItemDelegate>

namespace QEL::UI {

class CGrid;

class CGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CGridDelegate(CGrid* grid, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    CGrid* m_grid;
};

} // namespace QEL::UI
