/*
 * Picks the in-place editor for a grid cell from its column's edit kind and carries the value
 * between that editor and the model. Once an editor is open, loading and storing go by the
 * widget's class, not by the column. A widget that is neither a spin box nor a colour button is
 * left to the Qt base class, which also makes the text editor.
 */
#include "platform/ui/internal/CGridDelegate.h"

#include "platform/ui/CColorButton.h"
#include "platform/ui/CGrid.h"

#include <QPixmap>
#include <QSpinBox>

#include <climits>

namespace QEL::UI {

CGridDelegate::CGridDelegate(CGrid* grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

QWidget* CGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // Must come before GetColumn, which is given this index.
    if (index.column() >= m_grid->GetColumnCount())
        return nullptr;
    switch (m_grid->GetColumn(index.column()).editKind) {
        case GridEditKind::ReadOnly:
            return nullptr;
        case GridEditKind::Integer: {
            auto* spin = new QSpinBox(parent);
            // A QSpinBox starts out with 0 to 99, so a stored 100 would load as 99.
            spin->setRange(INT_MIN, INT_MAX);
            return spin;
        }
        case GridEditKind::Color: {
            auto* button = new CColorButton(parent);
            // A picked colour is stored at once, without waiting for the editor to close. The cast
            // is needed because commitData is a non-const signal and createEditor is const.
            connect(button, &CColorButton::colorChanged, this,
                    [this, button] { Q_EMIT const_cast<CGridDelegate*>(this)->commitData(button); });
            return button;
        }
        case GridEditKind::Text:
            break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toInt());
    } else if (auto* button = qobject_cast<CColorButton*>(editor)) {
        // SetColor emits colorChanged, which would commit the value that is just being loaded.
        QSignalBlocker quiet(button);
        button->SetColor(QColor(index.data(Qt::EditRole).toString()));
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void CGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        // Takes in digits that were typed but not yet turned into the box's value.
        spin->interpretText();
        model->setData(index, static_cast<long long>(spin->value()), Qt::EditRole);
    } else if (auto* button = qobject_cast<CColorButton*>(editor)) {
        // Each setData refreshes the open editor from the model: read the
        // colour once, before the first.
        const QColor color = button->GetColor();
        // Stored as "#rrggbb", which setEditorData parses back; the alpha part is dropped.
        model->setData(index, color.name(), Qt::EditRole);
        QPixmap swatch(28, 12);
        swatch.fill(color);
        model->setData(index, swatch, Qt::DecorationRole);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

} // namespace QEL::UI
