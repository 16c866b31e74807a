#pragma once
// The wait window: a caption-less strip with a turning animation at its left
// and a text line beside it, shown while a worker runs (modally through
// exec(), or at once when constructed modeless). Workers change the text
// with UpdateText from any thread (handed to the GUI thread, waiting), or,
// when the window got a message handle, with the window message
// WM_WAIT_UPDATE_TEXT (lParam: the UTF-8 text, copied during the call). The
// owner ends it with done()/accept().

#include "platform/win32/Win32Types.h"
#include "suitecommon/suitecommon_export.h"

#include <QDialog>
#include <QSize>

#include <string>

class QLabel;
class QMovie;

namespace QEL::UI {
class CQtMessageLoop;
}

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CWaitDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr Win32::UINT WM_WAIT_UPDATE_TEXT = 0x401;
    static constexpr int kTextWidth = 500; // beside the animation
    static constexpr int kTextGap = 10;    // from the animation to the text

    // `modal` 1: shown by exec(); 0: shown at once, modeless.
    explicit CWaitDlg(int modal = 1, QWidget* parent = nullptr);
    ~CWaitDlg() override;

    void UpdateText(const std::string& text);
    const QString& GetText() const { return m_text; }
    QSize GetAnimationSize() const { return m_animationSize; }
    int GetFrameCount() const;
    // Where the text starts, from the window's left edge.
    int GetTextLeft() const { return m_animationSize.width() + kTextGap; }

    // A window handle on `loop` that takes WM_WAIT_UPDATE_TEXT.
    Win32::HWND AttachHandle(UI::CQtMessageLoop& loop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SetTextOnGuiThread(const QString& text);

    QLabel* m_picture = nullptr;
    QMovie* m_movie = nullptr;
    QSize m_animationSize;
    QString m_text;
    QFont m_font;
};

} // namespace QEL::VY7::Common
