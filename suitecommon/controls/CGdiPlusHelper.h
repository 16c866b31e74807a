#pragma once
// Small drawing functions shared by the programs' own windows: a picture
// stretched in width with fixed end caps, pictures from the resources
// compiled into a library, the parent's pixels under a child as a brush,
// and a rounded-rectangle outline. No state.

#include "suitecommon/suitecommon_export.h"

#include <QRect>

#include <vector>

class QBrush;
class QImage;
class QPainter;
class QPainterPath;
class QWidget;

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CGdiPlusHelper {
public:
    // One piece of a width stretch: where it comes from in the picture and
    // where it goes.
    struct Piece {
        QRect source;
        QRect target;
    };

    // The pieces of a stretch of a picture `imageSize` into `rect`: the left
    // cap of `edge` pixels, tiles of the whole middle strip (the last one
    // squeezed into what is left), the right cap. Heights are the picture's.
    // Nothing for a null picture, a rectangle not wider than 0 or an edge not
    // above 0; no tiles when the picture or the rectangle has no middle.
    static std::vector<Piece> PlanStretchWidth(const QSize& imageSize, const QRect& rect, float edge);
    static void StretchWidthImage(QPainter& painter, const QImage* image, const QRect& rect, float edge);

    // A picture of the resources ":/<module>/<type>/<id>" (module "SuiteCommon"
    // when null) as a new image the caller deletes; 0 when there is no such
    // resource (the image's isNull() tells whether it decoded).
    static int LoadImageFromResource(QImage*& image, unsigned id, const char* type, const char* module);
    // The same into an existing image (SuiteCommon's resources); 0 for a null
    // image or a missing resource.
    static int LoadImageFromResource(QImage* image, unsigned id, const char* type);

    // What the parent has painted under the child `wnd` (the parent's own
    // background and drawing, not its children) as a bitmap and a brush on
    // it; the caller deletes both. 0 without both widgets.
    static int GetBackGroundBrush(QWidget* wnd, QWidget* parent, QBrush*& brush, QImage*& bitmap,
                                  int type = 0);

    // Adds a closed rounded rectangle to the path: four quarter arcs of
    // `radius` joined by the straight edges.
    static void CreateRoundRect(QPainterPath& path, const QRect& rect, int radius);
};

} // namespace QEL::VY7::Common
