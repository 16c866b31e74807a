#pragma once
// Internal: the window that shows a curve row while it is dragged: frameless,
// translucent, never activated, on top; the background colour of the
// picture is see-through.

#include "curve/curve_export.h"

#include <QImage>
#include <QWidget>

namespace QEL::VY7::Curve {

class CKXContainer;

class CURVE_EXPORT CDragCurveDlg : public QWidget {
public:
    explicit CDragCurveDlg(CKXContainer* container);

    // The picture and where in it the cursor holds it; `colourKey` pixels are see-through.
    void Init(const QImage& picture, QPoint grabOffset, QRgb colourKey);
    // Places the window so that the grab point lies under the cursor (screen coordinates).
    void FollowCursor(QPoint screenPoint);
    QPoint GetGrabOffset() const { return m_grab; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CKXContainer* m_container;
    QImage m_picture;
    QPoint m_grab;
};

} // namespace QEL::VY7::Curve
