/*
 * Draws and loads pictures for the windows with Qt. StretchWidthImage paints the pieces that
 * PlanStretchWidth computes without a painter, and both loaders look up the same kind of resource
 * path. Functions that can fail return 0 and leave their output arguments untouched.
 */
#include "suitecommon/controls/CGdiPlusHelper.h"

#include "suitecommon/controls/SuiteCommonResources.h"

#include <QBrush>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace QEL::VY7::Common {

namespace {

QString ResourcePath(unsigned id, const char* type, const char* module) {
    return QStringLiteral(":/%1/%2/%3")
        .arg(QString::fromUtf8(module ? module : kResourceModule), QString::fromUtf8(type ? type : ""))
        .arg(id);
}

} // namespace

// For a picture 30 wide, an edge of 10 and a rectangle 45 wide, the middle is 10 and 25 pixels
// remain between the caps: tiles of 10, 10 and 5, then the right cap at offset 35.
std::vector<CGdiPlusHelper::Piece> CGdiPlusHelper::PlanStretchWidth(const QSize& imageSize, const QRect& rect,
                                                                    float edge) {
    std::vector<Piece> pieces;
    const int e = static_cast<int>(edge);
    if (imageSize.isEmpty() || rect.width() <= 0 || e <= 0)
        return pieces;
    const int iw = imageSize.width();
    const int ih = imageSize.height();
    pieces.push_back({QRect(0, 0, e, ih), QRect(rect.x(), rect.y(), e, ih)});
    const int middle = iw - 2 * e;
    int left = rect.width() - 2 * e;
    int x = rect.x() + e;
    // A picture or rectangle without a middle gets no tiles (the loop would
    // never use up the width).
    if (middle > 0 && left > 0) {
        int tile = std::min(middle, left);
        for (;;) {
            // The source is the whole middle strip even for a narrower last tile, which is
            // therefore squeezed and not cut off.
            pieces.push_back({QRect(e, 0, middle, ih), QRect(x, rect.y(), tile, ih)});
            left -= tile;
            x += tile;
            if (left <= 0)
                break;
            tile = std::min(tile, left);
        }
    }
    pieces.push_back({QRect(iw - e, 0, e, ih), QRect(x, rect.y(), e, ih)});
    return pieces;
}

void CGdiPlusHelper::StretchWidthImage(QPainter& painter, const QImage* image, const QRect& rect,
                                       float edge) {
    if (!image)
        return;
    for (const Piece& piece : PlanStretchWidth(image->size(), rect, edge))
        painter.drawImage(piece.target, *image, piece.source);
}

int CGdiPlusHelper::LoadImageFromResource(QImage*& image, unsigned id, const char* type, const char* module) {
    const QString path = ResourcePath(id, type, module);
    if (!QFile::exists(path))
        return 0;
    // The pointer is overwritten without deleting what it held, so the caller must release an
    // earlier image first.
    image = new QImage(path);
    return 1;
}

int CGdiPlusHelper::LoadImageFromResource(QImage* image, unsigned id, const char* type) {
    if (!image)
        return 0;
    const QString path = ResourcePath(id, type, kResourceModule);
    if (!QFile::exists(path))
        return 0;
    *image = QImage(path);
    return 1;
}

int CGdiPlusHelper::GetBackGroundBrush(QWidget* wnd, QWidget* parent, QBrush*& brush, QImage*& bitmap, int) {
    if (!wnd || !parent)
        return 0;
    QImage painted(parent->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the fill keeps places the parent does not paint
    // transparent.
    painted.fill(Qt::transparent);
    // The parent's own painting only: the child itself must not show in it.
    parent->render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    // Going through global coordinates also works when the child is not a direct child of the
    // parent.
    const QPoint offset = parent->mapFromGlobal(wnd->mapToGlobal(QPoint(0, 0)));
    bitmap = new QImage(painted.copy(QRect(offset, wnd->size())));
    brush = new QBrush(*bitmap);
    return 1;
}

// The outline starts at the left end of the top left arc and runs clockwise.
void CGdiPlusHelper::CreateRoundRect(QPainterPath& path, const QRect& rect, int radius) {
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    const qreal d = 2.0 * radius;
    // Qt's angles run counter-clockwise, the classic ones clockwise: negated.
    path.arcMoveTo(QRectF(x, y, d, d), -180);
    path.arcTo(QRectF(x, y, d, d), -180, -90);
    // Ends one radius before the next arc begins; arcTo draws the missing stretch. With width 100
    // and radius 10 the line ends at 80 and the arc starts at 90.
    path.lineTo(x + w - d, y);
    path.arcTo(QRectF(x + w - d, y, d, d), -270, -90);
    path.lineTo(x + w, y + h - d);
    path.arcTo(QRectF(x + w - d, y + h - d, d, d), 0, -90);
    path.lineTo(x + d, y + h);
    path.arcTo(QRectF(x, y + h - d, d, d), -90, -90);
    path.lineTo(x, y + d);
    path.closeSubpath();
}

} // namespace QEL::VY7::Common
