/*
 * Converts between milliseconds on the horizontal axis and pixels, and supplies the painting,
 * picture-saving, printer and notification helpers used around that. Setters for things that are
 * drawn store the value and then call OnDrawingChanged, the hook through which a derived class
 * renews its picture; those for the refresh line, user value, windows and handler just store. Mark
 * and Reset save and restore one snapshot of the geometry. The drawing helpers take their target
 * and colours from the caller and read none of the stored state.
 */
#include "curve/CBaseCurve.h"

#include "curve/CKXNotifyEvent.h"
#include "foundation/utility/CNoFollowFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace QEL::VY7::Curve {

CBaseCurve::CBaseCurve() = default;
// Copies member by member: the copy shares the draw window, listener and handler of its source and
// also takes over its marked geometry. Assignment does not call OnDrawingChanged.
CBaseCurve::CBaseCurve(const CBaseCurve&) = default;
CBaseCurve& CBaseCurve::operator=(const CBaseCurve&) = default;
CBaseCurve::~CBaseCurve() = default;

// There is one snapshot, not a stack: a second Mark overwrites the first.
void CBaseCurve::Mark() {
    m_marked.drawRect = m_drawRect;
    m_marked.titleWidth = m_titleWidth;
    m_marked.hAxisMin = m_hAxisMin;
    m_marked.hAxisMax = m_hAxisMax;
    m_marked.refreshLine = m_refreshLine;
}

// The snapshot stays in place, so Reset can be repeated. Without an earlier Mark it restores the
// initial values of MarkedGeometry, a title width of 0 and an axis from 0 to 0.
void CBaseCurve::Reset() {
    m_drawRect = m_marked.drawRect;
    m_titleWidth = m_marked.titleWidth;
    m_hAxisMin = m_marked.hAxisMin;
    m_hAxisMax = m_marked.hAxisMax;
    m_refreshLine = m_marked.refreshLine;
    // The fields are set directly and not through the setters, so the hook runs once, when all of
    // them fit together again.
    OnDrawingChanged();
}

void CBaseCurve::SetDrawWnd(QWidget* wnd) {
    m_drawWnd = wnd;
}
QWidget* CBaseCurve::GetDrawWnd() const {
    return m_drawWnd.data();
}

// update only schedules a paint, and Qt merges several requests into one. Without a window or a
// rectangle nothing happens.
void CBaseCurve::InvalRect(const CKXRect* rect) {
    if (m_drawWnd && rect)
        m_drawWnd->update(rect->ToQRect());
}

void CBaseCurve::InvalRect() {
    InvalRect(&m_drawRect);
}

// repaint paints before it returns, so the state must be complete at this point.
void CBaseCurve::UpdateWnd() {
    if (m_drawWnd)
        m_drawWnd->repaint();
}

void CBaseCurve::SetListenerWnd(QObject* listener) {
    m_listenerWnd = listener;
}
QObject* CBaseCurve::GetListenerWnd() const {
    return m_listenerWnd.data();
}

void CBaseCurve::SyncNotifyListener(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!m_listenerWnd)
        return;
    // sendEvent runs the listener's handler before it returns and does not take the event, so an
    // event on the stack is enough.
    CKXNotifyEvent event(msg, wParam, lParam);
    QCoreApplication::sendEvent(m_listenerWnd.data(), &event);
}

// Returns before the listener has seen the event. If wParam or lParam stands for a pointer, its
// target must still exist when the event loop delivers it.
void CBaseCurve::AsyncNotifyListener(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!m_listenerWnd)
        return;
    // The event loop owns a posted event.
    QCoreApplication::postEvent(m_listenerWnd.data(),
                                std::make_unique<CKXNotifyEvent>(msg, wParam, lParam).release());
}

// A plain pointer: unlike the QPointers to the window and the listener, it does not become null
// when its target is destroyed.
void CBaseCurve::SetHandler(CKXHandler* handler) {
    m_handler = handler;
}
CKXHandler* CBaseCurve::GetHandler() const {
    return m_handler;
}
void CBaseCurve::SetDrawRect(const CKXRect* rect) {
    if (!rect)
        return;
    // Stored by value, so the caller's rectangle may go away afterwards.
    m_drawRect = *rect;
    OnDrawingChanged();
}
const CKXRect* CBaseCurve::GetDrawRect() const {
    return &m_drawRect;
}
int CBaseCurve::GetPointSize() const {
    return 8;
}
void CBaseCurve::SetDrawMode(Modes mode) {
    m_drawMode = mode;
    OnDrawingChanged();
}
CBaseCurve::Modes CBaseCurve::GetDrawMode() const {
    return m_drawMode;
}
void CBaseCurve::SetTitleWidth(int width) {
    m_titleWidth = width;
    OnDrawingChanged();
}
int CBaseCurve::GetTitleWidth() const {
    return m_titleWidth;
}
void CBaseCurve::SetTitleColor(COLORREF colour) {
    m_titleColor = colour;
    OnDrawingChanged();
}
COLORREF CBaseCurve::GetTitleColor() const {
    return m_titleColor;
}
void CBaseCurve::SetHAxisBase(double oleDate) {
    m_hAxisBase = oleDate;
    OnDrawingChanged();
}
double CBaseCurve::GetHAxisBase() const {
    return m_hAxisBase;
}
// A day has 86,400,000 ms, so 43,200,000 ms adds 0.5 to the base date. The divisor is a double,
// which keeps the fraction.
double CBaseCurve::GetDateTime(int ms) const {
    return m_hAxisBase + ms / 86400000.0;
}
void CBaseCurve::SetUserData(std::uintptr_t value) {
    m_userData = value;
}
std::uintptr_t CBaseCurve::GetUserData() const {
    return m_userData;
}

// Changes both ends with one call of the hook. SetHAxisMin followed by SetHAxisMax would call it
// in between with a half-changed range. The order of min and max is not checked.
void CBaseCurve::SetHAxisRange(int min, int max) {
    m_hAxisMin = min;
    m_hAxisMax = max;
    OnDrawingChanged();
}

void CBaseCurve::GetHAxisRange(int& min, int& max) const {
    min = m_hAxisMin;
    max = m_hAxisMax;
}

int CBaseCurve::GetHAxisMin() const {
    return m_hAxisMin;
}
int CBaseCurve::GetHAxisMax() const {
    return m_hAxisMax;
}
// Subtracts in int, so the difference must fit an int. The two conversion methods below widen to
// 64 bits first.
int CBaseCurve::GetHAxisSpan() const {
    return m_hAxisMax - m_hAxisMin;
}
void CBaseCurve::SetHAxisMin(int min) {
    m_hAxisMin = min;
    OnDrawingChanged();
}
void CBaseCurve::SetHAxisMax(int max) {
    m_hAxisMax = max;
    OnDrawingChanged();
}
// Does not call OnDrawingChanged, so moving the line repaints nothing by itself; the caller has to
// invalidate what it needs.
void CBaseCurve::SetRefreshLine(int ms) {
    m_refreshLine = ms;
}
int CBaseCurve::GetRefreshLine() const {
    return m_refreshLine;
}

void CBaseCurve::SetWatermark(const std::string& text, COLORREF colour) {
    m_watermarkText = text;
    m_watermarkColor = colour;
    OnDrawingChanged();
}

const std::string& CBaseCurve::GetWatermarkText() const {
    return m_watermarkText;
}
COLORREF CBaseCurve::GetWatermarkColor() const {
    return m_watermarkColor;
}
// Inverts every bit, the top byte included: 0x00F0E2D3 becomes 0xFF0F1D2C. Applying it twice gives
// the first colour back.
COLORREF CBaseCurve::GetReverseColor(COLORREF colour) const {
    return ~colour;
}

// Paints both end points solid, then steps along the longer axis and shares each step between the
// two pixels nearest the exact line. From (0,0) to (4,2) the slope is 0.5: at x = 1, y is 0.5 and
// rows 0 and 1 each get half the colour; at x = 2, y is 1.0 and row 1 gets all of it.
void CBaseCurve::DrawLine(QImage& image, int x1, int y1, int x2, int y2, COLORREF colour) const {
    const QRgb solid = qRgb(CKXColor::Red(colour), CKXColor::Green(colour), CKXColor::Blue(colour));
    auto setPixel = [&image](int x, int y, QRgb c) {
        if (image.valid(x, y))
            image.setPixel(x, y, c);
    };
    // Each channel mixes the existing pixel and the colour by the given weight.
    auto blend = [&image, colour](int x, int y, float existingWeight) {
        if (!image.valid(x, y))
            return;
        const QRgb old = image.pixel(x, y);
        auto mix = [existingWeight](int o, int c) {
            return static_cast<int>(existingWeight * static_cast<float>(o) +
                                    (1.0f - existingWeight) * static_cast<float>(c));
        };
        image.setPixel(x, y,
                       qRgb(mix(qRed(old), CKXColor::Red(colour)), mix(qGreen(old), CKXColor::Green(colour)),
                            mix(qBlue(old), CKXColor::Blue(colour))));
    };
    setPixel(x1, y1, solid);
    setPixel(x2, y2, solid);
    const int dx = x2 - x1;
    const int dy = y2 - y1;
    // Here dx cannot be 0, so the slope is defined. Steep and 45-degree lines take the other
    // branch, whose dy test leaves out the single point that is already painted.
    if (std::abs(dy) < std::abs(dx)) {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
        float y = static_cast<float>(y1) + slope;
        for (int x = x1 + 1; x < x2; ++x, y += slope) {
            // floor and not a plain cast, because y can be negative: -0.25 gives row -1 and a
            // fraction of 0.75, whereas a cast would give row 0 and a negative weight.
            const int yi = static_cast<int>(std::floor(y));
            const float f = y - static_cast<float>(yi);
            blend(x, yi, f);
            blend(x, yi + 1, 1.0f - f);
        }
    } else if (dy != 0) {
        if (y2 < y1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const float slope = static_cast<float>(x2 - x1) / static_cast<float>(y2 - y1);
        float x = static_cast<float>(x1) + slope;
        for (int y = y1 + 1; y < y2; ++y, x += slope) {
            const int xi = static_cast<int>(std::floor(x));
            const float f = x - static_cast<float>(xi);
            blend(xi, y, f);
            blend(xi + 1, y, 1.0f - f);
        }
    }
}

void CBaseCurve::SemiTransparentRect(QPainter* dc, const CKXRect* rect, COLORREF colour, int alpha) const {
    if (!dc || !rect || rect->IsEmpty())
        return;
    // fillRect gets its colour as an argument and leaves the painter's pen and brush alone, so no
    // save and restore is needed.
    dc->fillRect(rect->ToQRect(), CKXColor::ToQColor(colour, alpha));
}

void CBaseCurve::SemiTransparentRoundRect(QPainter* dc, const CKXRect* rect, COLORREF colour,
                                          int alpha) const {
    if (!dc || !rect || rect->IsEmpty())
        return;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, true);
    dc->setPen(CKXColor::ToQColor(0, alpha));
    dc->setBrush(CKXColor::ToQColor(colour, alpha));
    // 16 x 16 corner ellipses; the pen runs inside the rectangle like GDI's.
    dc->drawRoundedRect(QRectF(rect->left + 0.5, rect->top + 0.5, rect->Width() - 1.0, rect->Height() - 1.0),
                        8.0, 8.0);
    dc->restore();
}

void CBaseCurve::DiagonalRect(QPainter* dc, const CKXRect* rect, COLORREF colour, int spacing) const {
    // The spacing must be positive, or the loop below would not advance.
    if (!dc || !rect || rect->IsEmpty() || spacing <= 0)
        return;
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    dc->setPen(QPen(CKXColor::ToQColor(colour), 1));
    dc->setBrush(Qt::NoBrush);
    // A one-pixel pen covers one pixel more than the given size, so 1 is taken off to stay inside
    // the rectangle.
    dc->drawRect(rect->left, rect->top, rect->Width() - 1, rect->Height() - 1);
    const int width = rect->Width();
    const int height = rect->Height();
    // d is the distance from the top-left corner along the edges. Each line starts on the left
    // edge, or on the bottom once d exceeds the height, and ends on the top edge, or on the right
    // once d exceeds the width. With 30 x 20 and d = 40 it runs from (left + 20, bottom) to
    // (right, top + 10).
    for (int d = spacing; d < width + height; d += spacing) {
        const QPoint from =
            d > height ? QPoint(rect->left + d - height, rect->bottom) : QPoint(rect->left, rect->top + d);
        const QPoint to =
            d > width ? QPoint(rect->right, rect->top + d - width) : QPoint(rect->left + d, rect->top);
        dc->drawLine(from, to);
    }
    dc->restore();
}

double CBaseCurve::PointToSegDist(double px, double py, double ax, double ay, double bx, double by) const {
    return std::sqrt(PointToSegDist2(px, py, ax, ay, bx, by));
}

// Returns the squared distance, which is enough for comparisons and saves the root. t is the
// projection onto the segment, scaled by len2. For A(0,0), B(10,0) and P(3,4), t is 30 and len2 is
// 100, so the nearest point is (3,0) and the result is 16.
double CBaseCurve::PointToSegDist2(double px, double py, double ax, double ay, double bx, double by) const {
    const double abx = bx - ax;
    const double aby = by - ay;
    const double t = (px - ax) * abx + (py - ay) * aby;
    const double len2 = abx * abx + aby * aby;
    // Also catches a segment of zero length, where t is 0, so the division by len2 further down is
    // not reached with 0.
    if (t <= 0)
        return (px - ax) * (px - ax) + (py - ay) * (py - ay);
    if (t >= len2)
        return (px - bx) * (px - bx) + (py - by) * (py - by);
    const double qx = ax + abx * t / len2;
    const double qy = ay + aby * t / len2;
    return (px - qx) * (px - qx) + (py - qy) * (py - qy);
}

void CBaseCurve::CopyBitmap(const QImage& source, QImage& target) const {
    // copy duplicates the pixels at once; plain assignment would share them until one of the
    // images is changed.
    target = source.copy();
}

// The picture may go to a folder others can write in (a shared data root): it
// is written under a fresh name and renamed into place, never through a link.
int CBaseCurve::BitMapToFile(const QImage& image, const std::filesystem::path& path) const {
    if (image.isNull() || path.empty())
        return 0;
    // The extension chooses the format regardless of case: "Chart.PNG" gives "png". A path without
    // an extension, or with one Qt cannot write, is refused before anything is encoded.
    const QByteArray format = QFileInfo(QString::fromStdString(path.string())).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        return 0;
    // Encoded in memory first, so a failed encoding returns 0 before the target path is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.constData()))
        return 0;
    std::string why;
    return QEL::Util::CNoFollowFile::Save(
               path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
               QEL::Util::CNoFollowFile::Existing::Replace, why)
               ? 1
               : 0;
}

// rect must not be null. A number outside 1 to 8 gives (0,0), which can also be a real handle
// position, so callers must check the number themselves.
QPoint CBaseCurve::GetHandle(const CKXRect* rect, int number) const {
    const int midX = (rect->left + rect->right) / 2;
    const int midY = (rect->top + rect->bottom) / 2;
    switch (number) {
        case 1:
            return QPoint(rect->left, rect->top);
        case 2:
            return QPoint(midX, rect->top);
        case 3:
            return QPoint(rect->right, rect->top);
        case 4:
            return QPoint(rect->right, midY);
        case 5:
            return QPoint(rect->right, rect->bottom);
        case 6:
            return QPoint(midX, rect->bottom);
        case 7:
            return QPoint(rect->left, rect->bottom);
        case 8:
            return QPoint(rect->left, midY);
        default:
            return QPoint();
    }
}

int CBaseCurve::GetPrinterDevice(const std::string& printer, QPrinter* device) const {
    if (!device)
        return 0;
    const QString name = QString::fromStdString(printer);
    const QMarginsF margins(10, 10, 10, 10);
    // Tested before the printer lookup, because a PDF name does not belong to an installed
    // printer.
    if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        device->setOutputFormat(QPrinter::PdfFormat);
        device->setOutputFileName(name);
        device->setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, margins, QPageLayout::Millimeter));
        return 1;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // Both refusals come before the first setter below, which is what leaves the device unchanged
    // when 0 is returned.
    if (name.isEmpty() || info.isNull())
        return 0;
    device->setOutputFormat(QPrinter::NativeFormat);
    device->setPrinterName(name);
    device->setPageLayout(
        QPageLayout(info.defaultPageSize(), QPageLayout::Landscape, margins, QPageLayout::Millimeter));
    return 1;
}

bool CBaseCurve::IsPrinting(const QPainter* dc) {
    if (!dc || !dc->device())
        return false;
    if (dc->device()->devType() == QInternal::Printer)
        return true;
    // A PDF target that is not a QPrinter does not report the printer device type, so it is
    // recognised by its paint engine.
    const QPaintEngine* engine = dc->paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf;
}

// Maps the axis range onto the pixels from m_titleWidth to the right edge; the left edge plays no
// part. Adding half the span rounds to the nearest pixel: with title width 160, right edge 1160
// and axis 0 to 30000, 14990 ms gives 160 + 15005000 / 30000 = 660. Values outside the range are
// not clamped. The product is formed in 64 bits because a long recording times the width can
// exceed an int.
int CBaseCurve::HAxisValueToPoint(int ms) const {
    const std::int64_t span = static_cast<std::int64_t>(m_hAxisMax) - m_hAxisMin;
    const std::int64_t width = static_cast<std::int64_t>(m_drawRect.right) - m_titleWidth;
    if (span == 0)
        return m_titleWidth;
    return static_cast<int>(m_titleWidth +
                            ((static_cast<std::int64_t>(ms) - m_hAxisMin) * width + (span >> 1)) / span);
}

// Inverse of HAxisValueToPoint, as exact as one pixel allows: on the same axis a pixel is 30 ms,
// so 14990 ms maps to x = 660 and comes back as 15000.
int CBaseCurve::HAxisPointToValue(int x) const {
    const std::int64_t span = static_cast<std::int64_t>(m_hAxisMax) - m_hAxisMin;
    const std::int64_t width = static_cast<std::int64_t>(m_drawRect.right) - m_titleWidth;
    if (width == 0)
        return m_hAxisMin;
    return static_cast<int>(m_hAxisMin +
                            ((static_cast<std::int64_t>(x) - m_titleWidth) * span + (width >> 1)) / width);
}

// Based on the steady clock, so changing the system time does not move it. The value wraps after
// 2^32 ms, about 49.7 days; differences must be taken in uint32_t, where 5 - 0xFFFFFFFB still
// gives 10.
std::uint32_t CBaseCurve::GetSystemTickCount() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace QEL::VY7::Curve
