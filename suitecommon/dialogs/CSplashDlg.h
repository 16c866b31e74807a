#pragma once
// The splash window: a borderless picture with a white status line at its
// bottom-left, never activated and without a taskbar entry. It stays hidden
// until a picture loads (a picture that fails hides it again) and is then
// placed at the centre of the work area (the work area's size only: its left
// and top are not added). Picture and text changes repaint it at once, so it
// shows progress while the program is busy between them. GUI thread only;
// CSplashTool hands calls from other threads over.

#include "suitecommon/suitecommon_export.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QWidget>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CSplashDlg : public QWidget {
    Q_OBJECT
public:
    static QPoint ComputePosition(const QSize& workArea, const QSize& picture);

    explicit CSplashDlg(QWidget* parent = nullptr);

    // 1 when the picture loaded (and the window shows), 0 when it did not
    // (and the window is hidden).
    int SetBkImage(const QString& path);
    void SetText(const QString& text);
    const QString& GetText() const { return m_text; }
    bool GetShowFlag() const { return m_showFlag; }

    // Refuses to show while no picture is loaded.
    void setVisible(bool visible) override;

    static constexpr int kTextLeft = 8;
    static constexpr int kTextFromBottom = 15;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_text;
    QFont m_font;
    bool m_showFlag = false;
};

} // namespace QEL::VY7::Common
