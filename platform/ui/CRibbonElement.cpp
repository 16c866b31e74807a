#include "platform/ui/CRibbonElement.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CRibbonSpinEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace QEL::UI {

namespace {

constexpr int kLargeIconPx = 32;
constexpr int kSmallIconPx = 16;

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CRibbonElement::CRibbonElement(RibbonElementKind kind, Win32::UINT id, std::string captionKey,
                               RibbonElementSize size, QWidget* parent, CommandSink sink)
    : kind_(kind), id_(id), captionKey_(std::move(captionKey)), size_(size), sink_(std::move(sink)) {
    BuildWidget(parent);
    ShowCaption();
}

CRibbonElement::~CRibbonElement() {
    delete widget_;
}

void CRibbonElement::BuildWidget(QWidget* parent) {
    auto fire = [this] {
        if (sink_)
            sink_(id_);
    };
    switch (kind_) {
        case RibbonElementKind::Button:
        case RibbonElementKind::RadioButton:
        case RibbonElementKind::Menu: {
            auto* button = new QToolButton(parent);
            button->setAutoRaise(true);
            const bool large = size_ == RibbonElementSize::Large;
            button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
            button->setIconSize(
                QSize(large ? kLargeIconPx : kSmallIconPx, large ? kLargeIconPx : kSmallIconPx));
            if (large)
                button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            if (kind_ == RibbonElementKind::RadioButton)
                button->setCheckable(true);
            if (kind_ == RibbonElementKind::Menu) {
                menu_ = new QMenu(button);
                button->setMenu(menu_);
                button->setPopupMode(QToolButton::InstantPopup);
            } else {
                QObject::connect(button, &QToolButton::clicked, button, fire);
            }
            widget_ = button;
            control_ = button;
            break;
        }
        case RibbonElementKind::CheckBox: {
            auto* box = new QCheckBox(parent);
            QObject::connect(box, &QCheckBox::clicked, box, fire);
            widget_ = box;
            control_ = box;
            break;
        }
        case RibbonElementKind::Edit:
        case RibbonElementKind::ComboBox:
        case RibbonElementKind::SpinEdit: {
            auto* holder = new QWidget(parent);
            auto* layout = new QHBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(4);
            auto* label = new QLabel(holder);
            label->setObjectName(QStringLiteral("caption"));
            layout->addWidget(label);
            if (kind_ == RibbonElementKind::Edit) {
                auto* edit = new QLineEdit(holder);
                edit->setFixedWidth(80);
                QObject::connect(edit, &QLineEdit::editingFinished, edit, fire);
                control_ = edit;
            } else if (kind_ == RibbonElementKind::ComboBox) {
                auto* combo = new QComboBox(holder);
                QObject::connect(combo, &QComboBox::activated, combo, fire);
                control_ = combo;
            } else {
                auto* spin = new CRibbonSpinEdit(holder);
                spin->setFixedWidth(80);
                QObject::connect(spin, &CRibbonSpinEdit::valueStepped, spin, fire);
                control_ = spin;
            }
            layout->addWidget(control_);
            widget_ = holder;
            break;
        }
        case RibbonElementKind::Label: {
            auto* label = new QLabel(parent);
            widget_ = label;
            control_ = label;
            break;
        }
        case RibbonElementKind::Separator: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            widget_ = line;
            control_ = line;
            break;
        }
    }
    widget_->setObjectName(QStringLiteral("cmd%1").arg(id_));
}

void CRibbonElement::SetCaptionKey(const std::string& key) {
    captionKey_ = key;
    hasOverride_ = false;
    ShowCaption();
}

std::string CRibbonElement::GetCaption() const {
    if (hasOverride_)
        return captionOverride_;
    return captionKey_.empty() ? std::string() : LANGPACK::Tr(captionKey_);
}

void CRibbonElement::ShowCaption() {
    const QString text = Qs(GetCaption());
    if (auto* button = qobject_cast<QToolButton*>(widget_)) {
        button->setText(text);
        button->setToolTip(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(widget_)) {
        box->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget_)) {
        label->setText(text);
    } else if (auto* caption = widget_->findChild<QLabel*>(QStringLiteral("caption"))) {
        caption->setText(text);
        caption->setVisible(!text.isEmpty());
    }
}

void CRibbonElement::SetIcon(const QIcon& icon) {
    if (auto* button = qobject_cast<QToolButton*>(widget_))
        button->setIcon(icon);
}

bool CRibbonElement::IsEnabled() const {
    return widget_->isEnabled();
}

bool CRibbonElement::IsChecked() const {
    if (auto* button = qobject_cast<QToolButton*>(widget_))
        return button->isChecked();
    if (auto* box = qobject_cast<QCheckBox*>(widget_))
        return box->isChecked();
    return false;
}

void CRibbonElement::ApplyState(const CRibbonCommandState& state) {
    if (state.Enabled() && widget_->isEnabled() != *state.Enabled())
        widget_->setEnabled(*state.Enabled());
    if (state.Checked()) {
        if (auto* box = qobject_cast<QCheckBox*>(widget_)) {
            box->setChecked(*state.Checked());
        } else if (auto* button = qobject_cast<QToolButton*>(widget_)) {
            button->setCheckable(true);
            button->setChecked(*state.Checked());
        }
    }
    if (state.Radio()) {
        radio_ = *state.Radio();
        if (auto* button = qobject_cast<QToolButton*>(widget_)) {
            button->setCheckable(true);
            button->setChecked(radio_);
        }
    }
    if (state.Text() && (!hasOverride_ || captionOverride_ != *state.Text())) {
        captionOverride_ = *state.Text();
        hasOverride_ = true;
        ShowCaption();
    }
}

void CRibbonElement::SetEditText(const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control_)) {
        if (edit->text() != Qs(text))
            edit->setText(Qs(text));
    } else if (auto* spin = qobject_cast<CRibbonSpinEdit*>(control_)) {
        spin->SetEditText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control_)) {
        const int index = combo->findText(Qs(text));
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
}

std::string CRibbonElement::GetEditText() const {
    if (auto* edit = qobject_cast<QLineEdit*>(control_))
        return edit->text().toStdString();
    if (auto* spin = qobject_cast<CRibbonSpinEdit*>(control_))
        return spin->GetEditText();
    if (auto* combo = qobject_cast<QComboBox*>(control_))
        return combo->currentText().toStdString();
    return {};
}

void CRibbonElement::SetEditWidth(int widthPx) {
    if (qobject_cast<QLineEdit*>(control_) || qobject_cast<QAbstractSpinBox*>(control_) ||
        qobject_cast<QComboBox*>(control_))
        control_->setFixedWidth(widthPx);
}

CRibbonSpinEdit* CRibbonElement::GetSpinEdit() const {
    return qobject_cast<CRibbonSpinEdit*>(control_);
}

void CRibbonElement::AddItem(const std::string& text, long long data) {
    if (auto* combo = qobject_cast<QComboBox*>(control_))
        combo->addItem(Qs(text), QVariant::fromValue(data));
}

void CRibbonElement::RemoveAllItems() {
    if (auto* combo = qobject_cast<QComboBox*>(control_))
        combo->clear();
}

int CRibbonElement::GetCurSel() const {
    auto* combo = qobject_cast<QComboBox*>(control_);
    return combo ? combo->currentIndex() : -1;
}

bool CRibbonElement::SelectItem(int index) {
    auto* combo = qobject_cast<QComboBox*>(control_);
    if (!combo || index < -1 || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    return true;
}

long long CRibbonElement::GetItemData(int index) const {
    auto* combo = qobject_cast<QComboBox*>(control_);
    return combo && index >= 0 && index < combo->count() ? combo->itemData(index).toLongLong() : 0;
}

int CRibbonElement::GetCount() const {
    auto* combo = qobject_cast<QComboBox*>(control_);
    return combo ? combo->count() : 0;
}

void CRibbonElement::AddSubItem(Win32::UINT id, const std::string& caption, CaptionKind kind) {
    if (!menu_)
        return;
    QAction* action =
        menu_->addAction(Qs(kind == CaptionKind::LanguageKey ? LANGPACK::Tr(caption) : caption));
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    QObject::connect(action, &QAction::triggered, menu_, [this, id] {
        if (sink_)
            sink_(id);
    });
    subItems_.push_back({id, caption, kind, action});
}

std::vector<Win32::UINT> CRibbonElement::GetSubItemIDs() const {
    std::vector<Win32::UINT> ids;
    for (const SubItem& item : subItems_)
        ids.push_back(item.id);
    return ids;
}

void CRibbonElement::ApplySubItemState(const CRibbonCommandState& state) {
    for (const SubItem& item : subItems_) {
        if (item.id != state.GetID())
            continue;
        if (state.Enabled())
            item.action->setEnabled(*state.Enabled());
        const std::optional<bool>& ticked = state.Checked() ? state.Checked() : state.Radio();
        if (ticked) {
            item.action->setCheckable(true);
            item.action->setChecked(*ticked);
        }
        if (state.Text())
            item.action->setText(Qs(*state.Text()));
    }
}

bool CRibbonElement::IsSubItemChecked(Win32::UINT id) const {
    for (const SubItem& item : subItems_) {
        if (item.id == id)
            return item.action->isChecked();
    }
    return false;
}

void CRibbonElement::UpdateUI() {
    ShowCaption();
    for (const SubItem& item : subItems_) {
        if (item.kind == CaptionKind::LanguageKey)
            item.action->setText(Qs(LANGPACK::Tr(item.caption)));
    }
}

} // namespace QEL::UI
