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
    explicit CRibbonCommandState(Win32::UINT id) : m_id(id) {}

    Win32::UINT GetID() const { return m_id; }

    void Enable(bool enabled = true) { m_enabled = enabled; }
    // 0 clear, 1 ticked.
    void SetCheck(int check) { m_checked = check != 0; }
    void SetRadio(bool on = true) { m_radio = on; }
    // A caption text (already looked up) that replaces the element's own.
    void SetText(const std::string& text) { m_text = text; }

    const std::optional<bool>& Enabled() const { return m_enabled; }
    const std::optional<bool>& Checked() const { return m_checked; }
    const std::optional<bool>& Radio() const { return m_radio; }
    const std::optional<std::string>& Text() const { return m_text; }

    // Whether the handler said anything at all.
    bool IsAnswered() const;

private:
    Win32::UINT m_id;
    std::optional<bool> m_enabled;
    std::optional<bool> m_checked;
    std::optional<bool> m_radio;
    std::optional<std::string> m_text;
};

} // namespace QEL::UI
