#pragma once
// Internal: the measuring tools of a curve window, driven by the right
// button (magnifier region and its window, straightedge, callipers), and the
// drag of a curve row in a window of its own. Keeps the tool state: the
// chosen tool, the curve the tool's drawing stands on, the straightedge,
// the callipers' text and tip, the magnifier range, and whether a context
// menu may open after the last right release.

#include "curve/CKXPoint.h"
#include "curve/CKXRect.h"
#include "curve/curve_export.h"

#include <QFont>
#include <QImage>
#include <QPoint>

#include <memory>
#include <string>

class QPainter;
class QWidget;

namespace QEL::VY7::Curve {

class CDragCurveDlg;
class CKXContainer;
class CKXContainerMagnifier;
class CKXCurve;
class CMagnifierDlg;

class CURVE_EXPORT CToolGestures {
public:
    explicit CToolGestures(CKXContainer& window);
    ~CToolGestures();
    CToolGestures(const CToolGestures&) = delete;
    CToolGestures& operator=(const CToolGestures&) = delete;

    void SetTool(int tool);
    int GetTool() const { return m_tool; }
    CKXCurve* ToolCurve() const { return m_toolCurve; }
    void ClearToolCurve() { m_toolCurve = nullptr; }
    int IsContextMenuAllowed() const { return m_contextMenuAllowed; }

    void OnRButtonDown(QPoint point);
    void OnRButtonUp(QPoint point);

    // Straightedge: 1000 ms on pages below one minute, else 10000 ms.
    int StraightedgeRange(const CKXCurve* curve) const;
    int StraightedgeLength(const CKXCurve* curve) const;
    const Element::CKXPoint& StraightedgeAnchor() const { return m_straightedgeAnchor; }
    int StraightedgeHeight() const { return m_straightedgeHeight; }
    void DrawStraightedge(QPainter* dc, int x, int y, CKXCurve* curve) const;
    CKXRect StraightedgeRect(QPoint point) const;

    const std::string& CallipersText() const { return m_callipersText; }
    // Builds the callipers text with the handler and places its tip.
    CKXRect CallipersRect(QPoint point);
    void PlaceCallipersTip(QPoint point);

    void GetMagnifierRange(int& start, int& end) const;
    CKXContainerMagnifier* Magnifier() const;
    int IsMagnifierVisible() const;
    CKXRect MagnifierRect(QPoint point) const;
    void AdvanceMagnifier(QPoint point);
    void DrawMagnifierRgn(QPainter* dc, CKXCurve* curve) const;
    void ShowMagnifier(CKXCurve* curve, int start, int end);
    void HideMagnifier();
    void OnMagnifierHide();
    void OnMagnifierRangeChange(int start, int end);

    QWidget* DragWindow() const;
    bool IsDragging() const;
    void AdvanceDrag(QPoint point);
    void BeginDragCurve(CKXCurve* curve, const QImage& picture);
    void OnEndDragCurve();

    // The tool drawing that stays shown (straightedge or magnifier region).
    void PaintShownTool(QPainter* dc) const;
    // The feedback of a right-button gesture.
    void PaintFeedback(QPainter* dc, QPoint point) const;
    void Forget(const CKXCurve* curve);

private:
    CKXContainer& m_window;
    int m_tool = 0;
    CKXCurve* m_toolCurve = nullptr;
    int m_contextMenuAllowed = 0;
    Element::CKXPoint m_straightedgeAnchor;
    int m_straightedgeHeight = 0;
    CKXRect m_callipersTip;
    std::string m_callipersText;
    QFont m_callipersFont;
    int m_magnifierStart = 0;
    int m_magnifierEnd = 0;
    std::unique_ptr<CMagnifierDlg> m_magnifier;
    std::unique_ptr<CDragCurveDlg> m_dragWindow;
};

} // namespace QEL::VY7::Curve
