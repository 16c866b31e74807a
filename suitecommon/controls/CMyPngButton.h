#pragma once
// A button painted from one picture that holds its four looks side by side:
// normal, hover, pressed, disabled. The button takes the size of one look.
//
// The owner marks it disabled with SetDisabled: it then shows the disabled
// look and ignores the mouse altogether (no click, no repaint). A
// double-click counts as a second press.

#include "suitecommon/suitecommon_export.h"

#include <QAbstractButton>
#include <QImage>
#include <QRect>

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CMyPngButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { kNormal = 0, kHover = 1, kPressed = 2, kDisabled = 3 };

    // Which look to show; disabled before pressed before hover.
    static State StateOf(bool disabled, bool pressed, bool hover);
    // Where a look lies in a picture of `imageSize` (a quarter of its width).
    static QRect StateSource(State state, const QSize& imageSize);

    explicit CMyPngButton(QWidget* parent = nullptr);

    // Loads the picture ":/<module>/PNG/<id>" and sizes the button to one
    // look, keeping its top-left corner. 0 and no change when it is missing.
    int SetButtonImage(unsigned id, const char* module = nullptr);
    // The same with a picture in hand.
    int SetButtonImage(const QImage& image);

    void SetDisabled(bool disabled);
    bool IsDisabled() const { return m_disabled; }
    bool IsHover() const { return m_hover; }
    State GetState() const { return StateOf(m_disabled, isDown(), m_hover); }
    int GetStateWidth() const { return m_stateWidth; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_image;
    int m_stateWidth = 0;
    bool m_disabled = false;
    bool m_hover = false;
};

} // namespace QEL::VY7::Common
