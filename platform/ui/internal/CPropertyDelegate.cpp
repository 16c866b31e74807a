/*
 * Opens an editor for a property's value, fills it from the property item and hands the result to
 * the list. Each method first turns the model index back into its item, because values are read
 * from the item and not through the model. A finished edit is likewise not written to the model
 * passed in: setModelData converts it to a QVariant and leaves storing it to the list.
 */
#include "platform/ui/internal/CPropertyDelegate.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CColorButton.h"
#include "platform/ui/CPropertyList.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>
#include <climits>

namespace QEL::UI {

namespace {

// Gives null when the index has no tree item or the item is of another class, so callers check
// before use.
CPropertyItem* ItemAt(CPropertyList* list, const QModelIndex& index) {
    return dynamic_cast<CPropertyItem*>(list->GetTree()->itemFromIndex(index));
}

} // namespace

CPropertyDelegate::CPropertyDelegate(CPropertyList* list, QObject* parent)
    : QStyledItemDelegate(parent), m_list(list) {}

QWidget* CPropertyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    CPropertyItem* item = ItemAt(m_list, index);
    // Column 1 holds the values; a double click on the name in column 0 opens nothing.
    if (!item || index.column() != 1 || item->IsReadOnly())
        return nullptr;
    switch (item->GetKind()) {
        case PropertyKind::Text:
            return new QLineEdit(parent);
        case PropertyKind::Integer: {
            auto* spin = new QSpinBox(parent);
            // The limits are doubles, and converting one outside the range of int is undefined, so
            // they are clamped first: a minimum of -1e12 becomes INT_MIN.
            spin->setRange(static_cast<int>(std::max<double>(item->GetMinimum(), INT_MIN)),
                           static_cast<int>(std::min<double>(item->GetMaximum(), INT_MAX)));
            return spin;
        }
        case PropertyKind::Decimal: {
            auto* spin = new QDoubleSpinBox(parent);
            // Set before the range, because QDoubleSpinBox rounds its limits to the current
            // decimals: with the default of 2, a minimum of 0.001 would become 0.
            spin->setDecimals(item->GetDecimals());
            spin->setRange(item->GetMinimum(), item->GetMaximum());
            return spin;
        }
        case PropertyKind::Options: {
            auto* combo = new QComboBox(parent);
            combo->setEditable(item->GetOptionsMode() == OptionsMode::FreeValueAllowed);
            const std::vector<std::string>& options = item->GetOptions();
            // The entry shows the option's text and carries the option itself as its data, which
            // is what loading and storing work with.
            for (std::size_t i = 0; i < options.size(); ++i)
                combo->addItem(QString::fromStdString(item->GetOptionText(i)),
                               QString::fromStdString(options[i]));
            return combo;
        }
        case PropertyKind::Color: {
            auto* button = new CColorButton(parent);
            // Choosing a colour commits it at once, while the button is still open.
            connect(button, &CColorButton::colorChanged, this,
                    [this, button] { Q_EMIT const_cast<CPropertyDelegate*>(this)->commitData(button); });
            return button;
        }
        // Neither kind has an editor widget; a check value is changed through the tick box in its
        // cell.
        case PropertyKind::Check:
        case PropertyKind::Group:
            break;
    }
    return nullptr;
}

void CPropertyDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    CPropertyItem* item = ItemAt(m_list, index);
    if (!item)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(item->GetValue().toString());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(static_cast<int>(item->GetInt()));
    } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(editor)) {
        decimal->setValue(item->GetDouble());
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Searches the data and not the shown text, since the item's value is the option itself. A
        // value that is no option goes into the edit line, which an editable combo has.
        const int at = combo->findData(item->GetValue().toString());
        if (at >= 0)
            combo->setCurrentIndex(at);
        else
            combo->setEditText(item->GetValue().toString());
    } else if (auto* button = qobject_cast<CColorButton*>(editor)) {
        // Keeps loading the colour from emitting colorChanged and so committing it again.
        QSignalBlocker quiet(button);
        button->SetColor(item->GetColor());
    }
}

void CPropertyDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    CPropertyItem* item = ItemAt(m_list, index);
    if (!item)
        return;
    QVariant value;
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        value = edit->text();
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        value = static_cast<long long>(spin->value());
    } else if (auto* decimal = qobject_cast<QDoubleSpinBox*>(editor)) {
        value = decimal->value();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A typed text that equals an option's shown text means that option.
        const int at = combo->findText(combo->currentText());
        // The search is exact, including case, so a text that differs from an option only in case
        // is stored as typed.
        value = at >= 0 ? combo->itemData(at) : QVariant(combo->currentText());
    } else if (auto* button = qobject_cast<CColorButton*>(editor)) {
        value = button->GetColor();
    } else {
        // An editor of an unknown class changes nothing, rather than storing an empty value.
        return;
    }
    m_list->ChangeValue(item, value);
}

} // namespace QEL::UI
