#pragma once
// What an update handler says about one ribbon command, in the shape the
// command-update handlers had: enabled, ticked, radio state and caption.
// A field the handler does not set leaves the element as it is.

#include "platform/ui/platformui_export.h"
#include "platform/win32/Win32Types.h"

#include <optional>
#include <string>

namespace QEL::UI {

class PLATFORMUI_EXPORT CRibbonCommandState {
public:
    explicit CRibbonCommandState(Win32::UINT id) : id_(id) {}

    Win32::UINT GetID() const { return id_; }

    void Enable(bool enabled = true) { enabled_ = enabled; }
    // 0 clear, 1 ticked.
    void SetCheck(int check) { checked_ = check != 0; }
    void SetRadio(bool on = true) { radio_ = on; }
    // A caption text (already looked up) that replaces the element's own.
    void SetText(const std::string& text) { text_ = text; }

    const std::optional<bool>& Enabled() const { return enabled_; }
    const std::optional<bool>& Checked() const { return checked_; }
    const std::optional<bool>& Radio() const { return radio_; }
    const std::optional<std::string>& Text() const { return text_; }

    // Whether the handler said anything at all.
    bool IsAnswered() const;

private:
    Win32::UINT id_;
    std::optional<bool> enabled_;
    std::optional<bool> checked_;
    std::optional<bool> radio_;
    std::optional<std::string> text_;
};

} // namespace QEL::UI
