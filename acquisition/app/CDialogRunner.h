#pragma once
// Every modal dialog of the acquisition's start-up runs through here, so a
// test installs an answer hook (as the message boxes of platform/ui have one)
// and scripts the whole chain off screen: the hook gets the dialog, already
// shown, works it as a user would and returns its result.

#include "acquisition/app/acquisitionapp_export.h"

#include <functional>

class QDialog;

namespace QEL::DAq {

class ACQUISITIONAPP_EXPORT CDialogRunner {
public:
    using AnswerHook = std::function<int(QDialog& dialog)>;
    // exec() of the dialog, or the hook's answer while one is set.
    static int Exec(QDialog& dialog);
    // GUI thread only; null removes the hook.
    static void SetAnswerHook(AnswerHook hook);
};

} // namespace QEL::DAq
