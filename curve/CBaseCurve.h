#pragma once
// State and services that a curve window (CKXContainer) and a single curve
// (CKXCurve) share: the draw rectangle with its title column, the horizontal
// axis in ms from a base date, the windows, the handler, a user value, the
// watermark, Mark/Reset of the geometry, and drawing helpers.
//
// Nothing here is owned: the draw window, the listener and the handler must
// outlive the object or be reset to null by the host. GUI thread only.

#include "curve/CICurve.h"
#include "curve/CKXColor.h"
#include "curve/CKXRect.h"
#include "curve/curve_export.h"

#include <QImage>
#include <QPoint>
#include <QPointer>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

class QObject;
class QPainter;
class QPrinter;
class QWidget;

namespace QEL::VY7::Curve {

class CKXHandler;

class CURVE_EXPORT CBaseCurve : public CICurve {
public:
    enum Modes { Realtime = 1, History = 2 };

    CBaseCurve();
    CBaseCurve(const CBaseCurve&);
    CBaseCurve& operator=(const CBaseCurve&);
    ~CBaseCurve() override;

    virtual void Mark();
    virtual void Reset();
    virtual void SetDrawWnd(QWidget* wnd);
    virtual QWidget* GetDrawWnd() const;
    virtual void InvalRect(const CKXRect* rect);
    virtual void InvalRect();
    virtual void UpdateWnd();
    virtual void SetListenerWnd(QObject* listener);
    virtual QObject* GetListenerWnd() const;
    // Delivers a CKXNotifyEvent to the listener at once / through its loop;
    // nothing without a listener or after it was destroyed.
    virtual void SyncNotifyListener(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    virtual void AsyncNotifyListener(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);
    virtual void SetHandler(CKXHandler* handler);
    virtual CKXHandler* GetHandler() const;
    virtual void SetDrawRect(const CKXRect* rect);
    virtual const CKXRect* GetDrawRect() const;
    // Size in bytes of one stored point.
    virtual int GetPointSize() const;
    virtual void SetDrawMode(Modes mode);
    virtual Modes GetDrawMode() const;
    virtual void SetTitleWidth(int width);
    virtual int GetTitleWidth() const;
    virtual void SetTitleColor(COLORREF colour);
    virtual COLORREF GetTitleColor() const;
    // OLE date (days since 1899-12-30) of horizontal value 0.
    virtual void SetHAxisBase(double oleDate);
    virtual double GetHAxisBase() const;
    virtual double GetDateTime(int ms) const;
    virtual void SetUserData(std::uintptr_t value);
    virtual std::uintptr_t GetUserData() const;
    virtual void SetHAxisRange(int min, int max);
    virtual void GetHAxisRange(int& min, int& max) const;
    virtual int GetHAxisMin() const;
    virtual int GetHAxisMax() const;
    virtual int GetHAxisSpan() const;
    virtual void SetHAxisMin(int min);
    virtual void SetHAxisMax(int max);
    virtual void SetRefreshLine(int ms);
    virtual int GetRefreshLine() const;
    virtual void SetWatermark(const std::string& text, COLORREF colour);
    virtual const std::string& GetWatermarkText() const;
    virtual COLORREF GetWatermarkColor() const;
    virtual COLORREF GetReverseColor(COLORREF colour) const;
    // Anti-aliased line written pixel by pixel into the image.
    virtual void DrawLine(QImage& image, int x1, int y1, int x2, int y2, COLORREF colour) const;
    virtual void SemiTransparentRect(QPainter* dc, const CKXRect* rect, COLORREF colour, int alpha) const;
    virtual void SemiTransparentRoundRect(QPainter* dc, const CKXRect* rect, COLORREF colour,
                                          int alpha) const;
    // Outlined rectangle hatched with lines rising to the right.
    virtual void DiagonalRect(QPainter* dc, const CKXRect* rect, COLORREF colour, int spacing) const;
    virtual double PointToSegDist(double px, double py, double ax, double ay, double bx, double by) const;
    virtual double PointToSegDist2(double px, double py, double ax, double ay, double bx, double by) const;
    virtual void CopyBitmap(const QImage& source, QImage& target) const;
    // Saves in the format of the extension; 1 when the file was written.
    virtual int BitMapToFile(const QImage& image, const std::filesystem::path& path) const;
    // Drag handle 1 top-left, clockwise to 8 left-middle.
    virtual QPoint GetHandle(const CKXRect* rect, int number) const;
    // Sets `device` up for the printer named `printer` (its default paper,
    // landscape, 10 mm margins) and returns 1; 0, with `device` untouched,
    // when it is null or no such printer exists. A name ending in ".pdf" is
    // the PDF printer: the pages go to that file (A4), with or without a screen.
    virtual int GetPrinterDevice(const std::string& printer, QPrinter* device) const;

    // True when the painter draws onto a printer or a PDF page: the
    // background then carries the print grid.
    static bool IsPrinting(const QPainter* dc);

    int HAxisValueToPoint(int ms) const;
    int HAxisPointToValue(int x) const;

    // Millisecond clock for the realtime sweep and the hosts' own timing.
    static std::uint32_t GetSystemTickCount();

protected:
    // Something this object draws with changed (geometry, axis, colours,
    // watermark); the container renews its picture, a curve tells its window.
    virtual void OnDrawingChanged() {}

    CKXRect m_drawRect;
    int m_titleWidth = 160;
    COLORREF m_titleColor = 0x00F0E2D3;
    Modes m_drawMode = History;
    std::string m_watermarkText;
    COLORREF m_watermarkColor = 0;
    double m_hAxisBase = 0.0;
    int m_hAxisMin = INT_MIN;
    int m_hAxisMax = INT_MIN + 30000;
    int m_refreshLine = INT_MIN;
    QPointer<QWidget> m_drawWnd;
    QPointer<QObject> m_listenerWnd;
    CKXHandler* m_handler = nullptr;
    std::uintptr_t m_userData = 0;

    struct MarkedGeometry {
        CKXRect drawRect;
        int titleWidth = 0;
        int hAxisMin = 0;
        int hAxisMax = 0;
        int refreshLine = 0;
    } m_marked;
};

} // namespace QEL::VY7::Curve
