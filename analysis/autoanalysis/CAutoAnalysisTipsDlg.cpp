/*
 * Connects a modal wait window to a worker through window messages. The worker-side calls send a
 * pointer to their own data, and the handler attached to the dialog updates the text, has a
 * question answered by the message sink, or ends the dialog. Both sides rely on SendMessage
 * returning only once the handler is done, since the answer is read straight after it.
 */
#include "analysis/autoanalysis/CAutoAnalysisTipsDlg.h"

#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CIStudyMessageSink.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/ui/CWidgetHandle.h"
#include "platform/win32/WindowFunctions.h"

#include <QCloseEvent>

namespace QEL::VY7::Analysis::Auto {

CAutoAnalysisTipsDlg::CAutoAnalysisTipsDlg(CIStudyMessageSink* messages, QWidget* parent)
    : Common::CWaitDlg(1, parent), m_messages(messages) {
    setObjectName(QStringLiteral("autoAnalysisTips"));
    UpdateText(std::string());
}

Win32::HWND CAutoAnalysisTipsDlg::AttachProgressHandle(UI::CQtMessageLoop& loop) {
    return UI::CWidgetHandle::Attach(
        this, loop,
        [this](Win32::HWND, Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam) -> Win32::LRESULT {
            if (message == UWM_ANALYSIS_PROGRESS) {
                const auto* text = reinterpret_cast<const std::string*>(lParam);
                UpdateText(text != nullptr ? *text : std::string());
                return 0;
            }
            if (message == kAskMessage) {
                auto* record = reinterpret_cast<AskRecord*>(lParam);
                // Without a sink the record keeps the answer it arrived with, which Ask() sets to
                // Ok.
                if (record != nullptr && m_messages != nullptr)
                    record->answer = m_messages->Ask(record->message);
                return 0;
            }
            if (message == Win32::WM_CLOSE) {
                // Raised before done(), so that a close event or reject() from then on is let
                // through.
                m_closedByWorker = true;
                done(QDialog::Accepted);
                return 0;
            }
            return 0;
        });
}

void CAutoAnalysisTipsDlg::reject() {
    // Escape: the worker still uses what the dialog guards.
    if (m_closedByWorker)
        Common::CWaitDlg::reject();
}

void CAutoAnalysisTipsDlg::closeEvent(QCloseEvent* event) {
    if (m_closedByWorker)
        event->accept();
    else
        event->ignore();
}

void CDialogProgress::ShowText(const std::string& textKey) {
    m_text = LANGPACK::Tr(textKey);
    Win32::SendMessage(m_dialog, UWM_ANALYSIS_PROGRESS, 0, reinterpret_cast<Win32::LPARAM>(&m_text));
}

StudyMessageAnswer CDialogProgress::Ask(const StudyMessage& message) {
    // Lives on this stack frame while the handler writes the answer into it.
    CAutoAnalysisTipsDlg::AskRecord record{message, StudyMessageAnswer::Ok};
    Win32::SendMessage(m_dialog, CAutoAnalysisTipsDlg::kAskMessage, 0,
                       reinterpret_cast<Win32::LPARAM>(&record));
    return record.answer;
}

void CDialogProgress::Close() {
    Win32::SendMessage(m_dialog, Win32::WM_CLOSE, 0, 0);
}

} // namespace QEL::VY7::Analysis::Auto
