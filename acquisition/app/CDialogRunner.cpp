/*
 * Runs a dialog modally, or shows it and takes the result from an installed hook.
 */
#include "acquisition/app/CDialogRunner.h"

#include <QDialog>

namespace QEL::DAq {

namespace {

CDialogRunner::AnswerHook& Hook() {
    static CDialogRunner::AnswerHook hook;
    return hook;
}

} // namespace

int CDialogRunner::Exec(QDialog& dialog) {
    if (!Hook())
        return dialog.exec();
    dialog.show();
    const int answer = Hook()(dialog);
    // The hook may have closed the dialog itself; done() must not then run again.
    if (dialog.isVisible())
        dialog.done(answer);
    return answer;
}

void CDialogRunner::SetAnswerHook(AnswerHook hook) {
    Hook() = std::move(hook);
}

} // namespace QEL::DAq
