#include "curve/CKXContainer.h"

#include "curve/CKXContainerMagnifier.h"
#include "curve/CKXCurveHeart.h"
#include "curve/CKXCurveStage.h"
#include "curve/internal/CContainerTimers.h"
#include "curve/internal/CCurveFactory.h"
#include "curve/internal/CDragCurveDlg.h"
#include "curve/internal/CMagnifierDlg.h"
#include "curve/internal/CRowLayout.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>

namespace QEL::VY7::Curve {

using Element::CKXEvent;
using Element::CKXLabel;

namespace {
QFont FontOfHeight(int pixelHeight, int weight = QFont::Normal, bool italic = false) {
    QFont font;
    font.setPixelSize(std::max(pixelHeight, 1));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}
} // namespace

CKXContainer::CKXContainer() {
    m_order.reserve(kMaxCurves);
    m_handler = &m_builtInHandler;
    m_watermarkColor = 0;
    m_watermarkFont = FontOfHeight(200);
    m_trackLineFont = FontOfHeight(14, QFont::Bold, true);
    m_labelFont = FontOfHeight(14);
    m_stageFont = FontOfHeight(100);
    m_callipersFont = FontOfHeight(12);
    m_timers = std::make_unique<CContainerTimers>([this](unsigned id) { OnTimerEvent(id); });
    SetDrawMode(History);
}

CKXContainer::~CKXContainer() {
    m_timers.reset();
    m_dragWindow.reset();
    m_magnifier.reset();
    m_selectedCurve = nullptr;
    m_selectedEvent = nullptr;
    m_selectedEventCurve = nullptr;
    m_selectedLabel = nullptr;
    for (CKXCurve* curve : m_order) {
        curve->SetContainer(nullptr);
        delete curve;
    }
}

// ---- curves ------------------------------------------------------------------------

int CKXContainer::GetIdleID() const {
    for (int id = 0; id < kMaxCurves; ++id)
        if (!m_table[static_cast<std::size_t>(id)])
            return id;
    return -1;
}

CKXCurve* CKXContainer::AddCurve(unsigned id, CKXCurve::CurveTypes type, int visible) {
    // Ids outside the table or already in use are refused: nothing may write
    // past the table or orphan a curve.
    if (id >= static_cast<unsigned>(kMaxCurves) || m_table[id])
        return nullptr;
    CKXCurve* curve = CCurveFactory::Create(id, type, this);
    if (!curve)
        return nullptr;
    curve->SetDrawRect(&m_drawRect);
    curve->SetDrawWnd(GetDrawWnd());
    curve->SetListenerWnd(GetListenerWnd());
    curve->SetHandler(m_handler);
    curve->SetDrawMode(m_drawMode);
    curve->SetTitleWidth(m_titleWidth);
    curve->SetTitleColor(m_titleColor);
    curve->SetHAxisBase(m_hAxisBase);
    curve->SetHAxisRange(m_hAxisMin, m_hAxisMax);
    curve->SetRefreshLine(m_refreshLine);
    curve->Visible(visible);
    curve->AdjustSize();
    m_order.push_back(curve);
    m_table[id] = curve;
    if (visible)
        InvalRect();
    return curve;
}

void CKXContainer::RemoveCurve(unsigned id) {
    CKXCurve* curve = GetCurveByID(id);
    if (!curve)
        return;
    if (curve->IsVisible())
        HideCurve(id);
    if (m_selectedCurve == curve)
        ClearSelection();
    if (m_selectedEventCurve == curve)
        SelectEvent(nullptr, nullptr);
    if (m_toolCurve == curve)
        m_toolCurve = nullptr;
    m_order.erase(std::find(m_order.begin(), m_order.end(), curve));
    m_table[id] = nullptr;
    delete curve;
}

int CKXContainer::DisplayIndexOf(unsigned id) const {
    for (std::size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i]->GetID() == id)
            return static_cast<int>(i);
    return -1;
}

void CKXContainer::HideCurve(unsigned id) {
    const int index = DisplayIndexOf(id);
    if (index < 0 || !m_order[static_cast<std::size_t>(index)]->IsVisible())
        return;
    CKXCurve* curve = m_order[static_cast<std::size_t>(index)];
    curve->Visible(0);
    int above = 0;
    int below = 0;
    for (int i = 0; i < static_cast<int>(m_order.size()); ++i) {
        if (!m_order[static_cast<std::size_t>(i)]->IsVisible())
            continue;
        (i < index ? above : below) += 1;
    }
    const int height = curve->GetTitleHeight();
    const int top = curve->GetTitleRect()->top;
    if (above + below > 0) {
        const int share = height * above / (above + below);
        if (share > 0)
            RecalculateCurves(0, index - 1, m_drawRect.top, top + share);
        if (share < height)
            RecalculateCurves(index + 1, static_cast<int>(m_order.size()) - 1, top + share,
                              m_drawRect.bottom);
    }
    if (m_toolCurve == curve)
        m_toolCurve = nullptr;
    InvalRect();
}

void CKXContainer::ShowCurve(unsigned id, unsigned placeId) {
    CKXCurve* curve = GetCurveByID(id);
    if (!curve || !GetCurveByID(placeId))
        return;
    curve->SetTitleHeight(GetAverageCurveHeight());
    curve->Visible(1);
    MoveCurve(id, placeId);
}

void CKXContainer::MoveCurve(unsigned id, unsigned targetId) {
    if (m_handler)
        m_handler->MoveCurve(id, targetId);
    if (m_order.empty() || id == targetId)
        return;
    const int from = DisplayIndexOf(id);
    if (from < 0 || DisplayIndexOf(targetId) < 0)
        return;
    CKXCurve* curve = m_order[static_cast<std::size_t>(from)];
    m_order.erase(m_order.begin() + from);
    const int target = DisplayIndexOf(targetId);
    m_order.insert(m_order.begin() + target + 1, curve);
    RecalculateCurves(0, static_cast<int>(m_order.size()) - 1, m_drawRect.top, m_drawRect.bottom);
    InvalRect();
}

CKXCurve* CKXContainer::GetCurveByID(unsigned id) const {
    return id < static_cast<unsigned>(kMaxCurves) ? m_table[id] : nullptr;
}

CKXCurve* const* CKXContainer::GetAllCurves(int& count) const {
    count = static_cast<int>(m_order.size());
    return m_order.empty() ? nullptr : m_order.data();
}

int CKXContainer::GetCurveCount() const {
    return static_cast<int>(m_order.size());
}
int CKXContainer::GetTopCurveID() const {
    return m_order.empty() ? -1 : static_cast<int>(m_order.front()->GetID());
}
int CKXContainer::GetBottomCurveID() const {
    return m_order.empty() ? -1 : static_cast<int>(m_order.back()->GetID());
}

int CKXContainer::GetAverageCurveHeight() const {
    const int visible = static_cast<int>(
        std::count_if(m_order.begin(), m_order.end(), [](CKXCurve* c) { return c->IsVisible(); }));
    const int height = m_drawRect.Height();
    return visible > 1 ? height / visible : height;
}

int CKXContainer::HasPoints() const {
    return std::any_of(m_order.begin(), m_order.end(), [](CKXCurve* c) { return c->HasPoints(); }) ? 1 : 0;
}

namespace {

// Folds one end of the data range over every curve that has points.
template <class Pick, class Keep>
int FoldDataRange(const std::vector<CKXCurve*>& curves, int start, Pick pick, Keep keep) {
    int result = start;
    for (CKXCurve* c : curves)
        if (c->HasPoints())
            result = keep(result, (c->*pick)());
    return result;
}

int Lower(int a, int b) {
    return std::min(a, b);
}
int Higher(int a, int b) {
    return std::max(a, b);
}

} // namespace

int CKXContainer::GetHAxisDataMin() const {
    return FoldDataRange(m_order, INT_MAX, &CKXCurve::GetHAxisDataMin, Lower);
}

int CKXContainer::GetHAxisDataMax() const {
    return FoldDataRange(m_order, INT_MIN, &CKXCurve::GetHAxisDataMax, Higher);
}

int CKXContainer::GetHAxisDataMinMax() const {
    return FoldDataRange(m_order, INT_MIN, &CKXCurve::GetHAxisDataMin, Higher);
}

int CKXContainer::GetHAxisDataMaxMin() const {
    return FoldDataRange(m_order, INT_MAX, &CKXCurve::GetHAxisDataMax, Lower);
}

void CKXContainer::GetHAxisDataMaxExtreme(int& low, int& high) const {
    low = INT_MAX;
    high = INT_MIN;
    for (CKXCurve* c : m_order) {
        if (!c->HasPoints())
            continue;
        low = std::min(low, c->GetHAxisDataMax());
        high = std::max(high, c->GetHAxisDataMax());
    }
}

void CKXContainer::RemoveAllPoints() {
    for (CKXCurve* c : m_order)
        c->RemoveAllPoints();
}

void CKXContainer::ShrinkPoints(int ms, int capacity) {
    for (CKXCurve* c : m_order)
        c->ShrinkPoints(ms, capacity);
}

void CKXContainer::ReleaseExcessMemory() {
    for (CKXCurve* c : m_order)
        c->ReleaseExcessMemory();
}

void CKXContainer::Clone(CKXContainer& target) {
    if (&target == this)
        return;
    target.CBaseCurve::SetDrawRect(&m_drawRect);
    target.m_titleColor = m_titleColor;
    target.CBaseCurve::SetDrawMode(m_drawMode);
    target.m_watermarkText = m_watermarkText;
    target.m_watermarkColor = m_watermarkColor;
    target.m_hAxisBase = m_hAxisBase;
    target.m_hAxisMin = m_hAxisMin;
    target.m_hAxisMax = m_hAxisMax;
    target.m_refreshLine = m_refreshLine;
    target.m_userData = m_userData;
    target.m_backgroundColor = m_backgroundColor;
    target.m_refreshLineColor = m_refreshLineColor;
    target.m_refreshLineWidth = m_refreshLineWidth;
    target.m_trackLineColor = m_trackLineColor;
    target.m_rotatingCounter = m_rotatingCounter;
    target.m_stagePenColor = m_stagePenColor;
    target.m_stagePenWidth = m_stagePenWidth;
    target.m_enableDrawBackground = m_enableDrawBackground;
    target.m_enableDrawStage = m_enableDrawStage;
    target.m_attrs = m_attrs;
    for (CKXCurve* curve : m_order) {
        const unsigned id = curve->GetID();
        target.RemoveCurve(id);
        CKXCurve* copy = curve->Clone(0, nullptr);
        copy->SetContainer(&target);
        copy->SetHandler(target.m_handler);
        copy->SetDrawWnd(target.GetDrawWnd());
        target.m_order.push_back(copy);
        target.m_table[id] = copy;
    }
    for (int g = 0; g < CKXCurve::kEventGroupCount; ++g)
        for (const auto& binding : m_bindings[static_cast<std::size_t>(g)])
            target.BindCurveEvent(static_cast<EventGroups>(g), binding->data() + 1,
                                  static_cast<int>(binding->size()) - 1);
}

// ---- layout ----------------------------------------------------------------------------

void CKXContainer::HypodispersionCurves() {
    const int visible = static_cast<int>(
        std::count_if(m_order.begin(), m_order.end(), [](CKXCurve* c) { return c->IsVisible(); }));
    const std::vector<int> shares = CRowLayout::Share(visible, m_drawRect.Height());
    int y = m_drawRect.top;
    std::size_t k = 0;
    for (CKXCurve* c : m_order) {
        if (!c->IsVisible())
            continue;
        const int f = shares[k++];
        const CKXRect rect(m_drawRect.left, y, m_drawRect.left + m_titleWidth, y + f);
        c->SetTitleRect(&rect);
        y += f;
    }
}

void CKXContainer::RecalculateCurves() {
    if (m_order.empty())
        return;
    RecalculateCurves(0, static_cast<int>(m_order.size()) - 1, m_drawRect.top, m_drawRect.bottom);
}

void CKXContainer::RecalculateCurves(int first, int last, int top, int bottom) {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(m_order.size()) - 1);
    std::vector<CKXCurve*> rows;
    std::vector<int> heights;
    for (int i = first; i <= last; ++i) {
        CKXCurve* c = m_order[static_cast<std::size_t>(i)];
        if (c->IsVisible()) {
            rows.push_back(c);
            heights.push_back(c->GetTitleHeight());
        }
    }
    if (rows.empty())
        return;
    CRowLayout::Fit(heights, bottom - top, m_rotatingCounter);
    int y = top;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CKXRect rect(m_drawRect.left, y, m_drawRect.left + m_titleWidth, y + heights[i]);
        rows[i]->SetTitleRect(&rect);
        y += heights[i];
    }
}

// ---- shared settings -----------------------------------------------------------------------

void CKXContainer::Mark() {
    CBaseCurve::Mark();
    for (CKXCurve* c : m_order)
        c->Mark();
}

void CKXContainer::Reset() {
    CBaseCurve::Reset();
    for (CKXCurve* c : m_order)
        c->Reset();
}

void CKXContainer::SetDrawWnd(QWidget* wnd) {
    CBaseCurve::SetDrawWnd(wnd);
    for (CKXCurve* c : m_order)
        c->SetDrawWnd(wnd);
}

void CKXContainer::SetListenerWnd(QObject* listener) {
    CBaseCurve::SetListenerWnd(listener);
    for (CKXCurve* c : m_order)
        c->SetListenerWnd(listener);
}

void CKXContainer::SetHandler(CKXHandler* handler) {
    if (!handler)
        handler = &m_builtInHandler;
    CBaseCurve::SetHandler(handler);
    for (CKXCurve* c : m_order)
        c->SetHandler(handler);
}

void CKXContainer::SetDrawRect(const CKXRect* rect) {
    CBaseCurve::SetDrawRect(rect);
    for (CKXCurve* c : m_order)
        c->SetDrawRect(rect);
}

void CKXContainer::SetDrawMode(Modes mode) {
    CBaseCurve::SetDrawMode(mode);
    m_axisChangeTick = Now();
    for (CKXCurve* c : m_order)
        c->SetDrawMode(mode);
}

void CKXContainer::SetTitleWidth(int width) {
    if (width == m_titleWidth)
        return;
    CBaseCurve::SetTitleWidth(width);
    for (CKXCurve* c : m_order)
        c->SetTitleWidth(width);
    if (m_drawMode == Realtime && m_timers)
        AdjustRefreshFrequency();
}

void CKXContainer::SetTitleColor(COLORREF colour) {
    if (colour == m_titleColor)
        return;
    CBaseCurve::SetTitleColor(colour);
    for (CKXCurve* c : m_order)
        c->SetTitleColor(colour);
}

void CKXContainer::SetHAxisBase(double oleDate) {
    CBaseCurve::SetHAxisBase(oleDate);
    for (CKXCurve* c : m_order)
        c->SetHAxisBase(oleDate);
}

void CKXContainer::SetHAxisRange(int min, int max) {
    CBaseCurve::SetHAxisRange(min, max);
    m_axisChangeTick = Now();
    for (CKXCurve* c : m_order)
        c->SetHAxisRange(min, max);
}

void CKXContainer::SetHAxisMin(int min) {
    CBaseCurve::SetHAxisMin(min);
    for (CKXCurve* c : m_order)
        c->SetHAxisMin(min);
}

void CKXContainer::SetHAxisMax(int max) {
    CBaseCurve::SetHAxisMax(max);
    for (CKXCurve* c : m_order)
        c->SetHAxisMax(max);
}

void CKXContainer::SetRefreshLine(int ms) {
    CBaseCurve::SetRefreshLine(ms);
    for (CKXCurve* c : m_order)
        c->SetRefreshLine(ms);
}

// ---- labels, stages, attributes ---------------------------------------------------------------

CKXLabel* CKXContainer::AddLabel(int time, unsigned type, unsigned id) {
    const CKXLabel label(time, type, id);
    auto it = std::upper_bound(m_labels.begin(), m_labels.end(), label, CKXLabel::CompareByTime);
    return &*m_labels.insert(it, label);
}

void CKXContainer::RemoveLabel(std::list<CKXLabel>::iterator it) {
    if (&*it == m_selectedLabel)
        ClearSelection();
    m_labels.erase(it);
}

void CKXContainer::RemoveLabel(unsigned id) {
    auto it =
        std::find_if(m_labels.begin(), m_labels.end(), [id](const CKXLabel& l) { return l.GetID() == id; });
    if (it != m_labels.end())
        RemoveLabel(it);
}

void CKXContainer::AddOrUpdateStage(int start, int end, int type) {
    m_stages.Set(start, end, type);
}

int CKXContainer::SetElementAttr(unsigned type, COLORREF colour, const std::string& name) {
    auto* record = m_attrs.Find(type);
    if (!record)
        return 0;
    record->color = colour;
    record->name = name;
    return 1;
}

int CKXContainer::SetElementColor(unsigned type, COLORREF colour) {
    auto* record = m_attrs.Find(type);
    if (!record)
        return 0;
    record->color = colour;
    return 1;
}

int CKXContainer::SetElementName(unsigned type, const std::string& name) {
    auto* record = m_attrs.Find(type);
    if (!record)
        return 0;
    record->name = name;
    return 1;
}

const CKXContainer::ElementAttr& CKXContainer::GetElementAttr(unsigned type) const {
    return m_attrs.Get(type);
}

// ---- event bindings -----------------------------------------------------------------------------

int CKXContainer::BindCurveEvent(EventGroups group, const unsigned* ids, int count) {
    if (!ids || count < 2)
        return 0;
    for (int i = 0; i < count; ++i) {
        CKXCurve* curve = GetCurveByID(ids[i]);
        if (!curve || curve->GetBindCurves(group))
            return 0;
        // One curve twice in a binding would show its events twice.
        if (std::find(ids, ids + i, ids[i]) != ids + i)
            return 0;
    }
    auto binding = std::make_unique<CKXCurve::Binding>();
    binding->push_back(static_cast<unsigned>(count));
    binding->insert(binding->end(), ids, ids + count);
    for (int i = 0; i < count; ++i)
        GetCurveByID(ids[i])->BindCurves(group, binding.get());
    m_bindings[group].push_back(std::move(binding));
    return 1;
}

int CKXContainer::UnbindCurveEvent(EventGroups group, unsigned id, int all) {
    CKXCurve* curve = GetCurveByID(id);
    if (!curve)
        return 0;
    const CKXCurve::Binding* old = curve->GetBindCurves(group);
    if (!old)
        return 1;
    auto& list = m_bindings[group];
    auto it = std::find_if(list.begin(), list.end(), [old](const auto& b) { return b.get() == old; });
    if (it == list.end())
        return 0;
    if (all) {
        for (std::size_t k = 1; k < old->size(); ++k)
            if (CKXCurve* member = GetCurveByID((*old)[k]))
                member->BindCurves(group, nullptr);
        list.erase(it);
        return 1;
    }
    curve->BindCurves(group, nullptr);
    auto rest = std::make_unique<CKXCurve::Binding>();
    rest->push_back(0);
    for (std::size_t k = 1; k < old->size(); ++k)
        if ((*old)[k] != id && GetCurveByID((*old)[k]))
            rest->push_back((*old)[k]);
    (*rest)[0] = static_cast<unsigned>(rest->size() - 1);
    for (std::size_t k = 1; k < rest->size(); ++k)
        GetCurveByID((*rest)[k])->BindCurves(group, rest.get());
    *it = std::move(rest);
    return 1;
}

// ---- selection and accessors ---------------------------------------------------------------------

void CKXContainer::SetBackgroundColor(COLORREF colour) {
    m_backgroundColor = colour;
}
COLORREF CKXContainer::GetBackgroundColor() const {
    return m_backgroundColor;
}

void CKXContainer::SetRefreshLineColorAndWidth(COLORREF colour, int width) {
    m_refreshLineColor = colour;
    m_refreshLineWidth = width;
}

void CKXContainer::SetTrackLineColor(COLORREF colour) {
    m_trackLineColor = colour;
}

int CKXContainer::GetAutoScrollState() const {
    if (!m_autoScrollRunning)
        return 0;
    return m_autoScrollStep > 0 ? 1 : -1;
}

CKXEvent* CKXContainer::SelectEvent(CKXCurve* curve, CKXEvent* event) {
    CKXEvent* previous = m_selectedEvent;
    if (m_selectedCurve) {
        m_selectedCurve->Select(0);
        m_selectedCurve = nullptr;
    }
    if (m_selectedLabel) {
        m_selectedLabel->Select(0);
        m_selectedLabel = nullptr;
    }
    if (m_selectedEvent && m_selectedEvent != event)
        m_selectedEvent->Select(0);
    m_selectedEvent = event;
    m_selectedEventCurve = event ? curve : nullptr;
    if (event)
        event->Select(1);
    InvalRect();
    return previous;
}

void CKXContainer::ClearSelection() {
    if (m_selectedCurve)
        m_selectedCurve->Select(0);
    if (m_selectedEvent)
        m_selectedEvent->Select(0);
    if (m_selectedLabel)
        m_selectedLabel->Select(0);
    m_selectedCurve = nullptr;
    m_selectedEvent = nullptr;
    m_selectedEventCurve = nullptr;
    m_selectedLabel = nullptr;
    InvalRect();
}

// ---- drawing --------------------------------------------------------------------------------------

void CKXContainer::Draw(QPainter* dc) {
    if (!dc || !EnsureLayers())
        return;
    {
        QPainter painter(&m_layerStatic);
        DrawStatic(&painter);
    }
    m_staticValid = 1;
    {
        QPainter painter(&m_layerComposite);
        DrawDynamic(&painter);
    }
    const QRect area = m_drawRect.ToQRect();
    dc->drawImage(area, m_layerComposite, area);
}

void CKXContainer::DrawStatic(QPainter* dc) {
    DrawBackground(dc);
    if (m_drawMode == History) {
        if (m_enableDrawStage)
            DrawStage(dc);
        for (CKXCurve* c : m_order) {
            if (!c->IsVisible())
                continue;
            if (c->IsDrawBackgroundEnabled())
                c->DrawBackground(dc);
            c->DrawCurve(dc);
        }
        if (m_enableDrawTime && !m_order.empty())
            m_order.front()->DrawTime(dc);
        if (m_autoScrollRunning)
            m_curveLayerInvalid = 1;
    } else {
        for (CKXCurve* c : m_order)
            if (c->IsVisible() && c->IsDrawBackgroundEnabled())
                c->DrawBackground(dc);
    }
}

void CKXContainer::DrawDynamic(QPainter* dc) {
    const QRect area = m_drawRect.ToQRect();
    dc->save();
    dc->setCompositionMode(QPainter::CompositionMode_Source);
    dc->drawImage(area, m_layerStatic, area);
    dc->restore();
    DrawLabel(dc);
    if (m_drawMode == History) {
        for (CKXCurve* c : m_order)
            if (c->IsVisible())
                c->DrawEvent(dc);
        if (m_toolCurve && m_toolCurve->IsVisible()) {
            if (m_tool == Straightedge) {
                QPoint at;
                m_toolCurve->ValueToPoint(m_straightedgeAnchor, at);
                DrawStraightedge(dc, at.x(), at.y(), m_toolCurve);
            } else if (m_tool == Magnifier) {
                DrawMagnifierRgn(dc, m_toolCurve);
            }
        }
    } else {
        for (CKXCurve* c : m_order)
            if (c->IsVisible())
                c->DrawCurve(dc);
    }
    for (CKXCurve* c : m_order) {
        if (!c->IsVisible())
            continue;
        c->DrawTitle(dc);
        c->DrawScale(dc);
        c->DrawState(dc);
    }
    if (m_enableRefreshLine)
        DrawRefreshLine(dc);
}

int CKXContainer::SaveImage(const std::filesystem::path& path) {
    if (m_drawRect.IsEmpty())
        return 0;
    QImage image(m_drawRect.right, m_drawRect.bottom, QImage::Format_RGB32);
    image.fill(CKXColor::ToQColor(m_backgroundColor));
    {
        QPainter painter(&image);
        Draw(&painter);
    }
    return BitMapToFile(image, path);
}

int CKXContainer::GridStepSeconds(int spanMs) {
    const long long n = (static_cast<long long>(spanMs) + 999) / 1000;
    if (n <= 0)
        return 0;
    for (int step : {1, 5, 15, 30, 300, 900, 3600})
        if (n / step <= 61)
            return step;
    return 3600;
}

void CKXContainer::DrawBackground(QPainter* dc) {
    dc->save();
    dc->fillRect(QRect(m_drawRect.left, m_drawRect.top, m_titleWidth, m_drawRect.Height()),
                 CKXColor::ToQColor(m_titleColor));
    dc->fillRect(QRect(m_drawRect.left + m_titleWidth, m_drawRect.top, m_drawRect.Width() - m_titleWidth,
                       m_drawRect.Height()),
                 CKXColor::ToQColor(m_backgroundColor));
    if (m_enableDrawBackground) {
        const int span = GetHAxisSpan();
        const int step = GridStepSeconds(span);
        const long long seconds = (static_cast<long long>(span) + 999) / 1000;
        const QColor grey(0x80, 0x80, 0x80);
        dc->setRenderHint(QPainter::Antialiasing, false);
        for (long long d = step; step > 0 && d < seconds; d += step) {
            Qt::PenStyle style = Qt::DotLine;
            if (d % 3600 == 0)
                style = Qt::SolidLine;
            else if (d % 30 == 0)
                style = Qt::DashLine;
            else if (d % 5 == 0)
                style = Qt::DashDotLine;
            dc->setPen(QPen(grey, 1, style, Qt::FlatCap));
            const int x = HAxisValueToPoint(static_cast<int>(m_hAxisMin + d * 1000));
            dc->drawLine(x, m_drawRect.top, x, m_drawRect.bottom);
        }
    }
    dc->restore();
    DrawWatermark(dc);
}

void CKXContainer::DrawWatermark(QPainter* dc) {
    if (m_watermarkText.empty())
        return;
    dc->save();
    dc->setFont(m_watermarkFont);
    dc->setPen(CKXColor::ToQColor(m_watermarkColor));
    const QString text = QString::fromStdString(m_watermarkText);
    const QFontMetrics metrics(m_watermarkFont);
    const int cx = (m_drawRect.right + m_titleWidth - m_drawRect.left) / 2;
    const int cy = m_drawRect.Height() / 2;
    const int w = metrics.horizontalAdvance(text);
    dc->drawText(QRect(cx - w / 2, cy - metrics.height() / 2, w, metrics.height()),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    dc->restore();
}

void CKXContainer::DrawRefreshLine(QPainter* dc) {
    if (!(m_hAxisMin < m_refreshLine && m_refreshLine < m_hAxisMax))
        return;
    const int x = HAxisValueToPoint(m_refreshLine);
    dc->fillRect(QRect(x - m_refreshLineWidth / 2, m_drawRect.top, m_refreshLineWidth, m_drawRect.Height()),
                 CKXColor::ToQColor(m_refreshLineColor));
}

void CKXContainer::DrawLabel(QPainter* dc) {
    const long long span = GetHAxisSpan();
    for (auto& label : m_labels) {
        if (!label.IsVisible())
            continue;
        const long long t = label.GetTime();
        const bool inView =
            m_drawMode == History
                ? (t > m_hAxisMin && t < m_hAxisMax)
                : (t > static_cast<long long>(m_refreshLine) - m_deviation - span && t < m_refreshLine);
        if (inView)
            DrawLabel(dc, &label);
    }
}

void CKXContainer::DrawLabel(QPainter* dc, CKXLabel* label) {
    if (!label)
        return;
    const ElementAttr& attr = m_attrs.Get(label->GetType() & 0xFFFF);
    long long time = label->GetTime();
    // In the sweep the part right of the refresh line shows the previous page.
    if (m_drawMode == Realtime && time < m_hAxisMin)
        time += static_cast<long long>(GetHAxisSpan()) + m_deviation;
    const int x = HAxisValueToPoint(static_cast<int>(std::clamp<long long>(time, INT_MIN, INT_MAX)));
    dc->save();
    const QColor colour = CKXColor::ToQColor(attr.color);
    dc->setPen(QPen(colour, 2, Qt::SolidLine, Qt::FlatCap));
    dc->drawLine(x, m_drawRect.top, x, m_drawRect.bottom);

    const QString text = QString::fromStdString(attr.name);
    const QFontMetrics metrics(m_labelFont);
    const int textW = metrics.horizontalAdvance(text);
    const int textH = metrics.height();
    const int middle = m_drawRect.Height() / 2;
    dc->save();
    dc->setFont(m_labelFont);
    dc->setPen(Qt::black);
    // Text running downward, its top towards the right, centred on the middle height.
    dc->translate(x + 3 + textH, middle);
    dc->rotate(90);
    dc->drawText(QRect(-textW / 2, 0, textW, textH), Qt::AlignCenter | Qt::TextSingleLine, text);
    dc->restore();
    const CKXRect box(x + 3, middle - textW / 2, x + 3 + textH, middle - textW / 2 + textW);
    SemiTransparentRect(dc, &box, attr.color, 127);
    if (label->IsSelected()) {
        for (int n : {1, 3, 4, 5, 7, 8}) {
            const QPoint h = GetHandle(&box, n);
            dc->fillRect(QRect(h.x() - 3, h.y() - 3, 7, 7), Qt::black);
        }
    }
    dc->restore();
}

void CKXContainer::DrawStage(QPainter* dc) {
    const auto& runs = m_stages.Runs();
    if (runs.empty())
        return;
    int index = m_stages.IndexInEffectAt(m_hAxisMin - 1);
    long long t0 = 0;
    long long t = m_hAxisMin;
    if (index < 0) {
        if (runs.front().GetTime() >= m_hAxisMax)
            return;
        index = 0;
        t0 = t = runs.front().GetTime();
    } else {
        t0 = runs[static_cast<std::size_t>(index)].GetTime();
    }
    dc->save();
    dc->setFont(m_stageFont);
    const QFontMetrics metrics(m_stageFont);
    const int textY = m_drawRect.top + m_drawRect.Height() / 6;
    for (long long k = 0; t < m_hAxisMax; ++k, t = t0 + k * 10000) {
        if (t < m_hAxisMin)
            continue;
        const int at = m_stages.IndexInEffectAt(static_cast<int>(t));
        if (at < 0)
            continue;
        const int type = runs[static_cast<std::size_t>(at)].GetStage();
        if (type <= 0)
            continue;
        const int x = HAxisValueToPoint(static_cast<int>(t));
        if (t > m_hAxisMin) {
            dc->setPen(
                QPen(CKXColor::ToQColor(m_stagePenColor), m_stagePenWidth, Qt::SolidLine, Qt::FlatCap));
            dc->drawLine(x, m_drawRect.top, x, m_drawRect.bottom);
        }
        const QString name = QString::fromStdString(m_attrs.Get(static_cast<unsigned>(type)).name);
        dc->setPen(CKXColor::ToQColor(0xC0C0C0));
        dc->drawText(QRect(x + 5, textY, metrics.horizontalAdvance(name) + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);
    }
    dc->restore();
}

void CKXContainer::DrawStageCurve(QPainter* dc, CKXCurveStage* stageCurve) {
    if (!dc || !stageCurve)
        return;
    const auto& runs = m_stages.Runs();
    const CKXRect* rect = stageCurve->GetDrawRect();
    const int plotLeft = rect->left + stageCurve->GetTitleWidth();
    const int baseY = stageCurve->VAxisValueToPoint(stageCurve->GetBaseLine());
    const int hMin = stageCurve->GetHAxisMin();
    const int hMax = stageCurve->GetHAxisMax();
    dc->save();
    dc->setPen(
        QPen(CKXColor::ToQColor(stageCurve->GetCurveColor()), std::max(stageCurve->GetCurveWidth(), 1)));
    dc->drawLine(plotLeft, baseY, rect->right, baseY);
    int index = std::max(m_stages.IndexInEffectAt(hMin), 0);
    for (std::size_t i = static_cast<std::size_t>(index); i < runs.size() && runs[i].GetTime() < hMax; ++i) {
        const int type = runs[i].GetStage();
        if (type <= 0)
            continue;
        const int x1 = std::max(stageCurve->HAxisValueToPoint(runs[i].GetTime()), plotLeft);
        const int x2 = i + 1 < runs.size()
                           ? stageCurve->HAxisValueToPoint(std::min(runs[i + 1].GetTime(), hMax))
                           : stageCurve->HAxisValueToPoint(hMax);
        const int y = stageCurve->VAxisValueToPoint(type);
        const int top = std::min(y, baseY);
        const int bottom = std::max(y, baseY);
        if (x2 > x1 && bottom > top)
            dc->fillRect(QRect(x1, top, x2 - x1, bottom - top),
                         CKXColor::ToQColor(m_attrs.Get(static_cast<unsigned>(type)).color));
    }
    dc->restore();
}

void CKXContainer::AdjustSize() {
    const int h = m_drawRect.Height();
    m_stageFont = FontOfHeight(std::max(h / 6, 100));
    m_watermarkFont = FontOfHeight(std::max(h / 3, 200));
    m_labelFont = FontOfHeight(std::max(h / 60, 14));
    m_trackLineFont = FontOfHeight(std::max(h / 60, 14), QFont::Bold, true);
    for (CKXCurve* c : m_order)
        c->AdjustSize();
}

} // namespace QEL::VY7::Curve

// ---- layers and what the window shows ------------------------------------------------------

namespace QEL::VY7::Curve {

namespace {
QImage NewLayer(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    if (width <= 0 || height <= 0)
        return QImage();
    return QImage(width, height, format);
}
} // namespace

int CKXContainer::EnsureLayers() {
    const int width = m_drawRect.right;
    const int height = m_drawRect.bottom;
    if (m_drawRect.IsEmpty() || width <= 0 || height <= 0)
        return 0;
    const QSize size(width, height);
    if (m_layerStatic.size() != size) {
        m_layerStatic = NewLayer(width, height);
        m_staticValid = 0;
    }
    if (m_layerComposite.size() != size)
        m_layerComposite = NewLayer(width, height);
    if (m_layerScratch.size() != size)
        m_layerScratch = NewLayer(width, height);
    if (m_layerWindow.size() != size) {
        m_layerWindow = NewLayer(width, height);
        m_layerWindow.fill(CKXColor::ToQColor(m_backgroundColor));
    }
    return 1;
}

void CKXContainer::Present(const QImage& source, const CKXRect& area) {
    const CKXRect clipped = area.Intersected(CKXRect(0, 0, m_layerWindow.width(), m_layerWindow.height()));
    if (clipped.IsEmpty() || source.isNull())
        return;
    {
        QPainter painter(&m_layerWindow);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(clipped.ToQRect(), source, clipped.ToQRect());
    }
    m_presented += clipped.ToQRect();
    if (m_drawWnd)
        m_drawWnd->update(clipped.ToQRect());
}

void CKXContainer::PaintWindow(QPainter* dc, const QRect& area) {
    if (!dc || !EnsureLayers())
        return;
    if (!m_presented.contains(area)) {
        QPainter painter(&m_layerWindow);
        Draw(&painter);
    }
    m_presented = QRegion();
    dc->drawImage(area, m_layerWindow, area);
}

void CKXContainer::DrawDynamic(const CKXRect* rect) {
    if (!EnsureLayers())
        return;
    if (!m_staticValid) {
        QPainter painter(&m_layerStatic);
        DrawStatic(&painter);
        m_staticValid = 1;
    }
    {
        QPainter painter(&m_layerComposite);
        DrawDynamic(&painter);
    }
    Present(m_layerComposite, rect ? *rect : m_drawRect);
}

void CKXContainer::DrawDynamic() {
    DrawDynamic(&m_drawRect);
}

void CKXContainer::DrawTitle() {
    if (!EnsureLayers())
        return;
    {
        QPainter painter(&m_layerComposite);
        for (CKXCurve* c : m_order) {
            if (!c->IsVisible())
                continue;
            c->DrawTitle(&painter);
            c->DrawScale(&painter);
            c->DrawState(&painter);
        }
    }
    Present(m_layerComposite,
            CKXRect(m_drawRect.left, m_drawRect.top, m_drawRect.left + m_titleWidth, m_drawRect.bottom));
}

void CKXContainer::OnSizeEvent(unsigned, int cx, int cy) {
    if (m_autoScrollRunning) {
        m_curveLayerInvalid = 1;
        m_layerCurve = NewLayer(cx, cy, QImage::Format_ARGB32_Premultiplied);
    }
    m_layerScratch = NewLayer(cx, cy);
    m_layerStatic = NewLayer(cx, cy);
    m_staticValid = 0;
    // The old picture stays on show until the next paint.
    const QImage old = m_layerComposite;
    m_layerComposite = NewLayer(cx, cy);
    m_layerWindow = NewLayer(cx, cy);
    if (!m_layerComposite.isNull()) {
        m_layerComposite.fill(CKXColor::ToQColor(m_backgroundColor));
        if (!old.isNull()) {
            QPainter painter(&m_layerComposite);
            painter.drawImage(QPoint(0, 0), old);
        }
        m_layerWindow = m_layerComposite.copy();
    }
    const CKXRect rect(0, 0, cx, cy);
    SetDrawRect(&rect);
    if (!m_order.empty())
        RecalculateCurves(0, static_cast<int>(m_order.size()) - 1, m_drawRect.top, m_drawRect.bottom);
    AdjustSize();
    if (m_drawMode == Realtime)
        AdjustRefreshFrequency();
    if (m_drawWnd)
        m_drawWnd->update();
}

// ---- realtime sweep --------------------------------------------------------------------------

void CKXContainer::SetClock(std::function<std::uint32_t()> clock) {
    m_clock = std::move(clock);
}

std::uint32_t CKXContainer::Now() const {
    return m_clock ? m_clock() : GetSystemTickCount();
}

int CKXContainer::RealtimePeriod(int spanMs, int plotWidthPx) {
    if (plotWidthPx <= 0)
        return 0;
    return std::max(41, spanMs / plotWidthPx);
}

int CKXContainer::AutoScrollStep(int spanMs, int direction) {
    const long long seconds = (static_cast<long long>(spanMs) * 3 / 32 + 999) / 1000;
    const int step = static_cast<int>(std::min<long long>(seconds * 1000, 30000));
    return direction < 0 ? -step : step;
}

int CKXContainer::GetTimerPeriod(unsigned id) const {
    return m_timers ? m_timers->Period(id) : 0;
}

void CKXContainer::AdjustRefreshFrequency() {
    const int period = RealtimePeriod(GetHAxisSpan(), m_drawRect.right - m_drawRect.left - m_titleWidth);
    if (period <= 0) {
        m_timers->Stop(1);
        return;
    }
    m_realtimePeriodMs = period;
    m_timers->Start(1, period);
}

void CKXContainer::OnTimerEvent(unsigned id) {
    if (id == 1)
        OnRealtimeTick();
    else if (id == 2)
        OnAutoScrollTick();
}

void CKXContainer::OnRealtimeTick() {
    if (m_frozen || m_drawMode != Realtime)
        return;
    const long long span = GetHAxisSpan();
    if (span <= 0)
        return;
    const long long p =
        static_cast<long long>(m_hAxisMin) + static_cast<std::uint32_t>(Now() - m_axisChangeTick);
    const int margin =
        static_cast<int>(static_cast<long long>(m_drawRect.Width()) * m_realtimePeriodMs / span);
    const int half = (m_refreshLineWidth + 1) / 2;
    const int x0 = HAxisValueToPoint(m_refreshLine);
    const int plotLeft = m_drawRect.left + m_titleWidth;
    if (p > m_hAxisMax) {
        SetRefreshLine(m_hAxisMax);
        DrawRealtime(std::max(x0 - margin - half, plotLeft), m_drawRect.right);
        if (m_handler)
            m_handler->RefreshLineReachEnd(this);
        const int newest = GetHAxisDataMax();
        const long long ahead = static_cast<long long>(newest) - m_hAxisMax;
        if (!HasPoints() || ahead <= 1999) {
            m_deviation = 0;
        } else if (ahead <= 2999) {
            m_deviation = 0;
            const long long next = m_hAxisMax;
            SetHAxisRange(static_cast<int>(next), static_cast<int>(next + span));
        } else {
            const long long start = static_cast<long long>(newest) - 2500;
            m_deviation = static_cast<int>(ahead - 2500);
            SetHAxisRange(static_cast<int>(start), static_cast<int>(start + span));
            SetRefreshLine(static_cast<int>(start));
        }
        return;
    }
    SetRefreshLine(static_cast<int>(p));
    const int x1 = HAxisValueToPoint(m_refreshLine);
    if (x1 > x0)
        DrawRealtime(std::max(x0 - margin - half, plotLeft), std::min(x1 + half, m_drawRect.right));
}

void CKXContainer::DrawRealtime(int x1, int x2) {
    if (x2 <= x1 || !EnsureLayers())
        return;
    if (!m_staticValid) {
        QPainter painter(&m_layerStatic);
        DrawStatic(&painter);
        m_staticValid = 1;
    }
    const CKXRect strip(x1, m_drawRect.top, x2, m_drawRect.bottom);
    {
        QPainter painter(&m_layerScratch);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(strip.ToQRect(), m_layerStatic, strip.ToQRect());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(strip.ToQRect());
        DrawLabel(&painter);
        for (CKXCurve* c : m_order) {
            if (!c->IsVisible())
                continue;
            const int from = c->HAxisPointToValue(x1);
            c->DrawCurve(&painter, from > INT_MIN + 1500 ? from - 1500 : INT_MIN, c->HAxisPointToValue(x2));
        }
        if (m_enableRefreshLine)
            DrawRefreshLine(&painter);
    }
    const auto copyStrip = [&](QImage& target) {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(strip.ToQRect(), m_layerScratch, strip.ToQRect());
    };
    if (m_drawMode == History)
        copyStrip(m_layerStatic);
    copyStrip(m_layerComposite);
    Present(m_layerComposite, strip);
}

// ---- auto-scroll -------------------------------------------------------------------------------

void CKXContainer::StartAutoScroll(int direction) {
    StartAutoScroll(125, AutoScrollStep(GetHAxisSpan(), direction));
}

int CKXContainer::StartAutoScroll(int periodMs, int step) {
    // A zero step would never move and never end.
    if (m_op.inProgress || step == 0 || periodMs <= 0)
        return 0;
    StopAutoScroll(0);
    m_layerCurve = NewLayer(m_drawRect.right, m_drawRect.bottom, QImage::Format_ARGB32_Premultiplied);
    m_autoScrollStep = step;
    if (m_handler)
        m_handler->AutoScrollRequireData(this, step > 0 ? 1 : -1, m_autoScrollLimit);
    m_autoScrollRunning = 1;
    m_curveLayerInvalid = 1;
    m_timers->Start(2, periodMs);
    return 1;
}

void CKXContainer::StopAutoScroll() {
    StopAutoScroll(0);
}

void CKXContainer::StopAutoScroll(int byEnd) {
    m_timers->Stop(2);
    if (!m_autoScrollRunning)
        return;
    m_autoScrollRunning = 0;
    InvalRect();
    const int direction = m_autoScrollStep <= 0 ? -1 : 1;
    if (m_handler)
        m_handler->AutoScrollStop(this, direction, byEnd);
    m_autoScrollStep = 0;
}

void CKXContainer::OnAutoScrollTick() {
    if (!m_autoScrollRunning)
        return;
    long long step = m_autoScrollStep;
    const long long span = GetHAxisSpan();
    int ok = 1;
    long long move = 0;
    const auto pixels = [this](long long ms) {
        const long long a = HAxisValueToPoint(m_hAxisMin);
        const long long b =
            HAxisValueToPoint(static_cast<int>(std::clamp<long long>(m_hAxisMin + ms, INT_MIN, INT_MAX)));
        return b > a ? b - a : a - b;
    };
    // Grows the step until it moves the picture by more than 5 pixels; a
    // page without a plot would never get there.
    const auto grow = [&](long long sign) {
        while (pixels(step) <= 5 && (step < 0 ? -step : step) < span)
            step += sign * 1000;
        m_autoScrollStep = static_cast<int>(step);
    };
    if (step < 0) {
        if (static_cast<long long>(m_hAxisMin) + step < m_autoScrollLimit && m_handler)
            ok = m_handler->AutoScrollRequireData(this, -1, m_autoScrollLimit);
        if (m_autoScrollLimit >= m_hAxisMin) {
            StopAutoScroll(1);
            return;
        }
        if (static_cast<long long>(m_autoScrollLimit) - m_hAxisMin < step) {
            grow(-1);
            move = step;
        } else {
            move = static_cast<long long>(m_autoScrollLimit) - m_hAxisMin;
        }
    } else {
        if (static_cast<long long>(m_autoScrollLimit) < static_cast<long long>(m_hAxisMax) + step + 1000 &&
            m_handler)
            ok = m_handler->AutoScrollRequireData(this, 1, m_autoScrollLimit);
        if (m_hAxisMax >= m_autoScrollLimit) {
            StopAutoScroll(1);
            return;
        }
        if (step < static_cast<long long>(m_autoScrollLimit) - m_hAxisMax) {
            grow(1);
            move = step;
        } else {
            move = static_cast<long long>(m_autoScrollLimit) - m_hAxisMax;
        }
    }
    if (ok) {
        DrawAutoScroll(static_cast<int>(move));
        return;
    }
    SetHAxisRange(static_cast<int>(m_hAxisMin + move), static_cast<int>(m_hAxisMax + move));
    StopAutoScroll(1);
    if (m_handler)
        m_handler->AutoScroll(this, m_hAxisMin, m_hAxisMax);
}

void CKXContainer::DrawAutoScroll(int step) {
    SetHAxisRange(m_hAxisMin + step, m_hAxisMax + step);
    const int magnitude = step < 0 ? -step : step;
    if (magnitude < GetHAxisSpan() && EnsureLayers()) {
        {
            QPainter painter(&m_layerComposite);
            DrawBackground(&painter);
            if (m_enableDrawStage)
                DrawStage(&painter);
            for (CKXCurve* c : m_order)
                if (c->IsVisible() && c->IsDrawBackgroundEnabled())
                    c->DrawBackground(&painter);
            DrawAutoScrollCurve(step);
            const QRect plot(m_drawRect.left + m_titleWidth, m_drawRect.top,
                             m_drawRect.Width() - m_titleWidth, m_drawRect.Height());
            painter.drawImage(plot, m_layerCurve, plot);
            for (CKXCurve* c : m_order)
                if (c->IsVisible() && c->GetCurveTextPrecision() >= 0)
                    c->DrawCurveText(&painter, 1);
            if (m_enableDrawTime && !m_order.empty())
                m_order.front()->DrawTime(&painter);
            DrawLabel(&painter);
            for (CKXCurve* c : m_order)
                if (c->IsVisible())
                    c->DrawEvent(&painter);
            for (CKXCurve* c : m_order) {
                if (!c->IsVisible())
                    continue;
                c->DrawTitle(&painter);
                c->DrawScale(&painter);
                c->DrawState(&painter);
            }
            if (m_enableRefreshLine)
                DrawRefreshLine(&painter);
        }
        m_staticValid = 0;
        Present(m_layerComposite, m_drawRect);
    } else {
        m_curveLayerInvalid = 1;
        const CKXRect plot(m_drawRect.left + m_titleWidth, m_drawRect.top, m_drawRect.right,
                           m_drawRect.bottom);
        InvalRect(&plot);
        UpdateWnd();
    }
    if (m_handler)
        m_handler->AutoScroll(this, m_hAxisMin, m_hAxisMax);
}

void CKXContainer::DrawAutoScrollCurve(int step) {
    if (m_layerCurve.size() != QSize(m_drawRect.right, m_drawRect.bottom)) {
        m_layerCurve = NewLayer(m_drawRect.right, m_drawRect.bottom, QImage::Format_ARGB32_Premultiplied);
        m_curveLayerInvalid = 1;
    }
    if (m_layerCurve.isNull())
        return;
    const int plotLeft = m_drawRect.left + m_titleWidth;
    const QRect plot(plotLeft, m_drawRect.top, m_drawRect.right - plotLeft, m_drawRect.Height());
    QPainter painter(&m_layerCurve);
    painter.setClipRect(plot);
    // The curve layer keeps the background transparent, so that it lies
    // over the grid, stages and curve backgrounds of the composite layer.
    if (m_curveLayerInvalid) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(plot, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (CKXCurve* c : m_order)
            if (c->IsVisible())
                c->DrawCurve(&painter, m_hAxisMin, m_hAxisMax);
        m_curveLayerInvalid = 0;
        return;
    }
    if (step == 0)
        return;
    const long long oldMin = static_cast<long long>(m_hAxisMin) - step;
    const int shift = HAxisValueToPoint(m_hAxisMin) -
                      HAxisValueToPoint(static_cast<int>(std::clamp<long long>(oldMin, INT_MIN, INT_MAX)));
    const QImage before = m_layerCurve.copy(plot);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(plot, Qt::transparent);
    painter.drawImage(QPoint(plot.left() - shift, plot.top()), before);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const long long oldMax = static_cast<long long>(m_hAxisMax) - step;
    long long from = 0;
    long long to = 0;
    if (step > 0) {
        painter.setClipRect(QRect(plot.right() - shift, plot.top(), shift + 1, plot.height()));
        from = oldMax - 1000;
        to = static_cast<long long>(m_hAxisMax) + 1000;
    } else {
        painter.setClipRect(QRect(plot.left(), plot.top(), -shift + 1, plot.height()));
        from = static_cast<long long>(m_hAxisMin) - 1000;
        to = oldMin + 1000;
    }
    for (CKXCurve* c : m_order)
        if (c->IsVisible())
            c->DrawCurve(&painter, static_cast<int>(std::clamp<long long>(from, INT_MIN, INT_MAX)),
                         static_cast<int>(std::clamp<long long>(to, INT_MIN, INT_MAX)));
}

} // namespace QEL::VY7::Curve

// ---- selection and hit tests -------------------------------------------------------------------

namespace QEL::VY7::Curve {

CKXCurve* CKXContainer::SelectCurve(CKXCurve* curve) {
    CKXCurve* previous = m_selectedCurve;
    const bool clearedOther = m_selectedEvent || m_selectedLabel;
    if (m_selectedEvent)
        m_selectedEvent->Select(0);
    if (m_selectedLabel)
        m_selectedLabel->Select(0);
    m_selectedEvent = nullptr;
    m_selectedEventCurve = nullptr;
    m_selectedLabel = nullptr;
    if (previous && previous != curve)
        previous->Select(0);
    m_selectedCurve = curve;
    if (curve)
        curve->Select(1);
    if (clearedOther)
        DrawDynamic();
    else
        DrawTitle();
    return previous;
}

CKXEvent* CKXContainer::SelectEventByID(unsigned id) {
    for (CKXCurve* c : m_order)
        if (CKXEvent* event = c->GetEventByID(id))
            return SelectEvent(c, event);
    return nullptr;
}

CKXLabel* CKXContainer::SelectLabel(CKXLabel* label) {
    CKXLabel* previous = m_selectedLabel;
    if (m_selectedCurve)
        m_selectedCurve->Select(0);
    if (m_selectedEvent)
        m_selectedEvent->Select(0);
    m_selectedCurve = nullptr;
    m_selectedEvent = nullptr;
    m_selectedEventCurve = nullptr;
    if (previous && previous != label)
        previous->Select(0);
    m_selectedLabel = label;
    if (label)
        label->Select(1);
    DrawDynamic();
    return previous;
}

CKXLabel* CKXContainer::SelectLabelByID(unsigned id) {
    for (auto& label : m_labels)
        if (label.GetID() == id)
            return SelectLabel(&label);
    return nullptr;
}

CKXCurve* CKXContainer::FirstVisibleCurve() const {
    for (CKXCurve* c : m_order)
        if (c->IsVisible())
            return c;
    return nullptr;
}

void CKXContainer::AdoptCurve(CKXCurve* curve) {
    if (!curve || curve->GetID() >= static_cast<unsigned>(kMaxCurves) || m_table[curve->GetID()]) {
        delete curve;
        return;
    }
    curve->SetContainer(this);
    curve->SetDrawRect(&m_drawRect);
    curve->SetDrawWnd(GetDrawWnd());
    curve->SetListenerWnd(GetListenerWnd());
    curve->SetHandler(m_handler);
    curve->SetDrawMode(m_drawMode);
    curve->SetTitleWidth(m_titleWidth);
    curve->SetTitleColor(m_titleColor);
    curve->SetHAxisBase(m_hAxisBase);
    curve->SetHAxisRange(m_hAxisMin, m_hAxisMax);
    curve->SetRefreshLine(m_refreshLine);
    curve->AdjustSize();
    m_order.push_back(curve);
    m_table[curve->GetID()] = curve;
    InvalRect();
}

CKXCurve* CKXContainer::GetCurveByPos(QPoint point) const {
    for (CKXCurve* c : m_order)
        if (c->IsVisible() && c->IsPointInCurve(point))
            return c;
    return nullptr;
}

CKXCurve* CKXContainer::IsPointOnTitleTop(QPoint point) const {
    bool first = true;
    for (CKXCurve* c : m_order) {
        if (!c->IsVisible())
            continue;
        if (!first && c->IsPointOnTitleTop(point))
            return c;
        first = false;
    }
    return nullptr;
}

CKXLabel* CKXContainer::IsPointOnLabel(QPoint point) {
    for (auto& label : m_labels) {
        if (label.GetTime() <= m_hAxisMin || label.GetTime() >= m_hAxisMax)
            continue;
        if (std::abs(HAxisValueToPoint(label.GetTime()) - point.x()) < 4)
            return &label;
    }
    return nullptr;
}

CKXRect CKXContainer::GetLabelTextRect(const CKXLabel& label) const {
    const QString text = QString::fromStdString(m_attrs.Get(label.GetType() & 0xFFFF).name);
    const QFontMetrics metrics(m_labelFont);
    const int textW = metrics.horizontalAdvance(text);
    const int textH = metrics.height();
    const int x = HAxisValueToPoint(label.GetTime());
    const int middle = m_drawRect.Height() / 2;
    return CKXRect(x + 3, middle - textW / 2, x + 3 + textH, middle - textW / 2 + textW);
}

CKXLabel* CKXContainer::IsPointOnLabelText(QPoint point) {
    for (auto& label : m_labels) {
        if (label.GetTime() <= m_hAxisMin || label.GetTime() >= m_hAxisMax)
            continue;
        if (GetLabelTextRect(label).Contains(point))
            return &label;
    }
    return nullptr;
}

CKXCurve* CKXContainer::GetNearestCurve(QPoint point) const {
    CKXCurve* best = nullptr;
    int bestDistance = INT_MAX;
    for (CKXCurve* c : m_order) {
        if (!c->IsVisible())
            continue;
        const auto type = c->GetType();
        if (type != CKXCurve::TypeWaveform && type != CKXCurve::TypeDiscrete && type != CKXCurve::TypeHeart)
            continue;
        const int d = c->GetMinDistance(point);
        if (!best || d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return best ? best : GetCurveByPos(point);
}

// ---- mouse gestures ----------------------------------------------------------------------------

void CKXContainer::SetWindowCursor(int shape) {
    if (m_drawWnd)
        m_drawWnd->setCursor(QCursor(static_cast<Qt::CursorShape>(shape)));
}

int CKXContainer::OnSetCursorEvent(QPoint point) {
    if (m_op.inProgress) {
        switch (m_op.kind) {
            case COperation::KindTitleWidth:
            case COperation::KindCreateEvent:
            case COperation::KindEventStart:
            case COperation::KindEventEnd:
            case COperation::KindMoveLabel:
                SetWindowCursor(Qt::SizeHorCursor);
                return 1;
            case COperation::KindBoundary:
                SetWindowCursor(Qt::SizeVerCursor);
                return 1;
            case COperation::KindMoveEvent:
                SetWindowCursor(Qt::PointingHandCursor);
                return 1;
            default:
                return 0;
        }
    }
    m_op.Clear();
    if (!m_autoScrollRunning) {
        if (m_drawMode == History && m_enableEvent) {
            if (CKXCurve* curve = GetCurveByPos(point)) {
                int edge = 0;
                CKXEvent* event = curve->IsPointOnEventEdge(point, edge, 0);
                CKXCurve* main =
                    event ? curve->GetMainBindCurve(static_cast<EventGroups>(event->GetGroup() % 3))
                          : nullptr;
                if (event && edge && main) {
                    m_op.kind = edge == 1 ? COperation::KindEventStart : COperation::KindEventEnd;
                    m_op.event = event;
                    m_op.curve = main;
                    SetWindowCursor(Qt::SizeHorCursor);
                    return 1;
                }
            }
        }
        if (m_enableLabel) {
            if (CKXLabel* label = IsPointOnLabel(point)) {
                m_op.kind = COperation::KindMoveLabel;
                m_op.label = label;
                SetWindowCursor(Qt::SizeHorCursor);
                return 1;
            }
        }
    }
    if (!m_enableTitle)
        return 0;
    const int edge = m_drawRect.left + m_titleWidth;
    if (std::abs(point.x() - edge) <= 3) {
        m_op.kind = COperation::KindTitleWidth;
        SetWindowCursor(Qt::SizeHorCursor);
        return 1;
    }
    if (point.x() > m_drawRect.left && point.x() < edge) {
        if (CKXCurve* curve = IsPointOnTitleTop(point)) {
            m_op.kind = COperation::KindBoundary;
            m_op.curve = curve;
            SetWindowCursor(Qt::SizeVerCursor);
            return 1;
        }
    }
    return 0;
}

void CKXContainer::StartEventGesture(CKXCurve* curve, CKXEvent* event, int kind) {
    m_op.inProgress = 1;
    m_op.kind = kind;
    m_op.curve = curve;
    m_op.event = event;
    m_op.eventCopy = *event;
    event->Visible(0);
    int low = INT_MIN;
    int high = INT_MAX;
    curve->GetEventExtreme(event, low, high);
    const int span = event->GetSpan();
    if (kind == COperation::KindMoveEvent && event->GetStart() < m_hAxisMin)
        m_op.lower = static_cast<int>(std::max<long long>(low, static_cast<long long>(m_hAxisMin) - span));
    else
        m_op.lower = std::max(low, m_hAxisMin);
    if (kind == COperation::KindMoveEvent && event->GetEnd() > m_hAxisMax)
        m_op.upper = static_cast<int>(std::min<long long>(high, static_cast<long long>(m_hAxisMax) + span));
    else
        m_op.upper = std::min(high, m_hAxisMax);
}

void CKXContainer::MoveRefreshLine(int time) {
    const int old = m_refreshLine;
    SetRefreshLine(time);
    SelectCurve(nullptr);
    if (m_handler)
        m_handler->RefreshLineChange(this, old, time);
    DrawDynamic();
}

int CKXContainer::JumpStageEvent(CKXCurve* curve, CKXEvent* event, int t) {
    const long long span = event->GetSpan();
    if (span <= 0)
        return 0;
    long long start = event->GetStart();
    long long end = event->GetEnd();
    if (t < start) {
        end = start - span * ((start - t) / span);
        start = end - span;
    } else if (t >= end) {
        start = end + span * ((t - end) / span);
        end = start + span;
    }
    if (start == event->GetStart() || start < curve->GetHAxisMin() || end > curve->GetHAxisMax())
        return 0;
    event->SetStart(static_cast<int>(start));
    event->SetEnd(static_cast<int>(end));
    return 1;
}

void CKXContainer::OnLButtonDownEvent(unsigned, QPoint point) {
    if (m_drawWnd)
        m_drawWnd->setFocus();
    bool feedback = true;
    switch (m_op.kind) {
        case COperation::KindNone: {
            CKXCurve* curve = GetCurveByPos(point);
            if (!curve) {
                SelectCurve(nullptr);
                break;
            }
            if (curve->IsPointInTitle(point)) {
                SelectCurve(curve);
                m_handler->SelectCurve(curve);
                if (m_enableMoveCurve) {
                    m_op.inProgress = 1;
                    m_op.kind = COperation::KindDragCurve;
                    m_op.curve = curve;
                }
                feedback = false;
                break;
            }
            if (m_autoScrollRunning)
                break;
            const int t = HAxisPointToValue(point.x());
            if (CKXEvent* event = curve->IsPointInEvent(point, 0)) {
                CKXCurve* main = curve->GetMainBindCurve(static_cast<EventGroups>(event->GetGroup() % 3));
                if (!main)
                    break;
                StartEventGesture(main, event, COperation::KindMoveEvent);
                SelectEvent(main, event);
                m_handler->SelectEvent(curve, event);
                SetWindowCursor(Qt::PointingHandCursor);
                break;
            }
            const EventGroups group = curve->GetDefaultEventGroup();
            if (m_drawMode == Realtime || !m_enableEvent || !curve->IsAddEventEnabled(group)) {
                if (m_drawMode == History && m_enableRefreshLine) {
                    MoveRefreshLine(t);
                    feedback = false;
                }
                auto& periods = curve->m_events[CKXCurve::EventGroup0];
                if (curve->GetType() == CKXCurve::TypeStage && !periods.empty() &&
                    periods.front().GetType() == 1) {
                    CKXEvent* period = &periods.front();
                    CKXEvent copy = *period;
                    if (JumpStageEvent(curve, period, t)) {
                        // A refused jump puts the period back, as every refused edit does.
                        if (m_handler->EventChange(curve, period, &copy))
                            DrawDynamic();
                        else
                            *period = copy;
                    }
                }
                break;
            }
            CKXCurve* main = curve->GetMainBindCurve(group);
            if (!main)
                break;
            int low = INT_MIN;
            int high = INT_MAX;
            main->GetEventExtreme(group, t, low, high);
            m_op.inProgress = 1;
            m_op.kind = COperation::KindCreateEvent;
            m_op.curve = main;
            m_op.event = nullptr;
            m_op.eventCreated = 0;
            m_op.lower = std::max(low, m_hAxisMin);
            m_op.upper = std::min(high, m_hAxisMax);
            SelectCurve(nullptr);
            feedback = false;
            break;
        }
        case COperation::KindTitleWidth:
            m_op.inProgress = 1;
            break;
        case COperation::KindBoundary: {
            CKXCurve* hovered = m_op.curve;
            CKXCurve* above = nullptr;
            int countFromHovered = 0;
            bool reached = false;
            for (CKXCurve* c : m_order) {
                if (!c->IsVisible())
                    continue;
                if (c == hovered)
                    reached = true;
                if (reached)
                    ++countFromHovered;
                else
                    above = c;
            }
            if (!above)
                break;
            m_op.inProgress = 1;
            m_op.curve = above;
            m_op.below = hovered;
            m_op.boundary = hovered->GetTitleRect()->top;
            m_op.lower = above->GetTitleRect()->top + 5;
            m_op.upper = m_drawRect.bottom - 5 * countFromHovered;
            break;
        }
        case COperation::KindEventStart:
        case COperation::KindEventEnd: {
            CKXEvent* event = m_op.event;
            CKXCurve* main = m_op.curve;
            StartEventGesture(main, event, m_op.kind);
            SelectEvent(main, event);
            m_handler->SelectEvent(main, event);
            break;
        }
        case COperation::KindMoveLabel: {
            CKXLabel* label = m_op.label;
            m_op.inProgress = 1;
            SelectLabel(label);
            m_op.labelCopy = *label;
            label->Visible(0);
            m_handler->SelectLabel(label);
            break;
        }
        default:
            break;
    }
    m_op.anchor = point;
    m_op.last = point;
    if (feedback)
        DrawAnimation(point);
}

void CKXContainer::OnMouseMoveEvent(unsigned, QPoint point) {
    DrawAnimation(point);
    m_op.last = point;
}

void CKXContainer::EndGesture(QPoint point) {
    m_op.Clear();
    DrawAnimation(point);
    SetWindowCursor(Qt::ArrowCursor);
}

void CKXContainer::OnLButtonUpEvent(unsigned, QPoint point) {
    if (!m_op.inProgress)
        return;
    switch (m_op.kind) {
        case COperation::KindTitleWidth:
            SetTitleWidth(std::max(point.x() - m_drawRect.left, 0));
            m_staticValid = 0;
            InvalRect();
            UpdateWnd();
            break;
        case COperation::KindBoundary: {
            const int index = DisplayIndexOf(m_op.below->GetID());
            RecalculateCurves(index, static_cast<int>(m_order.size()) - 1, m_op.boundary, m_drawRect.bottom);
            CKXRect above = *m_op.curve->GetTitleRect();
            above.bottom = m_op.boundary;
            m_op.curve->SetTitleRect(&above);
            m_staticValid = 0;
            InvalRect();
            UpdateWnd();
            break;
        }
        case COperation::KindCreateEvent:
            if (m_op.eventCreated && m_op.event) {
                if (m_handler->EventChange(m_op.curve, m_op.event, nullptr)) {
                    m_op.event->Visible(1);
                } else {
                    CKXEvent* event = m_op.event;
                    m_op.event = nullptr;
                    m_op.curve->RemoveEvent(event);
                }
                DrawDynamic();
            } else if (m_drawMode == History && m_enableRefreshLine) {
                MoveRefreshLine(HAxisPointToValue(point.x()));
            }
            break;
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
        case COperation::KindMoveEvent:
            if (!m_handler->EventChange(m_op.curve, m_op.event, &m_op.eventCopy)) {
                const int selected = m_op.event->IsSelected();
                *m_op.event = m_op.eventCopy;
                m_op.event->Select(selected);
            }
            m_op.event->Visible(1);
            DrawDynamic();
            break;
        case COperation::KindDragCurve:
            // The drag window moved with the held button; its drop ends here.
            if (m_dragWindow && m_dragWindow->isVisible()) {
                OnEndDragCurve();
                return;
            }
            break;
        case COperation::KindMoveLabel: {
            CKXLabel* label = m_op.label;
            if (m_handler->LabelChange(this, label, &m_op.labelCopy)) {
                // Re-inserted so that the list stays in time order.
                const CKXLabel moved = *label;
                auto it = std::find_if(m_labels.begin(), m_labels.end(),
                                       [label](const CKXLabel& l) { return &l == label; });
                if (it != m_labels.end())
                    m_labels.erase(it);
                auto at = std::upper_bound(m_labels.begin(), m_labels.end(), moved, CKXLabel::CompareByTime);
                label = &*m_labels.insert(at, moved);
                m_op.label = label;
                m_selectedLabel = label;
                label->Select(1);
            } else {
                *label = m_op.labelCopy;
            }
            label->Visible(1);
            DrawDynamic();
            break;
        }
        case COperation::KindMagnifier:
        case COperation::KindStraightedge:
        case COperation::KindCallipers:
            return;
        default:
            break;
    }
    EndGesture(point);
}

void CKXContainer::OnMouseLeaveEvent() {
    if (!m_op.inProgress)
        return;
    if (m_op.kind >= COperation::KindMagnifier)
        OnRButtonUpEvent(0, m_op.last);
    else
        OnLButtonUpEvent(0, m_op.last);
}

void CKXContainer::OnMouseWheelEvent(unsigned, short delta, QPoint screenPoint) {
    const int steps = delta / 120;
    const QPoint point = m_drawWnd ? m_drawWnd->mapFromGlobal(screenPoint) : screenPoint;
    CKXCurve* curve = GetCurveByPos(point);
    if (curve && curve->IsPointInTitle(point) && curve->IsZoomEnabled()) {
        int min = 0;
        int max = 0;
        curve->GetVAxisTitleRange(min, max);
        int newMin = min;
        int newMax = max;
        m_handler->PreZoomCurve(curve, steps, point, min, max, newMin, newMax);
        curve->SetVAxisTitleRange(newMin, newMax);
        InvalRect();
        UpdateWnd();
        m_handler->ZoomCurve(curve, newMin, newMax, min, max);
        return;
    }
    if (m_drawMode == History)
        m_handler->MouseWheelOnCurve(curve, screenPoint, steps);
}

void CKXContainer::OnContextMenuEvent(QWidget*, QPoint screenPoint) {
    if (!m_contextMenuAllowed || !m_handler)
        return;
    const QPoint point = m_drawWnd ? m_drawWnd->mapFromGlobal(screenPoint) : screenPoint;
    CKXCurve* curve = GetCurveByPos(point);
    const bool anyVisible =
        std::any_of(m_order.begin(), m_order.end(), [](CKXCurve* c) { return c->IsVisible(); });
    if (!curve) {
        if (!anyVisible && point.x() > m_drawRect.left && point.x() < m_drawRect.left + m_titleWidth) {
            m_handler->ContextMenuOnCurve(nullptr, screenPoint, 1);
        } else if (CKXLabel* label = IsPointOnLabelText(point)) {
            SelectLabel(label);
            m_handler->ContextMenuOnLabel(this, label, screenPoint);
        } else if (!anyVisible) {
            m_handler->ContextMenuOnCurve(nullptr, screenPoint, 0);
        }
        return;
    }
    if (curve->IsPointInTitle(point)) {
        SelectCurve(curve);
        m_handler->ContextMenuOnCurve(curve, screenPoint, 1);
        return;
    }
    if (curve->GetType() == CKXCurve::TypeHeart) {
        if (auto* tag = static_cast<CKXCurveHeart*>(curve)->IsPointInTag(point)) {
            m_handler->ContextMenuOnTag(curve, tag, screenPoint);
            return;
        }
    }
    if (CKXEvent* event = curve->IsPointInEvent(point, 0)) {
        CKXCurve* main = curve->GetMainBindCurve(static_cast<EventGroups>(event->GetGroup() % 3));
        SelectEvent(main, event);
        m_handler->SelectEvent(main, event);
        m_handler->ContextMenuOnEvent(main, event, screenPoint);
        return;
    }
    if (CKXLabel* label = IsPointOnLabelText(point)) {
        SelectLabel(label);
        m_handler->ContextMenuOnLabel(this, label, screenPoint);
        return;
    }
    m_handler->ContextMenuOnCurve(curve, screenPoint, 0);
}

} // namespace QEL::VY7::Curve

// ---- gesture feedback ----------------------------------------------------------------------------

namespace QEL::VY7::Curve {

namespace {
CKXRect Union(const CKXRect& a, const CKXRect& b) {
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return CKXRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom));
}

CKXRect Ordered(QPoint a, QPoint b) {
    return CKXRect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                   std::max(a.y(), b.y()));
}

void DrawDragRect(QPainter* dc, const QRect& rect) {
    dc->save();
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->fillRect(rect, Qt::white);
    dc->restore();
}
} // namespace

CKXRect CKXContainer::MagnifierRect(QPoint point) const {
    CKXCurve* curve = m_op.curve;
    if (!curve)
        return CKXRect();
    const int plotLeft = m_drawRect.left + m_titleWidth;
    const CKXRect* band = curve->GetTitleRect();
    const int left = std::max(std::min(m_op.anchor.x(), point.x()), plotLeft);
    const int right = std::min(std::max(m_op.anchor.x(), point.x()), curve->GetDrawRect()->right);
    return CKXRect(left, band->top, std::max(left, right), band->bottom);
}

void CKXContainer::GetAnimationRect(CKXRect* rect, QPoint point) {
    CKXRect r;
    const int x = point.x();
    const int top = m_drawRect.top;
    const int bottom = m_drawRect.bottom;
    if (!m_op.inProgress) {
        if (m_enableTrackLine)
            r = CKXRect(x - 30, top, x + 50, bottom);
        *rect = r.Intersected(m_drawRect);
        return;
    }
    bool wide = false;
    switch (m_op.kind) {
        case COperation::KindTitleWidth:
            r = CKXRect(x - 5, top, x + 5, bottom);
            break;
        case COperation::KindBoundary: {
            const int old = m_op.curve->GetTitleRect()->bottom;
            r = CKXRect(m_drawRect.left, std::min(old, m_op.boundary) - 5, m_drawRect.left + m_titleWidth,
                        std::max(old, m_op.boundary) + 5);
            break;
        }
        case COperation::KindCreateEvent:
            r = CKXRect(std::min(m_op.anchor.x(), x) - 10, top, std::max(m_op.anchor.x(), x) + 10, bottom);
            wide = true;
            break;
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
        case COperation::KindMoveEvent: {
            CKXRect e;
            m_op.curve->GetEventRect(m_op.event, &e);
            r = CKXRect(std::min(e.left, x) - 10, top, std::max(e.right, x) + 10, bottom);
            wide = true;
            break;
        }
        case COperation::KindDragCurve:
            r = CKXRect(x - 1, point.y() - 1, x + 1, point.y() + 1);
            break;
        case COperation::KindMoveLabel:
            r = CKXRect(x - 5, top, x + 30, bottom);
            break;
        case COperation::KindMagnifier:
            r = MagnifierRect(point);
            r.Inflate(1);
            wide = true;
            break;
        case COperation::KindStraightedge: {
            const CKXRect* band = m_op.curve->GetTitleRect();
            const long long vRange =
                static_cast<long long>(m_op.curve->GetVAxisTitleMax()) - m_op.curve->GetVAxisTitleMin();
            const int f = vRange == 0
                              ? 0
                              : static_cast<int>(band->Height() *
                                                 static_cast<long long>(m_straightedgeHeight) / vRange);
            r = CKXRect(x - 10, point.y() - std::max(f, 0) - 5, x + GetStraightedgeLength(m_op.curve) + 5,
                        point.y() + 10);
            break;
        }
        case COperation::KindCallipers: {
            CKXCurve* c = m_op.curve;
            m_callipersText.clear();
            m_handler->Callipers(c, c->HAxisPointToValue(m_op.anchor.x()),
                                 c->VAxisPointToValue(m_op.anchor.y()), c->HAxisPointToValue(x),
                                 c->VAxisPointToValue(point.y()), m_callipersText);
            GetCallipersTipRect(point);
            r = Union(Ordered(m_op.anchor, point), m_callipersTip);
            r.left -= 5;
            r.right += 5;
            r.top -= 10;
            r.bottom += 10;
            break;
        }
        default:
            break;
    }
    if (wide && m_enableTrackLine)
        r = CKXRect(r.left - 30, top, r.right + 50, bottom);
    *rect = r.Intersected(m_drawRect);
}

void CKXContainer::DrawAnimation(QPoint point) {
    // The gesture's model changes come first, so that the area covers them.
    const int time = HAxisPointToValue(point.x());
    if (m_op.inProgress) {
        switch (m_op.kind) {
            case COperation::KindBoundary:
                if (point.y() > m_op.lower && point.y() < m_op.upper)
                    m_op.boundary = point.y();
                break;
            case COperation::KindCreateEvent: {
                const int v = HAxisPointToValue(m_op.anchor.x());
                const int w =
                    std::clamp(time, std::min(m_op.lower, m_op.upper), std::max(m_op.lower, m_op.upper));
                const int start = std::min(v, w);
                const int end = std::max(v, w);
                if (m_op.event) {
                    m_op.event->SetStart(start);
                    m_op.event->SetEnd(end);
                    m_handler->EventChanging(m_op.curve, m_op.event, nullptr);
                } else if (start < end) {
                    const EventGroups group = m_op.curve->GetDefaultEventGroup();
                    CKXEvent* event = m_op.curve->AddEvent(
                        group, static_cast<int>(m_op.curve->GetDefaultEventType()), 0, start, end);
                    if (event) {
                        event->Visible(0);
                        SelectEvent(m_op.curve, event);
                        m_op.event = event;
                        m_op.eventCreated = 1;
                    }
                }
                break;
            }
            case COperation::KindEventStart:
            case COperation::KindEventEnd: {
                CKXEvent* e = m_op.event;
                if (m_op.kind == COperation::KindEventStart) {
                    if (time >= e->GetEnd()) {
                        e->SetStart(e->GetEnd());
                        e->SetEnd(std::min(time, m_op.upper));
                        m_op.kind = COperation::KindEventEnd;
                    } else {
                        e->SetStart(std::max(time, m_op.lower));
                    }
                } else {
                    if (time <= e->GetStart()) {
                        e->SetEnd(e->GetStart());
                        e->SetStart(std::max(time, m_op.lower));
                        m_op.kind = COperation::KindEventStart;
                    } else {
                        e->SetEnd(std::min(time, m_op.upper));
                    }
                }
                m_handler->EventChanging(m_op.curve, e, &m_op.eventCopy);
                break;
            }
            case COperation::KindMoveEvent: {
                CKXEvent* e = m_op.event;
                if (m_op.curve->GetType() == CKXCurve::TypeStage && e->GetType() == 1) {
                    JumpStageEvent(m_op.curve, e, time);
                } else {
                    const long long span = e->GetSpan();
                    long long start =
                        static_cast<long long>(e->GetStart()) + time - HAxisPointToValue(m_op.last.x());
                    start = std::min(start, static_cast<long long>(m_op.upper) - span);
                    start = std::max(start, static_cast<long long>(m_op.lower));
                    e->SetStart(static_cast<int>(start));
                    e->SetEnd(static_cast<int>(start + span));
                }
                m_handler->EventChanging(m_op.curve, e, &m_op.eventCopy);
                break;
            }
            case COperation::KindMoveLabel:
                if (time > m_hAxisMin && time < m_hAxisMax)
                    m_op.label->SetTime(time);
                break;
            case COperation::KindDragCurve:
                if (!(m_dragWindow && m_dragWindow->isVisible()) && point != m_op.anchor && EnsureLayers()) {
                    const CKXRect* title = m_op.curve->GetTitleRect();
                    const CKXRect band(m_op.curve->GetDrawRect()->left, title->top,
                                       m_op.curve->GetDrawRect()->right, title->bottom);
                    BeginDragCurve(m_op.curve, m_layerWindow.copy(band.ToQRect()));
                }
                // The band follows the held button like a window moved by its caption.
                if (m_dragWindow && m_dragWindow->isVisible())
                    m_dragWindow->FollowCursor(m_drawWnd ? m_drawWnd->mapToGlobal(point) : point);
                break;
            case COperation::KindMagnifier: {
                const CKXRect r = MagnifierRect(point);
                m_magnifierStart = m_op.curve->HAxisPointToValue(r.left);
                m_magnifierEnd = m_op.curve->HAxisPointToValue(r.right);
                break;
            }
            default:
                break;
        }
    }
    CKXRect r;
    GetAnimationRect(&r, point);
    const CKXRect u = Union(r, m_op.lastRect);
    if (!u.IsEmpty() && EnsureLayers()) {
        {
            QPainter painter(&m_layerScratch);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(u.ToQRect(), m_layerComposite, u.ToQRect());
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setClipRect(u.ToQRect());
            DrawFeedback(&painter, point);
        }
        Present(m_layerScratch, u);
    }
    m_op.lastRect = r;
}

void CKXContainer::DrawFeedback(QPainter* dc, QPoint point) {
    const int x = point.x();
    int kind = m_op.inProgress ? m_op.kind : COperation::KindNone;
    switch (kind) {
        case COperation::KindTitleWidth:
            DrawDragRect(dc, QRect(x - 1, m_drawRect.top, 2, m_drawRect.Height()));
            break;
        case COperation::KindBoundary:
            DrawDragRect(dc, QRect(m_drawRect.left, m_op.boundary - 1, m_titleWidth, 2));
            break;
        case COperation::KindCreateEvent:
        case COperation::KindEventStart:
        case COperation::KindEventEnd:
        case COperation::KindMoveEvent:
            if (m_op.event)
                m_op.curve->DrawEvent(dc, m_op.event, 1);
            break;
        case COperation::KindMoveLabel:
            DrawLabel(dc, m_op.label);
            break;
        case COperation::KindMagnifier:
            DrawMagnifierRgn(dc, m_op.curve);
            break;
        case COperation::KindStraightedge:
            DrawStraightedge(dc, x, point.y(), m_op.curve);
            break;
        case COperation::KindCallipers: {
            dc->save();
            dc->setRenderHint(QPainter::Antialiasing, true);
            dc->setPen(QPen(CKXColor::ToQColor(GetReverseColor(m_backgroundColor)), 1));
            dc->drawLine(m_op.anchor, point);
            dc->restore();
            if (!m_callipersTip.IsEmpty()) {
                dc->save();
                dc->setPen(Qt::black);
                dc->setBrush(Qt::white);
                dc->drawRect(m_callipersTip.left, m_callipersTip.top, m_callipersTip.Width() - 1,
                             m_callipersTip.Height() - 1);
                dc->setFont(m_callipersFont);
                dc->drawText(QPoint(m_callipersTip.left + 2,
                                    m_callipersTip.top + 3 + QFontMetrics(m_callipersFont).ascent()),
                             QString::fromStdString(m_callipersText));
                dc->restore();
            }
            break;
        }
        default:
            break;
    }
    if (!m_enableTrackLine)
        return;
    if (kind == COperation::KindTitleWidth || kind == COperation::KindBoundary ||
        kind == COperation::KindDragCurve || kind == COperation::KindMoveLabel ||
        kind == COperation::KindStraightedge || kind == COperation::KindCallipers)
        return;
    if (kind == COperation::KindNone && x <= m_drawRect.left + m_titleWidth + 3)
        return;
    DrawTrackLine(dc, point);
}

void CKXContainer::DrawTrackLine(QPainter* dc, QPoint point) {
    const int x = point.x();
    long long t = HAxisPointToValue(x);
    t = t >= 0 ? t / 1000 * 1000 : -((-t + 999) / 1000 * 1000);
    if (m_drawMode == Realtime && t > m_refreshLine)
        t -= static_cast<long long>(m_deviation) + GetHAxisSpan();
    const double date = GetDateTime(static_cast<int>(std::clamp<long long>(t, INT_MIN, INT_MAX)));
    int hour = -1;
    int minute = -1;
    int second = -1;
    if (std::isfinite(date) && date >= 0) {
        const long long total = std::llround((date - std::floor(date)) * 86400.0) % 86400;
        hour = static_cast<int>(total / 3600);
        minute = static_cast<int>(total / 60 % 60);
        second = static_cast<int>(total % 60);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02dh\n%02dm\n%02ds", hour, minute, second);
    dc->save();
    const QColor colour = CKXColor::ToQColor(m_trackLineColor);
    dc->setPen(QPen(colour, 1));
    dc->drawLine(x, m_drawRect.top, x, m_drawRect.bottom);
    dc->setFont(m_trackLineFont);
    const int mid = (m_drawRect.top + m_drawRect.bottom) / 2;
    dc->drawText(QRect(x + 5, mid, 40, 70), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 QString::fromUtf8(text));
    dc->restore();
}

// ---- measuring tools, magnifier and curve dragging ------------------------------------------------

void CKXContainer::SetTool(Tools tool) {
    if (tool == m_tool)
        return;
    const bool shown = m_toolCurve != nullptr;
    m_tool = tool;
    if (shown) {
        m_toolCurve = nullptr;
        DrawDynamic();
    }
}

int CKXContainer::GetStraightedgeRange(CKXCurve* curve) const {
    const int span = curve ? curve->GetHAxisSpan() : GetHAxisSpan();
    return span < 60000 ? 1000 : 10000;
}

int CKXContainer::GetStraightedgeLength(CKXCurve* curve) const {
    if (!curve || curve->GetHAxisSpan() == 0)
        return 0;
    const long long width = static_cast<long long>(curve->GetDrawRect()->Width()) - curve->GetTitleWidth();
    return static_cast<int>(width * GetStraightedgeRange(curve) / curve->GetHAxisSpan());
}

void CKXContainer::GetMagnifierRange(int& start, int& end) const {
    start = m_magnifierStart;
    end = m_magnifierEnd;
}

CKXContainerMagnifier* CKXContainer::GetMagnifier() const {
    return m_magnifier.get();
}

int CKXContainer::IsMagnifierVisible() const {
    return m_magnifier && m_magnifier->isVisible() ? 1 : 0;
}

QWidget* CKXContainer::GetDragWindow() const {
    return m_dragWindow.get();
}

void CKXContainer::DrawStraightedge(QPainter* dc, int x, int y, CKXCurve* curve) {
    if (!curve)
        return;
    const int length = GetStraightedgeLength(curve);
    const long long vRange = static_cast<long long>(curve->GetVAxisTitleMax()) - curve->GetVAxisTitleMin();
    const int f = vRange == 0 ? 0
                              : static_cast<int>(curve->GetTitleRect()->Height() *
                                                 static_cast<long long>(m_straightedgeHeight) / vRange);
    dc->save();
    dc->setRenderHint(QPainter::Antialiasing, false);
    // Shows on any background, as the merge of the pen's inverse did.
    dc->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    dc->setPen(QPen(Qt::white, 1));
    dc->drawLine(x - 6, y, x + length, y);
    if (f > 0) {
        dc->drawLine(x, y - f + 1, x, y + 6);
        dc->drawLine(x - 4, y - f, x + 5, y - f);
    } else {
        dc->drawLine(x, y + 1, x, y + 6);
    }
    for (int k = 1; k <= 4; ++k) {
        const int tx = x + length * k / 5;
        dc->drawLine(tx, y + 1, tx, y + 4);
    }
    dc->drawLine(x + length, y + 1, x + length, y + 6);
    dc->restore();
}

void CKXContainer::DrawMagnifierRgn(QPainter* dc, CKXCurve* curve) {
    if (!curve)
        return;
    const CKXRect* band = curve->GetTitleRect();
    const CKXRect r(curve->HAxisValueToPoint(m_magnifierStart), band->top,
                    curve->HAxisValueToPoint(m_magnifierEnd), band->bottom);
    SemiTransparentRect(dc, &r, 0x000000, 127);
}

void CKXContainer::GetCallipersTipRect(QPoint point) {
    const QFontMetrics metrics(m_callipersFont);
    const QString text = QString::fromStdString(m_callipersText);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    const int dx = point.x() - m_op.anchor.x();
    const int dy = point.y() - m_op.anchor.y();
    const int d = static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    if (d < 1) {
        m_callipersTip = CKXRect();
        return;
    }
    int left = point.x() + 15 * dx / d;
    int top = point.y() + 15 * dy / d;
    if (dx < 0)
        left -= w;
    if (dy <= 0)
        top -= h;
    CKXRect r(left, top, left + w + 2, top + h + 3);
    // Shifted, not clipped, into the draw rectangle.
    if (r.right > m_drawRect.right) {
        r.left -= r.right - m_drawRect.right;
        r.right = m_drawRect.right;
    }
    if (r.left < m_drawRect.left) {
        r.right += m_drawRect.left - r.left;
        r.left = m_drawRect.left;
    }
    if (r.bottom > m_drawRect.bottom) {
        r.top -= r.bottom - m_drawRect.bottom;
        r.bottom = m_drawRect.bottom;
    }
    if (r.top < m_drawRect.top) {
        r.bottom += m_drawRect.top - r.top;
        r.top = m_drawRect.top;
    }
    m_callipersTip = r;
}

void CKXContainer::OnRButtonDownEvent(unsigned, QPoint point) {
    if (m_op.inProgress || m_autoScrollRunning || m_drawMode != History)
        return;
    CKXCurve* curve = GetCurveByPos(point);
    const bool onBody = curve && !curve->IsPointInTitle(point);
    switch (m_tool) {
        case Magnifier:
            if (onBody &&
                (curve->GetType() == CKXCurve::TypeWaveform || curve->GetType() == CKXCurve::TypeDiscrete ||
                 curve->GetType() == CKXCurve::TypeHeart)) {
                m_op.inProgress = 1;
                m_op.kind = COperation::KindMagnifier;
                m_op.curve = curve;
                m_toolCurve = nullptr;
                DrawDynamic();
            }
            break;
        case Straightedge:
            if (onBody) {
                m_op.inProgress = 1;
                m_op.kind = COperation::KindStraightedge;
                m_op.curve = curve;
                if (curve != m_toolCurve)
                    m_handler->StraightedgeHeight(curve, m_straightedgeHeight);
                m_toolCurve = nullptr;
                DrawDynamic();
                m_op.anchor = point;
                m_op.last = point;
                DrawAnimation(point);
            }
            break;
        case Callipers:
            if (point.x() > m_drawRect.left + m_titleWidth) {
                if (CKXCurve* nearest = GetNearestCurve(point)) {
                    m_op.inProgress = 1;
                    m_op.kind = COperation::KindCallipers;
                    m_op.curve = nearest;
                }
            }
            break;
        default:
            break;
    }
    m_op.anchor = point;
    m_op.last = point;
}

void CKXContainer::OnRButtonUpEvent(unsigned, QPoint point) {
    m_contextMenuAllowed = m_op.inProgress ? 0 : 1;
    if (!m_op.inProgress)
        return;
    switch (m_op.kind) {
        case COperation::KindMagnifier: {
            CKXCurve* curve = m_op.curve;
            const CKXRect r = MagnifierRect(point);
            const int start = curve->HAxisPointToValue(r.left);
            const int end = curve->HAxisPointToValue(r.right);
            if (start < end) {
                m_toolCurve = curve;
                ShowMagnifier(curve, start, end);
            } else {
                HideMagnifier();
                m_contextMenuAllowed = 1;
            }
            break;
        }
        case COperation::KindStraightedge:
            if (CKXCurve* curve = GetCurveByPos(point)) {
                curve->PointToValue(point, m_straightedgeAnchor);
                if (curve != m_toolCurve) {
                    m_toolCurve = curve;
                    m_handler->StraightedgeHeight(curve, m_straightedgeHeight);
                }
            }
            break;
        case COperation::KindCallipers:
            if (point == m_op.anchor)
                m_contextMenuAllowed = 1;
            break;
        default:
            return;
    }
    m_op.Clear();
    m_callipersTip = CKXRect();
    DrawDynamic();
    DrawAnimation(point);
}

void CKXContainer::ShowMagnifier(CKXCurve* curve, int start, int end) {
    if (!curve)
        return;
    const bool created = !m_magnifier;
    if (created) {
        m_magnifier = std::make_unique<CMagnifierDlg>(this);
        m_magnifier->SetTool(Callipers);
        m_magnifier->SetHAxisBase(m_hAxisBase);
        m_magnifier->EnableTitle(1);
        m_magnifier->EnableLabel(0);
        m_magnifier->EnableTooltip(0);
        m_magnifier->EnableTrackLine(0);
        m_magnifier->EnableRefreshLine(0);
        m_magnifier->EnableMoveCurve(0);
        m_magnifier->EnableEvent(0);
        m_magnifier->EnableDrawTime(0);
        m_magnifier->EnableDrawStage(0);
    } else {
        int count = 0;
        CKXCurve* const* curves = m_magnifier->GetAllCurves(count);
        if (count > 0)
            m_magnifier->RemoveCurve(curves[0]->GetID());
    }
    m_magnifier->SetBackgroundColor(m_backgroundColor);
    m_magnifier->setWindowTitle(QString::fromStdString(curve->GetMainTitleText()));
    m_magnifier->SetHAxisLimit(curve->GetHAxisMin(), curve->GetHAxisMax());
    CKXCurve* copy = curve->Clone(
        CKXCurve::kCloneNoPoints | CKXCurve::kCloneNoEvents | CKXCurve::kCloneNoSelection, nullptr);
    for (int g = 0; g < CKXCurve::kEventGroupCount; ++g) {
        copy->EnableAddEvent(static_cast<EventGroups>(g), 0);
        copy->EnableChangeEvent(static_cast<EventGroups>(g), 0);
    }
    m_magnifier->AdoptCurve(copy);
    m_magnifier->SetHAxisRange(start, end);
    m_magnifier->RecalculateCurves();
    m_handler->Magnifier(curve, copy, curve->GetHAxisMin(), curve->GetHAxisMax());
    m_magnifierStart = start;
    m_magnifierEnd = end;
    if (created && m_drawWnd) {
        const QPoint corner = m_drawWnd->mapToGlobal(QPoint(m_drawRect.left + m_titleWidth, m_drawRect.top));
        m_magnifier->setGeometry(corner.x(), corner.y(), std::max(m_drawRect.Width() / 2, 100),
                                 std::max(m_drawRect.Height() / 2, 60));
    } else if (created) {
        m_magnifier->resize(std::max(m_drawRect.Width() / 2, 100), std::max(m_drawRect.Height() / 2, 60));
    }
    m_magnifier->show();
    m_magnifier->InvalRect();
}

void CKXContainer::HideMagnifier() {
    if (m_magnifier)
        m_magnifier->hide();
}

void CKXContainer::OnMagnifierHide() {
    if (!m_toolCurve)
        return;
    m_toolCurve = nullptr;
    DrawDynamic();
}

void CKXContainer::OnMagnifierRangeChange(int start, int end) {
    if (start == m_magnifierStart || end == m_magnifierEnd)
        return;
    m_magnifierStart = start;
    m_magnifierEnd = end;
    if (!m_autoScrollRunning)
        DrawDynamic();
}

void CKXContainer::BeginDragCurve(CKXCurve* curve, const QImage& picture) {
    if (!m_dragWindow)
        m_dragWindow = std::make_unique<CDragCurveDlg>(this);
    if (m_dragWindow->isVisible()) {
        m_dragWindow->hide();
        m_op.Clear();
        return;
    }
    const CKXRect* title = curve->GetTitleRect();
    const QPoint corner(curve->GetDrawRect()->left, title->top);
    const QPoint screenCorner = m_drawWnd ? m_drawWnd->mapToGlobal(corner) : corner;
    m_dragWindow->Init(picture, m_op.anchor - corner, CKXColor::ToQColor(m_backgroundColor).rgb());
    m_dragWindow->setGeometry(screenCorner.x(), screenCorner.y(), picture.width(), picture.height());
    m_dragWindow->show();
}

void CKXContainer::OnEndDragCurve() {
    if (!m_dragWindow || !m_dragWindow->isVisible() || m_op.kind != COperation::KindDragCurve ||
        !m_op.curve) {
        if (m_dragWindow)
            m_dragWindow->hide();
        return;
    }
    CKXCurve* dragged = m_op.curve;
    m_op.Clear();
    const QRect screen = m_dragWindow->geometry();
    m_dragWindow->hide();
    const QPoint p1 = m_drawWnd ? m_drawWnd->mapFromGlobal(screen.topLeft()) : screen.topLeft();
    const QPoint p2 = p1 + QPoint(m_titleWidth / 3, 0);
    const QPoint bottomLeft = p1 + QPoint(0, screen.height() - 1);
    if (m_drawRect.Contains(p1) || m_drawRect.Contains(p2)) {
        for (CKXCurve* c : m_order) {
            if (c == dragged || !c->IsVisible())
                continue;
            if (c->GetTitleRect()->Contains(p1) || c->GetTitleRect()->Contains(p2)) {
                MoveCurve(dragged->GetID(), c->GetID());
                break;
            }
        }
    } else if (CKXCurve* first = FirstVisibleCurve(); first && first->GetTitleRect()->Contains(bottomLeft)) {
        if (first != dragged) {
            MoveCurve(dragged->GetID(), first->GetID());
            MoveCurve(first->GetID(), dragged->GetID());
        }
    } else {
        const int remove = dragged->IsMainBindCurve() ? 0 : 1;
        if (m_handler->RemoveCurve(dragged, remove)) {
            if (remove)
                RemoveCurve(dragged->GetID());
            else
                HideCurve(dragged->GetID());
        }
    }
    SetWindowCursor(Qt::ArrowCursor);
}

} // namespace QEL::VY7::Curve
