#pragma once
// The progress window of an automatic analysis: the wait strip (animation
// and one text line) shown modally while the worker runs. The worker talks
// to it only through window messages: UWM_ANALYSIS_PROGRESS (lParam: the
// text) and WM_CLOSE, which alone ends it; a message box a pass must show
// is asked through it on the GUI thread. Escape and close requests are
// refused until the worker closed it.

#include "analysis/autoanalysis/CAutoAnalysisRunner.h"
#include "analysis/autoanalysis/autoanalysis_export.h"

#include "platform/win32/Win32Types.h"
#include "suitecommon/dialogs/CWaitDlg.h"

namespace QEL::VY7::Analysis::Auto {

class AUTOANALYSIS_EXPORT CAutoAnalysisTipsDlg : public Common::CWaitDlg {
    Q_OBJECT
public:
    // A message box for the worker: lParam points to an AskRecord.
    static constexpr Win32::UINT kAskMessage = Win32::WM_USER + 0x200;
    struct AskRecord {
        StudyMessage message;
        StudyMessageAnswer answer = StudyMessageAnswer::Ok;
    };

    // `messages` shows the boxes the worker asks for; may be null (then Ok).
    explicit CAutoAnalysisTipsDlg(CIStudyMessageSink* messages, QWidget* parent = nullptr);

    Win32::HWND AttachProgressHandle(UI::CQtMessageLoop& loop);
    bool IsClosedByWorker() const { return m_closedByWorker; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CIStudyMessageSink* m_messages;
    bool m_closedByWorker = false;
};

// The worker's side: each call is a SendMessage to the dialog.
class AUTOANALYSIS_EXPORT CDialogProgress : public CIAutoAnalysisProgress {
public:
    explicit CDialogProgress(Win32::HWND dialog) : m_dialog(dialog) {}
    void ShowText(const std::string& textKey) override;
    StudyMessageAnswer Ask(const StudyMessage& message) override;
    void Close() override;

private:
    Win32::HWND m_dialog;
    std::string m_text;
};

} // namespace QEL::VY7::Analysis::Auto
