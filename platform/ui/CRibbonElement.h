#pragma once
// One element of a ribbon panel: a button, check box, radio-style tool
// button, edit, combo box, spin edit, label, separator, drop-down menu or a
// button with a badge over its image (CRibbonTipButton).
//
// Every element carries a command id. Activating it (click, pick, edit
// finished, spin) runs the bar's command handler for the id; the bar's update
// handlers set its enabled, ticked and radio state and may replace its
// caption. The panel owns the element and its widget.

#include "platform/ui/CRibbonCommandState.h"
#include "platform/ui/platformui_export.h"
#include "platform/win32/Win32Types.h"

#include <QIcon>

#include <functional>
#include <string>
#include <vector>

class QWidget;
class QMenu;
class QAction;

namespace QEL::UI {

class CRibbonSpinEdit;

enum class RibbonElementKind {
    Button,
    CheckBox,
    RadioButton,
    Edit,
    ComboBox,
    SpinEdit,
    Label,
    Separator,
    Menu,
    TipButton
};
enum class RibbonElementSize { Large, Small };
// Whether a caption is a language key (looked up, re-applied on a language
// change) or a text shown as it is (names of languages, of channels).
enum class CaptionKind { LanguageKey, PlainText };

class PLATFORMUI_EXPORT CRibbonElement {
public:
    using CommandSink = std::function<void(Win32::UINT id)>;

    CRibbonElement(RibbonElementKind kind, Win32::UINT id, std::string captionKey, RibbonElementSize size,
                   QWidget* parent, CommandSink sink);
    ~CRibbonElement();
    CRibbonElement(const CRibbonElement&) = delete;
    CRibbonElement& operator=(const CRibbonElement&) = delete;

    Win32::UINT GetID() const { return m_id; }
    RibbonElementKind GetKind() const { return m_kind; }
    RibbonElementSize GetSize() const { return m_size; }
    QWidget* GetWidget() const { return m_widget; }

    const std::string& GetCaptionKey() const { return m_captionKey; }
    void SetCaptionKey(const std::string& key);
    // The text shown now (looked up or replaced by an update handler). A
    // caption "text\nk" is shown as "text"; "k" is the element's key tip.
    std::string GetCaption() const;
    std::string GetKeyTip() const;

    void SetIcon(const QIcon& icon);

    // TipButton: the badge text over the image (empty: no badge).
    void SetTipText(const std::string& text);
    std::string GetTipText() const;

    bool IsEnabled() const;
    bool IsChecked() const;
    bool IsRadio() const { return m_radio; }
    // Applies what an update handler answered.
    void ApplyState(const CRibbonCommandState& state);

    // Edit, combo box and spin edit: the text.
    void SetEditText(const std::string& text);
    std::string GetEditText() const;
    // Edit: width in pixels.
    void SetEditWidth(int widthPx);
    CRibbonSpinEdit* GetSpinEdit() const;

    // Combo box entries with a number of the caller's.
    void AddItem(const std::string& text, long long data = 0);
    void RemoveAllItems();
    int GetCurSel() const;
    bool SelectItem(int index);
    long long GetItemData(int index) const;
    int GetCount() const;

    // Drop-down menu entries (and the main button's menu): each a command.
    void AddSubItem(Win32::UINT id, const std::string& caption, CaptionKind kind);
    QMenu* GetMenu() const { return m_menu; }
    std::vector<Win32::UINT> GetSubItemIDs() const;
    // Applies an update handler's answer to the entry `state.GetID()`.
    void ApplySubItemState(const CRibbonCommandState& state);
    bool IsSubItemChecked(Win32::UINT id) const;

    // Re-applies every language text.
    void UpdateUI();

private:
    struct SubItem {
        Win32::UINT id;
        std::string caption;
        CaptionKind kind;
        QAction* action;
    };

    void BuildWidget(QWidget* parent);
    void ShowCaption();
    std::string FullCaption() const;

    RibbonElementKind m_kind;
    Win32::UINT m_id;
    std::string m_captionKey;
    std::string m_captionOverride;
    bool m_hasOverride = false;
    RibbonElementSize m_size;
    bool m_radio = false;
    QWidget* m_widget = nullptr;
    QWidget* m_control = nullptr; // the control inside, for edits with a caption
    QMenu* m_menu = nullptr;
    std::vector<SubItem> m_subItems;
    CommandSink m_sink;
};

} // namespace QEL::UI
