#include "curve/CKXContainer.h"

#include "curve/CKXCurveStage.h"
#include "curve/internal/CCurveFactory.h"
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
    SetDrawMode(History);
}

CKXContainer::~CKXContainer() {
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

int CKXContainer::GetHAxisDataMin() const {
    int result = INT_MAX;
    for (CKXCurve* c : m_order)
        if (c->HasPoints())
            result = std::min(result, c->GetHAxisDataMin());
    return result;
}

int CKXContainer::GetHAxisDataMax() const {
    int result = INT_MIN;
    for (CKXCurve* c : m_order)
        if (c->HasPoints())
            result = std::max(result, c->GetHAxisDataMax());
    return result;
}

int CKXContainer::GetHAxisDataMinMax() const {
    int result = INT_MIN;
    for (CKXCurve* c : m_order)
        if (c->HasPoints())
            result = std::max(result, c->GetHAxisDataMin());
    return result;
}

int CKXContainer::GetHAxisDataMaxMin() const {
    int result = INT_MAX;
    for (CKXCurve* c : m_order)
        if (c->HasPoints())
            result = std::min(result, c->GetHAxisDataMax());
    return result;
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
    m_axisChangeTick = GetSystemTickCount();
    for (CKXCurve* c : m_order)
        c->SetDrawMode(mode);
}

void CKXContainer::SetTitleWidth(int width) {
    if (width == m_titleWidth)
        return;
    CBaseCurve::SetTitleWidth(width);
    for (CKXCurve* c : m_order)
        c->SetTitleWidth(width);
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
    m_axisChangeTick = GetSystemTickCount();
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

void CKXContainer::SelectEvent(CKXCurve* curve, CKXEvent* event) {
    if (m_selectedEvent && m_selectedEvent != event)
        m_selectedEvent->Select(0);
    m_selectedEvent = event;
    m_selectedEventCurve = event ? curve : nullptr;
    if (event)
        event->Select(1);
    InvalRect();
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
    if (!dc)
        return;
    dc->save();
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
    } else {
        for (CKXCurve* c : m_order)
            if (c->IsVisible() && c->IsDrawBackgroundEnabled())
                c->DrawBackground(dc);
    }
    DrawLabel(dc);
    for (CKXCurve* c : m_order) {
        if (!c->IsVisible())
            continue;
        if (m_drawMode == History)
            c->DrawEvent(dc);
        else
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
    dc->restore();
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
