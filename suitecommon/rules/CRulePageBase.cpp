/*
 * Connects the shared widgets of the rule pages with their logic and model objects. Builder
 * methods create controls, register them by id and connect their signals to the models; the Refill
 * methods copy model values back with signals blocked, so that no loop arises. The logic names a
 * control by id when it wants a message shown, and the id is looked up in the same map. The text
 * and target of each message are recorded as well, whether or not a balloon exists. A derived page
 * supplies the logic through Logic(), which leaving, applying and the modified state all depend
 * on.
 */
#include "suitecommon/rules/CRulePageBase.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CBalloonTip.h"
#include "platform/ui/CGrid.h"
#include "platform/ui/CMessageBox.h"
#include "suitecommon/rules/CChannelBoxes.h"
#include "suitecommon/rules/CRulePageLogic.h"
#include "suitecommon/rules/CSubTypeGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace QEL::VY7::Common::Rules {

using QEL::LANGPACK::Tr;
using QEL::UI::CGrid;

CRulePageBase::CRulePageBase(const std::string& captionKey, QEL::UI::CBalloonTip* balloon, QWidget* parent)
    : CPropertyPage(captionKey, parent), m_balloon(balloon) {}

CRulePageBase::~CRulePageBase() = default;

bool CRulePageBase::OnKillActive() {
    // An open in-place edit ends and its value reaches the cell first.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    // The result of the check decides the answer: false means an entry was refused, and Check has
    // already asked for the balloon that says why.
    return Logic().Check();
}

bool CRulePageBase::OnApply() {
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    const bool ok = Logic().Apply();
    // Runs after a failed Apply too, so the modified state follows what the logic still holds as
    // unsaved.
    RefreshModified();
    return ok;
}

void CRulePageBase::RefreshModified() {
    // Asking the logic instead of just setting true lets the mark vanish when the user types the
    // old value back.
    SetModified(Logic().HasChanged());
}

std::string CRulePageBase::HelpHtml(const std::string& titleKey, const std::string& bodyKey, int low,
                                    int high) {
    std::string body = Tr(bodyKey);
    // The defaults, 1 and 0, fail this test and so mean no range; 8 and 300 append "[8, 300]".
    if (low <= high) {
        char range[48];
        std::snprintf(range, sizeof range, "[%d, %d]", low, high);
        body += range;
    }
    return "<h3>" + Tr(titleKey) + "</h3><br><hr color=blue><br>" + body;
}

// For 0x0080FF the low byte gives red 255, the next green 128 and the third blue 0; ToColorRef
// puts the same number together again. Alpha is not carried.
QColor CRulePageBase::ToColor(int colorRef) {
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

int CRulePageBase::ToColorRef(const QColor& color) {
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

void CRulePageBase::Register(int id, QWidget* widget) {
    // The map only points at the widget and does not own it. Registering an id a second time
    // replaces the earlier entry.
    m_controls[id] = widget;
}

CGrid* CRulePageBase::GridById(int id) const {
    // An unknown id and a control of another kind both give null, since qobject_cast accepts a
    // null pointer.
    return qobject_cast<CGrid*>(ControlById(id));
}

QWidget* CRulePageBase::ControlById(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CRulePageBase::ShowBalloonAt(QWidget* widget, const QPoint& local, int target, const std::string& html) {
    // Recorded before the null tests, so LastBalloon is set even when there is no balloon or no
    // such control.
    m_lastBalloon = html;
    m_lastBalloonTarget = target;
    if (m_balloon != nullptr && widget != nullptr) {
        m_balloon->SetIcon(QEL::UI::BalloonIcon::Error);
        m_balloon->ShowAt(widget->mapToGlobal(local), html);
    }
}

void CRulePageBase::ShowCellBalloon(int grid, int row, int column, const std::string& key) {
    CGrid* g = GridById(grid);
    if (g == nullptr || row < 0 || row >= g->GetRowCount())
        return;
    g->SetCurrentRow(row);
    QTableWidget* table = g->GetTable();
    // Scrolling has to come before the rectangle is read, because visualItemRect depends on the
    // scroll position. Its result is in viewport coordinates, hence the viewport as the widget for
    // the balloon.
    table->scrollToItem(table->item(row, column));
    const QRect cell = table->visualItemRect(table->item(row, column));
    ShowBalloonAt(table->viewport(), cell.center(), grid, Tr(key));
}

void CRulePageBase::ShowControlBalloon(int control, const std::string& title, const std::string& key, int low,
                                       int high) {
    QWidget* widget = ControlById(control);
    // With a title, HelpHtml appends the range itself; the block below adds it only for untitled
    // text, so it never appears twice.
    std::string html = title.empty() ? Tr(key) : HelpHtml(title, key, low, high);
    if (title.empty() && low <= high) {
        char range[48];
        std::snprintf(range, sizeof range, "[%d, %d]", low, high);
        html += range;
    }
    if (widget != nullptr)
        widget->setFocus();
    ShowBalloonAt(widget, widget != nullptr ? widget->rect().center() : QPoint(), control, html);
}

// The translated body parts are joined without a separator, so any spacing must come from the
// texts themselves. The suffix is appended as given, without translation.
void CRulePageBase::ShowControlText(int control, const std::string& title,
                                    const std::vector<std::string>& bodyKeys, const std::string& suffix) {
    QWidget* widget = ControlById(control);
    std::string body;
    for (const auto& key : bodyKeys)
        body += Tr(key);
    body += suffix;
    const std::string html =
        title.empty() ? body : "<h3>" + Tr(title) + "</h3><br><hr color=blue><br>" + body;
    if (widget != nullptr)
        widget->setFocus();
    ShowBalloonAt(widget, widget != nullptr ? widget->rect().center() : QPoint(), control, html);
}

void CRulePageBase::ShowWarning(const std::string& key) {
    m_lastBalloon = Tr(key);
    // Target 0 marks a message box, which belongs to no control.
    m_lastBalloonTarget = 0;
    QEL::UI::CMessageBox::Show(this, key, "MD_Dlg_MessageBox_Title_Warning", QEL::UI::MessageButtons::Ok,
                               QEL::UI::MessageIcon::Warning);
}

void CRulePageBase::SetTexts(const std::vector<std::pair<int, const char*>>& texts) {
    for (const auto& [id, key] : texts) {
        const QString text = QString::fromStdString(Tr(key));
        QWidget* widget = ControlById(id);
        // The casts give null for an unregistered id, so such an entry is skipped. Check boxes are
        // covered by the QAbstractButton case.
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            group->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(text);
    }
}

// The length limit grows with the loaded text: a limit of 2 and the text "100" give 3. A unit id
// of 0 still creates the unit label but leaves it unregistered, so SetTexts cannot reach it.
QLineEdit* CRulePageBase::AddEditRow(QGridLayout* grid, int row, int labelId, int editId, int unitId,
                                     const std::string& text, int maxLength, const QString& allowed,
                                     const std::function<void(const std::string&)>& changed) {
    QWidget* parent = grid->parentWidget();
    auto* label = new QLabel(parent);
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    auto* unit = new QLabel(parent);
    // A loaded value never gets cut by the length limit.
    edit->setMaxLength(std::max(maxLength, static_cast<int>(text.size())));
    // The edit is the validator's parent and deletes it along with itself.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(allowed), edit));
    Register(labelId, label);
    Register(editId, edit);
    if (unitId != 0)
        Register(unitId, unit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    grid->addWidget(unit, row, 2);
    // Connected after the initial text is in place, so loading does not call `changed`. The
    // function is captured by value, because the reference parameter may be gone when the user
    // types.
    connect(edit, &QLineEdit::textChanged, this,
            [changed](const QString& value) { changed(value.toStdString()); });
    return edit;
}

void CRulePageBase::ShowWriteError(const std::string& key) {
    m_lastBalloon = Tr(key);
    m_lastBalloonTarget = 0;
    QEL::UI::CMessageBox::Show(this, key, GetCaptionKey(), QEL::UI::MessageButtons::Ok,
                               QEL::UI::MessageIcon::Error);
}

QGroupBox* CRulePageBase::MakeSubTypeGroup(int gridId, CSubTypeGrid& model) {
    auto* group = new QGroupBox(QString::fromStdString(Tr("DisplaySetting")), this);
    auto* layout = new QVBoxLayout(group);
    auto* grid = new CGrid(group);
    // The row order must stay that of the model: CheckLabels passes a model row number, and
    // ShowCellBalloon uses it directly as a grid row.
    grid->EnableHeaderSort(false);
    grid->AddColumn({"ANALYSIS_Dlg_IDC_STATIC_SUBTYPE", 150});
    grid->AddColumn({"ANALYSIS_Dlg_IDC_STATIC_LABEL", 150, Qt::AlignLeft | Qt::AlignVCenter,
                     QEL::UI::GridSortOrder::Text, QEL::UI::GridEditKind::Text});
    grid->AddColumn({"ANALYSIS_Dlg_IDC_STATIC_COLOR", 120, Qt::AlignLeft | Qt::AlignVCenter,
                     QEL::UI::GridSortOrder::Text, QEL::UI::GridEditKind::Color});
    layout->addWidget(grid);
    Register(gridId, grid);
    RefillSubTypeGrid(gridId, model);
    // The model is captured by reference, so it must stay at its address for as long as edits can
    // arrive.
    connect(grid, &CGrid::cellEdited, this, [this, grid, &model](int row, int column) {
        // Rows are bound to sub-type numbers; the row's data is the number.
        const auto subType = static_cast<int>(grid->GetRowData(row));
        int index = -1;
        for (int i = 0; i < model.RowCount(); ++i)
            if (model.Rows()[static_cast<std::size_t>(i)].subType == subType)
                index = i;
        if (column == CSubTypeGrid::kLabelColumn)
            model.SetLabel(index, grid->GetText(row, column));
        else if (column == CSubTypeGrid::kColourColumn)
            model.SetColour(index, ToColorRef(grid->GetColor(row, column)));
        // Sets the mark without comparing; the next RefreshModified replaces it with the answer of
        // the logic.
        SetModified(true);
    });
    return group;
}

// The boxes are placed by their own coordinates, not by a layout, so the group cannot derive a
// height from them. The lowest box edge plus a margin of 10 is therefore set as the minimum, and
// never less than 40. Box i gets the id firstId + i, which RefillChannelBoxes counts on.
QGroupBox* CRulePageBase::MakeChannelBoxGroup(int groupId, int firstId, CChannelBoxes& boxes) {
    auto* group = new QGroupBox(this);
    Register(groupId, group);
    int bottom = 40;
    for (int i = 0; i < boxes.Count(); ++i) {
        const ChannelBox& box = boxes.Boxes()[static_cast<std::size_t>(i)];
        auto* check = new QCheckBox(QString::fromStdString(box.name), group);
        check->setGeometry(box.x, box.y, CChannelBoxes::kWidth, CChannelBoxes::kHeight);
        check->setChecked(box.checked);
        Register(firstId + i, check);
        bottom = std::max(bottom, box.y + CChannelBoxes::kHeight + 10);
        // Every box counts, whatever its id.
        connect(check, &QCheckBox::toggled, this, [this, &boxes, i](bool on) {
            boxes.SetChecked(i, on);
            RefreshModified();
        });
    }
    group->setMinimumHeight(bottom);
    return group;
}

void CRulePageBase::RefillChannelBoxes(int firstId, const CChannelBoxes& boxes) {
    for (int i = 0; i < boxes.Count(); ++i)
        if (auto* check = qobject_cast<QCheckBox*>(ControlById(firstId + i))) {
            // Without the blocker, setChecked would fire toggled and write the value back into the
            // model.
            const QSignalBlocker quiet(check);
            check->setChecked(boxes.Boxes()[static_cast<std::size_t>(i)].checked);
        }
}

void CRulePageBase::RefillSubTypeGrid(int gridId, const CSubTypeGrid& model) {
    CGrid* grid = GridById(gridId);
    if (grid == nullptr)
        return;
    // Filling cells must not look like user edits, which would write to the model and mark the
    // page modified.
    const QSignalBlocker quiet(grid);
    grid->RemoveAllRows();
    for (const auto& row : model.Rows()) {
        // The sub-type number is stored as row data; the edit handler reads it to find the
        // matching model row.
        const int r = grid->AddRow(static_cast<std::uintptr_t>(row.subType));
        grid->SetText(r, CSubTypeGrid::kKindColumn, row.kind);
        grid->SetText(r, CSubTypeGrid::kLabelColumn, row.label);
        grid->SetColor(r, CSubTypeGrid::kColourColumn, ToColor(row.colour));
    }
}

} // namespace QEL::VY7::Common::Rules
