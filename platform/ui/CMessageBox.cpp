/*
 * Puts a question to the user, or to an installed hook, and gives back one answer type for both.
 * Show looks up the text and passes it to ShowText, which looks up the caption and passes both to
 * ShowFixedText, so the lookups are done before a hook or a window sees the request. Buttons and
 * icon are mapped to Qt's values on the way in, and the pressed button is mapped back on the way
 * out. The hook sits in one static slot shared by all callers.
 */
#include "platform/ui/CMessageBox.h"

#include "platform/langpack/CQelLangPack.h"

#include <QMessageBox>
#include <QString>

namespace QEL::UI {

namespace {

// Built on first use, so a hook can be set during static initialisation too. An empty function
// means that windows are shown.
CMessageBox::AnswerHook& Hook() {
    static CMessageBox::AnswerHook hook;
    return hook;
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::Ok:
            return QMessageBox::Ok;
        case MessageButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case MessageButtons::RetryCancel:
            return QMessageBox::Retry | QMessageBox::Cancel;
    }
    // Reached only by a value outside the enumerators; the box still gets a button to close it
    // with.
    return QMessageBox::Ok;
}

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return QMessageBox::NoIcon;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

MessageAnswer AnswerOf(int button, MessageButtons buttons) {
    switch (button) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        case QMessageBox::Retry:
            return MessageAnswer::Retry;
        // Cancel has no case of its own: it lands here, and OkCancel, YesNoCancel and RetryCancel
        // each give Cancel.
        default:
            // A box closed by its title bar answers as its way out.
            return buttons == MessageButtons::Ok      ? MessageAnswer::Ok
                   : buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                      : MessageAnswer::Cancel;
    }
}

} // namespace

MessageAnswer CMessageBox::Show(QWidget* parent, const std::string& textKey, const std::string& captionKey,
                                MessageButtons buttons, MessageIcon icon) {
    return ShowText(parent, LANGPACK::Tr(textKey), captionKey, buttons, icon);
}

MessageAnswer CMessageBox::ShowText(QWidget* parent, const std::string& text, const std::string& captionKey,
                                    MessageButtons buttons, MessageIcon icon) {
    return ShowFixedText(parent, text, LANGPACK::Tr(captionKey), buttons, icon);
}

MessageAnswer CMessageBox::ShowFixedText(QWidget* parent, const std::string& text, const std::string& caption,
                                         MessageButtons buttons, MessageIcon icon) {
    MessageBoxRequest request{text, caption, buttons, icon};
    // The hook's answer goes back unchanged, so a hook should choose one that fits
    // request.buttons.
    if (Hook())
        return Hook()(request);
    QMessageBox box(IconOf(icon), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), ButtonsOf(buttons), parent);
    return AnswerOf(box.exec(), buttons);
}

// Replaces the hook set before; an empty one brings the windows back.
void CMessageBox::SetAnswerHook(AnswerHook hook) {
    Hook() = std::move(hook);
}

} // namespace QEL::UI
