/*
 * Receives requests from other programs on a hidden widget and decides whether closing needs the
 * user's confirmation. StartListening attaches a handler to the widget and gives its window handle
 * to the listener; a WM_COPYDATA is unpacked into a code and a text for OnCopyData, whose result
 * goes back to the sender. The exit flag joins the two halves: code 1 clears it, and ConfirmClose
 * then agrees without asking.
 */
#include "acquisition/app/CAcqMessages.h"

#include "acquisition/app/CAcqLanguage.h"
#include "platform/log/CQelLog.h"
#include "platform/ui/CMessageBox.h"
#include "platform/ui/CWidgetHandle.h"
#include "suitecommon/CVY7ProcessComm.h"
#include "suitecommon/CVY7ProcessListener.h"

#include <QWidget>

namespace QEL::DAq {

CAcqMessages::CAcqMessages(CAcqLanguage& language) : m_language(language) {}

CAcqMessages::~CAcqMessages() {
    StopListening();
}

bool CAcqMessages::OnCopyData(unsigned code, const std::string& payload) {
    switch (code) {
        case kExit:
            // Cleared before the request, so that a close it leads to finds the question already
            // off.
            ClearConfirmOnExit();
            if (m_exitRequest)
                m_exitRequest();
            return true;
        case kChangeLanguage:
            return m_language.SwitchByName(payload);
        case kRaise:
            return m_raise && m_raise();
        default:
            return false;
    }
}

bool CAcqMessages::ConfirmClose(QWidget* parent) {
    if (m_confirmOnExit == 0)
        return true;
    return UI::CMessageBox::Show(parent, "daq_confirm_exit", "", UI::MessageButtons::OkCancel,
                                 UI::MessageIcon::Warning) == UI::MessageAnswer::Ok;
}

bool CAcqMessages::StartListening(UI::CQtMessageLoop& loop) {
    if (m_listener)
        return true;
    m_target = std::make_unique<QWidget>();
    m_target->setObjectName(QString::fromLatin1(VY7::Common::CVY7ProcessComm::kAcquisitionClass));
    const Win32::HWND hwnd = UI::CWidgetHandle::Attach(
        m_target.get(), loop, [this](Win32::HWND, Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam) {
            if (message != Win32::WM_COPYDATA || lParam == 0)
                return Win32::LRESULT{0};
            const auto* data = reinterpret_cast<const Win32::COPYDATASTRUCT*>(lParam);
            std::string payload;
            if (data->lpData != nullptr && data->cbData > 0) {
                payload.assign(static_cast<const char*>(data->lpData), data->cbData);
                // One trailing NUL is dropped: eight bytes holding English and its NUL give the
                // seven-letter name to look up.
                if (!payload.empty() && payload.back() == '\0')
                    payload.pop_back();
            }
            // Nonzero only when the request was carried out, so the sender can tell.
            return Win32::LRESULT{OnCopyData(static_cast<unsigned>(data->dwData), payload) ? 1 : 0};
        });
    m_listener = std::make_unique<VY7::Common::CVY7ProcessListener>(
        VY7::Common::CVY7ProcessComm::kAcquisitionClass, hwnd);
    // On failure both objects go, so a later call tries again instead of returning true at the
    // top.
    if (m_listener->Start() == 0) {
        QEL_LOG_WARN("the acquisition takes no messages from the other programs");
        m_listener.reset();
        m_target.reset();
        return false;
    }
    return true;
}

// The listener goes before the widget, as it was given that widget's handle. With nothing open
// this does nothing, so it may be called repeatedly.
void CAcqMessages::StopListening() {
    if (m_listener)
        m_listener->Stop();
    m_listener.reset();
    m_target.reset();
}

} // namespace QEL::DAq
