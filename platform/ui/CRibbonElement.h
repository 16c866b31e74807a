#pragma once
// One element of a ribbon panel: a button, check box, radio-style tool
// button, edit, combo box, spin edit, label, separator or drop-down menu.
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
    Menu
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

    Win32::UINT GetID() const { return id_; }
    RibbonElementKind GetKind() const { return kind_; }
    RibbonElementSize GetSize() const { return size_; }
    QWidget* GetWidget() const { return widget_; }

    const std::string& GetCaptionKey() const { return captionKey_; }
    void SetCaptionKey(const std::string& key);
    // The text shown now (looked up or replaced by an update handler).
    std::string GetCaption() const;

    void SetIcon(const QIcon& icon);

    bool IsEnabled() const;
    bool IsChecked() const;
    bool IsRadio() const { return radio_; }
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
    QMenu* GetMenu() const { return menu_; }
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

    RibbonElementKind kind_;
    Win32::UINT id_;
    std::string captionKey_;
    std::string captionOverride_;
    bool hasOverride_ = false;
    RibbonElementSize size_;
    bool radio_ = false;
    QWidget* widget_ = nullptr;
    QWidget* control_ = nullptr; // the control inside, for edits with a caption
    QMenu* menu_ = nullptr;
    std::vector<SubItem> subItems_;
    CommandSink sink_;
};

} // namespace QEL::UI
