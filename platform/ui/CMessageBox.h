#pragma once
// Modal message boxes whose texts are language keys.
//
// Every message box of the suite goes through Show, so a test installs an
// answer hook and no window ever blocks a test run.

#include "platform/ui/platformui_export.h"

#include <functional>
#include <string>

class QWidget;

namespace QEL::UI {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Information, Question, Warning, Error };
// The answers keep the numbers of the dialog results they replace.
enum class MessageAnswer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// What a hook is asked: texts already looked up.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

class PLATFORMUI_EXPORT CMessageBox {
public:
    using AnswerHook = std::function<MessageAnswer(const MessageBoxRequest&)>;

    // Shows the box modally. `textKey` and `captionKey` are language keys;
    // the empty caption key gives the programs' own caption.
    static MessageAnswer Show(QWidget* parent, const std::string& textKey, const std::string& captionKey,
                              MessageButtons buttons, MessageIcon icon);

    // As Show, with a text made by the caller (e.g. a key's text filled in).
    static MessageAnswer ShowText(QWidget* parent, const std::string& text, const std::string& captionKey,
                                  MessageButtons buttons, MessageIcon icon);

    // As ShowText, with a caption that is a text as well: for windows whose
    // texts are fixed in the program rather than language keys.
    static MessageAnswer ShowFixedText(QWidget* parent, const std::string& text, const std::string& caption,
                                       MessageButtons buttons, MessageIcon icon);

    // While set, the hook answers instead of a window (GUI thread only).
    static void SetAnswerHook(AnswerHook hook);
};

} // namespace QEL::UI
