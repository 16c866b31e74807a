#pragma once
// Internal: the off-screen layers of a curve window and what goes on each.
//   static:    background, grid, watermark; in history mode also the stage
//              runs, the curves and the time axis; in realtime mode only the
//              curve backgrounds. Renewed only when it is invalid.
//   composite: the static layer plus labels, events (history), curves
//              (realtime), tools, titles and the refresh line.
//   scratch:   the feedback of a mouse gesture (realtime strips are drawn
//              straight into the composite).
//   curve:     the curves alone, kept between auto-scroll steps.
//   window:    what the window shows; strips and feedback are presented
//              there between paints.
// A printer gets no layers: everything is drawn straight onto the page.

#include "curve/CKXRect.h"
#include "curve/curve_export.h"

#include <QImage>
#include <QRegion>

#include <filesystem>

class QPainter;
class QPrinter;

namespace QEL::VY7::Curve {

class CKXContainer;

class CURVE_EXPORT CLayerPainter {
public:
    explicit CLayerPainter(CKXContainer& window);

    // Layers at the size of the draw rectangle; false when it is empty.
    bool Ensure();
    void Resize(int cx, int cy);

    void InvalidateStatic() { m_staticValid = false; }
    bool IsStaticValid() const { return m_staticValid; }
    // The composite is renewed at the next paint (the static layer only when invalid).
    void RequestComposite();

    void Draw(QPainter* dc);
    void PaintStatic(QPainter* dc);
    // The static layer copied over the draw rectangle, then the content.
    void PaintDynamic(QPainter* dc);
    void PaintDynamicContent(QPainter* dc);
    // Renews the composite and shows the rectangle of it.
    void ShowDynamic(const CKXRect& rect);
    void ShowTitles();
    void PaintWindow(QPainter* dc, const QRect& area);
    const QImage& WindowImage() const { return m_window; }
    const QImage& Composite() const { return m_composite; }
    QImage& Scratch() { return m_scratch; }
    // Copies the area of the image to what the window shows and asks for a paint of it.
    void Present(const QImage& source, const CKXRect& area);

    // The draw rectangle as a picture file (format by extension); 1 when written.
    int Save(const std::filesystem::path& path);
    // The draw rectangle on one page, fitted with its proportions kept; 1 when printed.
    int Print(QPrinter& printer);

    void RealtimeStrip(int x1, int x2);
    void AutoScrollFrame(int step);
    void ShiftCurveLayer(int step);
    void NewCurveLayer();
    void InvalidateCurveLayer() { m_curveLayerInvalid = true; }

private:
    void RenewStatic();
    void RenewComposite();

    CKXContainer& m_owner;
    QImage m_static;
    QImage m_composite;
    QImage m_scratch;
    QImage m_curves;
    QImage m_window;
    bool m_staticValid = false;
    bool m_compositeStale = false;
    bool m_curveLayerInvalid = true;
    QRegion m_presented;
};

} // namespace QEL::VY7::Curve
