#pragma once
// A dialog without controls whose template is built in memory, living on the
// platform layer as a message target: it owns a window handle on the message
// loop given at construction, so messages posted or sent to GetSafeHwnd()
// (and its timers) arrive in WndProc on that loop's thread. Nothing is ever
// drawn; visibility is only the window's state.
//
// Derived classes handle messages by overriding WndProc. A class that does so
// must call DestroyWindow() in its own destructor (or destroy the object on
// the loop thread), so no message reaches a half-destroyed object.

#include "foundation/uitoolkit/DialogTypes.h"
#include "foundation/uitoolkit/uitoolkit_export.h"
#include "platform/win32/CIMessageHandler.h"
#include "platform/win32/CIMessageLoop.h"

#include <cstddef>
#include <memory>

namespace QEL::Util::UI {

class UITOOLKIT_EXPORT CBlankDialog : public QEL::Win32::CIMessageHandler {
public:
    static constexpr std::size_t kTemplateSize = 2048;
    // UTF-16 units of the caption area, its NUL not counted.
    static constexpr std::size_t kMaxCaptionLength = 1012;

    explicit CBlankDialog(QEL::Win32::CIMessageLoop& loop);
    ~CBlankDialog() override;
    CBlankDialog(const CBlankDialog&) = delete;
    CBlankDialog& operator=(const CBlankDialog&) = delete;

    // Builds the template (CreateTemplate(style, rect, caption, 0)). With
    // `modal` 0 it also creates the window at once (shown when `style` holds
    // WS_VISIBLE); otherwise only the template is prepared. `caption` is UTF-8
    // and truncated to the caption area; `parent` is kept, nothing more.
    void InitDialog(int modal, const char* caption, const RECT* rect, unsigned long style,
                    QEL::Win32::HWND parent);

    // The window, or null before a modeless InitDialog and after DestroyWindow.
    QEL::Win32::HWND GetSafeHwnd() const { return m_hwnd; }
    QEL::Win32::HWND GetParentHwnd() const { return m_parent; }
    bool DestroyWindow();

    // SW_SHOW or SW_HIDE, through OnWindowPosChanging; returns whether the
    // window was visible before. Call on the window's thread.
    bool ShowWindow(int command);
    bool IsWindowVisible() const { return m_visible; }

    // The template: style, extended style (32 bits each), number of controls,
    // x, y, cx, cy, menu, window class (16 bits each), then the NUL-terminated
    // UTF-16 caption; little-endian, kTemplateSize bytes.
    const unsigned char* GetTemplate() const { return m_templateBuffer.get(); }

    // The framework's default handling: nothing, result 0.
    QEL::Win32::LRESULT WndProc(QEL::Win32::HWND hwnd, QEL::Win32::UINT message, QEL::Win32::WPARAM wParam,
                                QEL::Win32::LPARAM lParam) override;

protected:
    // Fills the template buffer and returns it. Without `rect` position and
    // size are 0; without `caption` the caption area keeps what it held.
    const unsigned char* CreateTemplate(unsigned long style, const RECT* rect, const char* caption,
                                        unsigned long extendedStyle);

    // Called before the window is shown or hidden.
    virtual void OnWindowPosChanging(WINDOWPOS* pos);

private:
    QEL::Win32::CIMessageLoop& m_loop;
    std::unique_ptr<unsigned char[]> m_templateBuffer;
    QEL::Win32::HWND m_hwnd = nullptr;
    QEL::Win32::HWND m_parent = nullptr;
    bool m_visible = false;
};

} // namespace QEL::Util::UI
