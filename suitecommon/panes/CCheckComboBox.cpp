/*
 * Turns a combo box into a multiple-choice list by keeping a check state on each model item. A
 * mouse release on the open list is caught by the event filter, which toggles the row and emits
 * checksChanged. The closed box paints the joined texts of the ticked items in place of a current
 * item, so changes to items or ticks call for a repaint.
 */
#include "suitecommon/panes/CCheckComboBox.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

#include <algorithm>

CCheckComboBox::CCheckComboBox(QWidget* parent) : QComboBox(parent) {
    // The item methods cast model() to QStandardItemModel unchecked, so the box must keep this
    // kind of model.
    setModel(new QStandardItemModel(this));
    // Clicks in the open list reach the view's viewport, not the combo box itself.
    view()->viewport()->installEventFilter(this);
}

void CCheckComboBox::ResetContent() {
    clear();
    update();
}

int CCheckComboBox::AddItem(const std::string& text, bool checked) {
    auto* item = new QStandardItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    static_cast<QStandardItemModel*>(model())->appendRow(item);
    update();
    return count() - 1;
}

void CCheckComboBox::SetCheck(int index, bool checked) {
    // item() gives null for an index out of range, so such a call changes nothing.
    if (QStandardItem* item = static_cast<QStandardItemModel*>(model())->item(index)) {
        item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        update();
    }
}

bool CCheckComboBox::GetCheck(int index) const {
    const QStandardItem* item = static_cast<QStandardItemModel*>(model())->item(index);
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

std::vector<bool> CCheckComboBox::GetChecks() const {
    std::vector<bool> checks;
    for (int i = 0; i < count(); ++i)
        checks.push_back(GetCheck(i));
    return checks;
}

void CCheckComboBox::SetItemText(int index, const std::string& text) {
    setItemText(index, QString::fromStdString(text));
}

QString CCheckComboBox::CheckedText() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        if (GetCheck(i))
            texts << itemText(i);
    return texts.join(QStringLiteral(", "));
}

void CCheckComboBox::SetDropDownHeight(int pixels) {
    // Allows 6 pixels of padding per row: 200 pixels with a 14 pixel font give 200 / 20 = 10 rows.
    const int rowHeight = fontMetrics().height() + 6;
    setMaxVisibleItems(std::max(1, pixels / rowHeight));
}

// The one place that emits checksChanged. SetCheck and AddItem stay quiet, so code can set ticks
// without starting a filter change.
void CCheckComboBox::ToggleItem(int index) {
    if (index < 0 || index >= count())
        return;
    SetCheck(index, !GetCheck(index));
    Q_EMIT checksChanged();
}

void CCheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = CheckedText();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            ToggleItem(index.row());
            // Consuming the release keeps it from the popup's own handling, which would pick the
            // row and close the list.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
