/*
 * Keeps a dialog template in a byte buffer and, for a modeless dialog, a window handle on the
 * message loop. InitDialog writes the template first and then creates the window, and a visible
 * style goes on through ShowWindow. ShowWindow lets the virtual OnWindowPosChanging edit the
 * request before m_visible is updated, so a derived class can veto it.
 */
#include "foundation/uitoolkit/CBlankDialog.h"

#include "foundation/uitoolkit/CEncoding.h"
#include "platform/win32/WindowFunctions.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace QEL::Util::UI {

namespace {

// Two 32-bit fields and seven 16-bit fields come first: 8 + 14 = 22 bytes. The 1013 caption units,
// NUL included, take 2026 more and fill the 2048 exactly.
constexpr std::size_t kCaptionOffset = 22;
static_assert(kCaptionOffset + (CBlankDialog::kMaxCaptionLength + 1) * 2 == CBlankDialog::kTemplateSize);

void Put16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void Put32(unsigned char* at, std::uint32_t value) {
    Put16(at, static_cast<std::uint16_t>(value & 0xFFFF));
    Put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

} // namespace

CBlankDialog::CBlankDialog(QEL::Win32::CIMessageLoop& loop)
    : m_loop(loop), m_templateBuffer(new unsigned char[kTemplateSize]()) {}

CBlankDialog::~CBlankDialog() {
    DestroyWindow();
}

void CBlankDialog::InitDialog(int modal, const char* caption, const RECT* rect, unsigned long style,
                              QEL::Win32::HWND parent) {
    CreateTemplate(style, rect, caption, 0);
    m_parent = parent;
    // The template and parent are already replaced here, even when a window exists; a repeated
    // modeless call keeps the old handle.
    if (modal != 0 || m_hwnd != nullptr)
        return;
    m_hwnd = QEL::Win32::CreateWindowHandle(m_loop, *this);
    if (m_hwnd != nullptr && (style & WS_VISIBLE) != 0)
        ShowWindow(SW_SHOW);
}

bool CBlankDialog::DestroyWindow() {
    if (m_hwnd == nullptr)
        return false;
    const bool destroyed = QEL::Win32::DestroyWindow(m_hwnd);
    // The handle is dropped whatever the platform call returned, so a second call, such as the one
    // from the destructor, does nothing and returns false.
    m_hwnd = nullptr;
    m_visible = false;
    return destroyed;
}

bool CBlankDialog::ShowWindow(int command) {
    const bool wasVisible = m_visible;
    if (m_hwnd == nullptr)
        return wasVisible;
    WINDOWPOS pos;
    pos.hwnd = m_hwnd;
    pos.flags = command == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
    // The flags are read back after this call. If an override clears both, m_visible keeps its
    // value.
    OnWindowPosChanging(&pos);
    if ((pos.flags & SWP_SHOWWINDOW) != 0)
        m_visible = true;
    else if ((pos.flags & SWP_HIDEWINDOW) != 0)
        m_visible = false;
    return wasVisible;
}

QEL::Win32::LRESULT CBlankDialog::WndProc(QEL::Win32::HWND /*hwnd*/, QEL::Win32::UINT /*message*/,
                                          QEL::Win32::WPARAM /*wParam*/, QEL::Win32::LPARAM /*lParam*/) {
    return 0;
}

void CBlankDialog::OnWindowPosChanging(WINDOWPOS* /*pos*/) {}

const unsigned char* CBlankDialog::CreateTemplate(unsigned long style, const RECT* rect, const char* caption,
                                                  unsigned long extendedStyle) {
    unsigned char* buffer = m_templateBuffer.get();
    Put32(buffer, static_cast<std::uint32_t>(style));
    Put32(buffer + 4, static_cast<std::uint32_t>(extendedStyle));
    Put16(buffer + 8, 0); // no controls
    // Template values are 16 bits wide; larger values are truncated.
    const long x = rect != nullptr ? rect->left : 0;
    const long y = rect != nullptr ? rect->top : 0;
    const long cx = rect != nullptr ? rect->right - rect->left : 0;
    const long cy = rect != nullptr ? rect->bottom - rect->top : 0;
    // The narrowing keeps the low 16 bits, so a left edge of -10 is stored as 0xFFF6.
    Put16(buffer + 10, static_cast<std::uint16_t>(x));
    Put16(buffer + 12, static_cast<std::uint16_t>(y));
    Put16(buffer + 14, static_cast<std::uint16_t>(cx));
    Put16(buffer + 16, static_cast<std::uint16_t>(cy));
    Put16(buffer + 18, 0); // no menu
    Put16(buffer + 20, 0); // the standard dialog class
    if (caption != nullptr) {
        std::u16string text = CEncoding().UTF8ToUnicode(caption);
        if (text.size() > kMaxCaptionLength) {
            text.resize(kMaxCaptionLength);
            // Never keep half of a surrogate pair.
            if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
                text.pop_back();
        }
        // Clearing the whole area removes the rest of a longer earlier caption and supplies the
        // terminating NUL, since at most 1012 of the 1013 units are written below.
        std::memset(buffer + kCaptionOffset, 0, kTemplateSize - kCaptionOffset);
        for (std::size_t i = 0; i < text.size(); ++i)
            Put16(buffer + kCaptionOffset + 2 * i, static_cast<std::uint16_t>(text[i]));
    }
    return buffer;
}

} // namespace QEL::Util::UI
