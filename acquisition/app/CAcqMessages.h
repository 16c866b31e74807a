#pragma once
// Messages from the other programs of the suite and the exit question.
//
// The main window's class "QEL_VY7_ACQUISITION" is reached through
// SuiteCommon's per-user channel (only this user's processes get through):
// code 1 clears the exit question and asks the program to close (the exit
// request ends a running recording in order first), code 2 switches the
// language by name, code 3 brings the main window to the front; other codes
// change nothing. The sender hears "handled" only when the request was
// carried out.

#include "acquisition/app/acquisitionapp_export.h"

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace QEL::VY7::Common {
class CVY7ProcessListener;
}
namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::DAq {

class CAcqLanguage;

class ACQUISITIONAPP_EXPORT CAcqMessages {
public:
    static constexpr unsigned kExit = 1;
    static constexpr unsigned kChangeLanguage = 2;
    static constexpr unsigned kRaise = 3;

    explicit CAcqMessages(CAcqLanguage& language);
    ~CAcqMessages();
    CAcqMessages(const CAcqMessages&) = delete;
    CAcqMessages& operator=(const CAcqMessages&) = delete;

    // A WM_COPYDATA of another program (the payload without its NUL); true
    // when it was carried out.
    bool OnCopyData(unsigned code, const std::string& payload);

    // The frame's close: with the flag set the user is asked
    // ("daq_confirm_exit", OK/Cancel); true when the window may close.
    bool ConfirmClose(QWidget* parent);
    int GetConfirmOnExit() const { return m_confirmOnExit; }
    // A confirmed record stop or code 1; the flag never comes back.
    void ClearConfirmOnExit() { m_confirmOnExit = 0; }

    // What code 3 does (show the main window, or the start-up's dialog before
    // there is one, and bring it to the front); false when there was nothing
    // to raise.
    void SetRaise(std::function<bool()> raise) { m_raise = std::move(raise); }
    // What code 1 does after clearing the question (the program's exit request).
    void SetExitRequest(std::function<void()> exit) { m_exitRequest = std::move(exit); }

    // Takes the messages under the acquisition's class on a hidden window of
    // the loop; false when the channel cannot be opened (the program runs on).
    bool StartListening(UI::CQtMessageLoop& loop);
    void StopListening();

private:
    CAcqLanguage& m_language;
    int m_confirmOnExit = 1;
    std::function<bool()> m_raise;
    std::function<void()> m_exitRequest;
    std::unique_ptr<QWidget> m_target;
    std::unique_ptr<VY7::Common::CVY7ProcessListener> m_listener;
};

} // namespace QEL::DAq
