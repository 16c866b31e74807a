/*
 * Builds the Qt control for one ribbon command and hides its kind from callers. m_widget is the
 * outer widget that carries name, caption and enabled state; m_control is the part that holds text
 * or entries, and differs from m_widget only for the edit, combo and spin kinds. User actions go
 * out through m_sink with a command id, and handler answers come back through ApplyState and
 * ApplySubItemState. Methods pick their control with qobject_cast, so a call that does not suit
 * the kind does nothing or returns an empty value.
 */
#include "platform/ui/CRibbonElement.h"

#include "platform/ui/CThemeIcon.h"

#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CRibbonSpinEdit.h"
#include "platform/ui/CRibbonTipButton.h"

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
// Set on a button whose image came from the ribbon image provider.
constexpr const char* kProvidedImage = "providedImage";
constexpr int kSmallIconPx = 16;

QString Qs(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

CRibbonElement::CRibbonElement(RibbonElementKind kind, Win32::UINT id, std::string captionKey,
                               RibbonElementSize size, QWidget* parent, CommandSink sink)
    : m_kind(kind), m_id(id), m_captionKey(std::move(captionKey)), m_size(size), m_sink(std::move(sink)) {
    // ShowCaption writes to m_widget, so the widget must be built first.
    BuildWidget(parent);
    ShowCaption();
}

CRibbonElement::~CRibbonElement() {
    // Deleting the outer widget takes the inner control, the menu and its actions along, as they
    // are its children. It also ends the connections whose lambdas hold this element's pointer.
    delete m_widget;
}

void CRibbonElement::BuildWidget(QWidget* parent) {
    // The signals wired to this below may carry arguments, which Qt drops for a callable that
    // takes none. The lambda holds this, which stays valid because the element cannot be copied
    // and deletes the widget itself.
    auto fire = [this] {
        if (m_sink)
            m_sink(m_id);
    };
    // Each case must set both m_widget and m_control: the line after the switch and ShowCaption
    // use m_widget without a null check.
    switch (m_kind) {
        case RibbonElementKind::Button:
        case RibbonElementKind::RadioButton:
        case RibbonElementKind::Menu:
        case RibbonElementKind::TipButton: {
            auto* button = m_kind == RibbonElementKind::TipButton ? new VY7::Control::CRibbonTipButton(parent)
                                                                  : new QToolButton(parent);
            button->setAutoRaise(true);
            const bool large = m_size == RibbonElementSize::Large;
            button->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
            button->setIconSize(
                QSize(large ? kLargeIconPx : kSmallIconPx, large ? kLargeIconPx : kSmallIconPx));
            if (large)
                button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            if (m_kind == RibbonElementKind::RadioButton)
                button->setCheckable(true);
            // A menu button opens its menu at once and never sends its own id; the entries from
            // AddSubItem send theirs.
            if (m_kind == RibbonElementKind::Menu) {
                m_menu = new QMenu(button);
                button->setMenu(m_menu);
                button->setPopupMode(QToolButton::InstantPopup);
            } else {
                QObject::connect(button, &QToolButton::clicked, button, fire);
            }
            m_widget = button;
            m_control = button;
            break;
        }
        case RibbonElementKind::CheckBox: {
            auto* box = new QCheckBox(parent);
            // Qt emits clicked for user action but not for setChecked, so ApplyState can tick the
            // box without running the command again.
            QObject::connect(box, &QCheckBox::clicked, box, fire);
            m_widget = box;
            m_control = box;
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
            // ShowCaption finds the label by this object name, so both places must use the same
            // one.
            label->setObjectName(QStringLiteral("caption"));
            layout->addWidget(label);
            if (m_kind == RibbonElementKind::Edit) {
                auto* edit = new QLineEdit(holder);
                edit->setFixedWidth(80);
                // Fires on Enter or when the field loses focus, not on each key and not on
                // setText.
                QObject::connect(edit, &QLineEdit::editingFinished, edit, fire);
                m_control = edit;
            } else if (m_kind == RibbonElementKind::ComboBox) {
                auto* combo = new QComboBox(holder);
                // Qt emits activated for a user's pick only, so SelectItem and SetEditText do not
                // run the command.
                QObject::connect(combo, &QComboBox::activated, combo, fire);
                m_control = combo;
            } else {
                auto* spin = new CRibbonSpinEdit(holder);
                spin->setFixedWidth(80);
                QObject::connect(spin, &CRibbonSpinEdit::valueStepped, spin, fire);
                m_control = spin;
            }
            layout->addWidget(m_control);
            m_widget = holder;
            break;
        }
        case RibbonElementKind::Label: {
            auto* label = new QLabel(parent);
            m_widget = label;
            m_control = label;
            break;
        }
        case RibbonElementKind::Separator: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            m_widget = line;
            m_control = line;
            break;
        }
    }
    // Id 57 gives "cmd57". For an edit, combo or spin edit the name sits on the holder, not on the
    // inner control.
    m_widget->setObjectName(QStringLiteral("cmd%1").arg(m_id));
}

void CRibbonElement::SetCaptionKey(const std::string& key) {
    m_captionKey = key;
    // The new key would stay hidden behind a text from an update handler, since FullCaption
    // prefers the override.
    m_hasOverride = false;
    ShowCaption();
    // An image the program's provider gave follows the caption (record start, stop).
    if (m_widget->property(kProvidedImage).toBool()) {
        const QIcon image = RibbonImageFor(key, GetCaption());
        if (!image.isNull()) {
            SetIcon(image);
            // SetIcon has just cleared the mark; without setting it again, the next caption change
            // would leave this image in place.
            m_widget->setProperty(kProvidedImage, true);
        }
    }
}

std::string CRibbonElement::FullCaption() const {
    if (m_hasOverride)
        return m_captionOverride;
    return m_captionKey.empty() ? std::string() : LANGPACK::Tr(m_captionKey);
}

// For "Open\nO" this returns "Open" and GetKeyTip returns "O". Without a newline, find gives npos
// and substr keeps the whole text.
std::string CRibbonElement::GetCaption() const {
    const std::string full = FullCaption();
    return full.substr(0, full.find('\n'));
}

std::string CRibbonElement::GetKeyTip() const {
    const std::string full = FullCaption();
    const std::size_t split = full.find('\n');
    return split == std::string::npos ? std::string() : full.substr(split + 1);
}

// The outer widget's type picks the branch. A holder matches none of the casts and is searched for
// its caption label, which is hidden when empty so that it takes no room; a separator has no such
// label and shows nothing.
void CRibbonElement::ShowCaption() {
    const QString text = Qs(GetCaption());
    m_widget->setProperty("keyTip", Qs(GetKeyTip()));
    if (auto* button = qobject_cast<QToolButton*>(m_widget)) {
        button->setText(text);
        button->setToolTip(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(m_widget)) {
        box->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(m_widget)) {
        label->setText(text);
    } else if (auto* caption = m_widget->findChild<QLabel*>(QStringLiteral("caption"))) {
        caption->setText(text);
        caption->setVisible(!text.isEmpty());
    }
}

void CRibbonElement::SetIcon(const QIcon& icon) {
    // An icon set directly is no longer the provider's, so SetCaptionKey will not replace it.
    m_widget->setProperty(kProvidedImage, false);
    if (auto* button = qobject_cast<QToolButton*>(m_widget))
        button->setIcon(icon);
}

void CRibbonElement::SetTipText(const std::string& text) {
    if (auto* button = qobject_cast<VY7::Control::CRibbonTipButton*>(m_widget))
        button->SetTipText(text);
}

std::string CRibbonElement::GetTipText() const {
    auto* button = qobject_cast<VY7::Control::CRibbonTipButton*>(m_widget);
    return button ? button->GetTipText() : std::string();
}

// Qt reports the effective state here: false as well while a parent widget is disabled.
bool CRibbonElement::IsEnabled() const {
    return m_widget->isEnabled();
}

bool CRibbonElement::IsChecked() const {
    if (auto* button = qobject_cast<QToolButton*>(m_widget))
        return button->isChecked();
    if (auto* box = qobject_cast<QCheckBox*>(m_widget))
        return box->isChecked();
    return false;
}

void CRibbonElement::ApplyState(const CRibbonCommandState& state) {
    if (state.Enabled() && m_widget->isEnabled() != *state.Enabled())
        m_widget->setEnabled(*state.Enabled());
    if (state.Checked()) {
        if (auto* box = qobject_cast<QCheckBox*>(m_widget)) {
            box->setChecked(*state.Checked());
        } else if (auto* button = qobject_cast<QToolButton*>(m_widget)) {
            // Qt ignores setChecked on a button that is not checkable, so this has to come first.
            // The button stays checkable afterwards.
            button->setCheckable(true);
            button->setChecked(*state.Checked());
        }
    }
    // Runs after the tick, so on a button the radio answer wins: SetCheck(1) with SetRadio(false)
    // ends unticked. ApplySubItemState prefers the tick instead.
    if (state.Radio()) {
        m_radio = *state.Radio();
        if (auto* button = qobject_cast<QToolButton*>(m_widget)) {
            button->setCheckable(true);
            button->setChecked(m_radio);
        }
    }
    // SetCaptionKey leaves the old text in m_captionOverride, so the flag is tested too; comparing
    // texts alone would skip an answer equal to that old one. Once set, the override lasts until
    // SetCaptionKey, even if later answers carry no text.
    if (state.Text() && (!m_hasOverride || m_captionOverride != *state.Text())) {
        m_captionOverride = *state.Text();
        m_hasOverride = true;
        ShowCaption();
    }
}

void CRibbonElement::SetEditText(const std::string& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(m_control)) {
        // Setting an equal text would still move the cursor to the end while the user types.
        if (edit->text() != Qs(text))
            edit->setText(Qs(text));
    } else if (auto* spin = qobject_cast<CRibbonSpinEdit*>(m_control)) {
        spin->SetEditText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(m_control)) {
        // Only an existing entry can be chosen; a text that is not in the list leaves the
        // selection as it was.
        const int index = combo->findText(Qs(text));
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
}

std::string CRibbonElement::GetEditText() const {
    if (auto* edit = qobject_cast<QLineEdit*>(m_control))
        return edit->text().toStdString();
    if (auto* spin = qobject_cast<CRibbonSpinEdit*>(m_control))
        return spin->GetEditText();
    if (auto* combo = qobject_cast<QComboBox*>(m_control))
        return combo->currentText().toStdString();
    return {};
}

void CRibbonElement::SetEditWidth(int widthPx) {
    if (qobject_cast<QLineEdit*>(m_control) || qobject_cast<QAbstractSpinBox*>(m_control) ||
        qobject_cast<QComboBox*>(m_control))
        m_control->setFixedWidth(widthPx);
}

CRibbonSpinEdit* CRibbonElement::GetSpinEdit() const {
    return qobject_cast<CRibbonSpinEdit*>(m_control);
}

void CRibbonElement::AddItem(const std::string& text, long long data) {
    if (auto* combo = qobject_cast<QComboBox*>(m_control))
        combo->addItem(Qs(text), QVariant::fromValue(data));
}

void CRibbonElement::RemoveAllItems() {
    if (auto* combo = qobject_cast<QComboBox*>(m_control))
        combo->clear();
}

int CRibbonElement::GetCurSel() const {
    auto* combo = qobject_cast<QComboBox*>(m_control);
    return combo ? combo->currentIndex() : -1;
}

bool CRibbonElement::SelectItem(int index) {
    auto* combo = qobject_cast<QComboBox*>(m_control);
    // -1 is allowed and clears the selection, so three entries accept -1 to 2.
    if (!combo || index < -1 || index >= combo->count())
        return false;
    combo->setCurrentIndex(index);
    return true;
}

// 0 can mean a bad index, another kind of element or an entry added with the default data.
long long CRibbonElement::GetItemData(int index) const {
    auto* combo = qobject_cast<QComboBox*>(m_control);
    return combo && index >= 0 && index < combo->count() ? combo->itemData(index).toLongLong() : 0;
}

int CRibbonElement::GetCount() const {
    auto* combo = qobject_cast<QComboBox*>(m_control);
    return combo ? combo->count() : 0;
}

void CRibbonElement::AddSubItem(Win32::UINT id, const std::string& caption, CaptionKind kind) {
    if (!m_menu)
        return;
    QAction* action =
        m_menu->addAction(Qs(kind == CaptionKind::LanguageKey ? LANGPACK::Tr(caption) : caption));
    action->setObjectName(QStringLiteral("cmd%1").arg(id));
    // Captures the entry's own id, not m_id, so each entry runs its own command.
    QObject::connect(action, &QAction::triggered, m_menu, [this, id] {
        if (m_sink)
            m_sink(id);
    });
    // Keeps the caption as given, not the translated text, so that UpdateUI can look a key up
    // again.
    m_subItems.push_back({id, caption, kind, action});
}

std::vector<Win32::UINT> CRibbonElement::GetSubItemIDs() const {
    std::vector<Win32::UINT> ids;
    for (const SubItem& item : m_subItems)
        ids.push_back(item.id);
    return ids;
}

void CRibbonElement::ApplySubItemState(const CRibbonCommandState& state) {
    for (const SubItem& item : m_subItems) {
        // Goes on after a match, so entries that share an id are all updated; IsSubItemChecked
        // reads only the first of them.
        if (item.id != state.GetID())
            continue;
        if (state.Enabled())
            item.action->setEnabled(*state.Enabled());
        const std::optional<bool>& ticked = state.Checked() ? state.Checked() : state.Radio();
        if (ticked) {
            item.action->setCheckable(true);
            item.action->setChecked(*ticked);
        }
        // On a LanguageKey entry this text lasts until UpdateUI looks up the key again.
        if (state.Text())
            item.action->setText(Qs(*state.Text()));
    }
}

bool CRibbonElement::IsSubItemChecked(Win32::UINT id) const {
    for (const SubItem& item : m_subItems) {
        if (item.id == id)
            return item.action->isChecked();
    }
    return false;
}

// Plain-text entries keep their text, and a caption override from ApplyState also survives,
// because ShowCaption reads it through FullCaption.
void CRibbonElement::UpdateUI() {
    ShowCaption();
    for (const SubItem& item : m_subItems) {
        if (item.kind == CaptionKind::LanguageKey)
            item.action->setText(Qs(LANGPACK::Tr(item.caption)));
    }
}

} // namespace QEL::UI
