/*
 * Builds the two curve strips of the trend pane and keeps them current. Create reads the
 * recording's device times into m_span, sets up both strips from it, then turns the rows of
 * TrendInfoTable into curves one after another. The later reloads arrive through OnMessage and
 * draw on the same m_span and curves, so Create has to run before them. Each reload opens the
 * analysis database, does its work and closes it again. The trend area's handler sends its changes
 * out as messages, and a removed curve comes back to the pane that way to be stored as hidden.
 */
#include "analysis/panes/CTrendPane.h"

#include "analysis/shell/AnalysisContext.h"
#include "analysis/shell/AnalysisMessages.h"
#include "analysis/shell/CNumericText.h"
#include "analysis/view/CMagnifierHandlers.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurveDiscrete.h"
#include "platform/langpack/CQelLangPack.h"
#include "platform/log/CQelLog.h"

#include <algorithm>
#include <exception>

namespace QEL::VY7::Analysis::Panes {

namespace fs = std::filesystem;
using Buffer::CKXBuffer;
using Curve::CKXContainer;
using Curve::CKXCurve;

namespace {

constexpr int kReadCacheSeconds = 3600;
constexpr Curve::COLORREF kWhite = 0xFFFFFF;
constexpr Curve::COLORREF kPositionLine = 0x2B1EA0;

// Without a current language pack the key itself is returned, so a label shows its key rather than
// nothing.
std::string Text(const char* key) {
    const auto* lang = LANGPACK::CQelLangPack::Current();
    return lang ? (*lang)[key] : std::string(key);
}

} // namespace

// ---------------------------------------------------------------- handler

int CTrendKXHandler::RemoveCurve(void* curve, int remove) {
    // The 2 in lParam matters: OnMessage writes the hidden state to the database only for that
    // value.
    if (remove && curve && m_senders.toTrendPane)
        m_senders.toTrendPane(UWM_TREND_HIDE_CURVE, static_cast<CKXCurve*>(curve)->GetID(), 2);
    return 1;
}

// Only the view is given the old time, in wParam; the navigator and the video get 0 there and just
// the new time. An empty sender is skipped, because calling an empty std::function throws.
void CTrendKXHandler::RefreshLineChange(void*, int oldTime, int newTime) {
    if (m_senders.toView)
        m_senders.toView(UWM_VIEW_GOTO_POSITION, static_cast<Win32::WPARAM>(oldTime), newTime);
    if (m_senders.toNavigator)
        m_senders.toNavigator(UWM_STAGE_NAVIGATOR_REFRESH_LINE, 0, newTime);
    if (m_senders.toVideo)
        m_senders.toVideo(UWM_VIDEO_SEEK, 0, newTime);
}

void CTrendKXHandler::ContextMenuOnCurve(void* curve, QPoint, int) {
    // No menu; the trend is remembered for the hide command.
    m_lastRightClick = curve ? static_cast<int>(static_cast<CKXCurve*>(curve)->GetID()) : -1;
}

// ---------------------------------------------------------------- pane

CTrendPane::CTrendPane(AnalysisContext& context, fs::path tmpDir, TrendSenders senders,
                       std::function<void(const std::string&)> errorBox, ContainerFactory factory)
    : m_context(context), m_tmpDir(std::move(tmpDir)), m_errorBox(std::move(errorBox)),
      m_navigator(factory ? factory(0) : std::make_unique<CKXContainer>()),
      m_trendArea(factory ? factory(1) : std::make_unique<CKXContainer>()), m_handler(senders) {
    // The lambda takes its own copy of the sender, since the constructor's parameter is gone by
    // the time the navigator calls it.
    MessageSender toPane = senders.toTrendPane;
    m_navigatorHandler =
        std::make_unique<View::CNavigatorHandler>([toPane](Win32::UINT m, Win32::WPARAM w, Win32::LPARAM l) {
            if (toPane)
                toPane(m, w, l);
        });
}

// Members are destroyed in reverse order of declaration, which would end both handlers before the
// containers that still refer to them. The explicit resets turn that order round.
CTrendPane::~CTrendPane() {
    // The containers refer to the handlers; they go first.
    m_navigator.reset();
    m_trendArea.reset();
}

// The database call takes a folder, not a file. A set database path gives its parent folder; an
// empty one gives the patient folder joined with the analysis name. A caller that gets true must
// call CloseAnalysisDb on its way out.
bool CTrendPane::OpenAnalysisDb() {
    const fs::path folder = m_context.m_strAnalysisDbPath.empty()
                                ? m_context.m_strPatientFolder / m_context.m_strAnalysisName
                                : m_context.m_strAnalysisDbPath.parent_path();
    return m_context.m_db.OpenAnalysisDb(folder) == 1;
}

void CTrendPane::CloseAnalysisDb() {
    m_context.m_db.CloseAnalysisDb();
}

// A recording or database that does not open is reported, and the build goes on with what is left.
// The return value is 0 in every case, so a caller cannot tell success from failure by it.
int CTrendPane::Create() {
    QEL_LOG_INFO("TrendWnd Create begin");
    try {
        CKXBuffer main(kReadCacheSeconds, 1, 0);
        CKXBuffer vtlt(kReadCacheSeconds, 1, 0);
        const fs::path raw = m_context.m_strRawDataPath;
        if (main.Open(raw, CKXBuffer::kModeRead, nullptr, 0) != 1) {
            if (m_errorBox)
                m_errorBox("ANALYSIS_OPEN_WAVE_DATA_FAILED");
            QEL_LOG_INFO("m_bufferTrend open wave data failed! Current RawDataPath is %s",
                         raw.string().c_str());
        }
        // The sub-folder is tried only when m_nVtltDataView is 1. Otherwise vtlt stays closed, and
        // AddTrend gets a null pointer in its place.
        if (m_context.m_nVtltDataView == 1 &&
            vtlt.Open(raw / "Vtlt_RawData", CKXBuffer::kModeRead, nullptr, 0) != 1) {
            if (m_errorBox)
                m_errorBox("ANALYSIS_OPEN_WAVE_DATA_FAILED");
            QEL_LOG_INFO("m_bufferTrendVtlt open wave data failed! Current RawDataPath is %s",
                         raw.string().c_str());
        }

        // Cleared first, so that a second call does not carry over the times of an earlier
        // recording.
        m_span = {};
        m_hasTimes = false;
        if (main.IsOpen()) {
            int count = 0;
            // Two lists are needed: the times from 2000 ms on give the span, while the time base
            // starts at the very first stored second. With stored times 0, 1000, 2000 and so on to
            // 10000, first is 2000, last is 10000 and the base is made from 0.
            const int* times = main.GetDeviceTime(2000, count);
            int all = 0;
            const int* stored = main.GetDeviceTime(all);
            // Both lists must hold an entry before times[count - 1] and stored[0] may be read.
            if (times && count > 0 && stored && all > 0) {
                m_span.first = times[0];
                m_span.last = times[count - 1];
                m_span.time = TrendTimeBase(stored[0]);
                m_hasTimes = true;
            }
            m_span.chunkSeconds = main.GetReadBufTime();
        }
        if (!m_hasTimes) {
            // Empty trends over the analysis's length, so the pane still shows its axis.
            m_span.first = 2000;
            // A duration of 600 s gives last = 602000, so the axis runs from 0 to 600000.
            // m_hasTimes stays false, which makes AddTrend leave out the trends read from
            // channels; those read from the database are still built.
            m_span.last = 2000 + m_context.m_nDurationSeconds * 1000;
            m_span.time = TrendTimeBase(0);
            QEL_LOG_INFO("TrendWnd: the recording has no device times; the trends stay empty");
        }

        // Both strips take their axis range from m_span, so it must be final here.
        BuildNavigator();
        // The axis base set after this counts in days: 86400000 is the number of milliseconds in a
        // day, which makes the 2000 ms a fraction of one.
        BuildTrendArea();
        // Clock times on the axis: x is the device time - 2000 ms.
        if (m_hasTimes && main.GetDeviceStartTime() > 0)
            m_trendArea->SetHAxisBase(main.GetDeviceStartTime() + 2000.0 / 86400000.0);

        // Stays -1 unless AddTrend builds a position curve, and UpdateUI then does nothing.
        m_positionTrendId = -1;
        if (OpenAnalysisDb()) {
            std::vector<std::unique_ptr<TrendInfoRow>> rows;
            // Only rows with ShowFlag 1 are read. HideTrend stores 2, so a hidden trend is not
            // built the next time.
            m_context.m_db.SelectTrendInfo(
                StudyDb::Analysis, "SELECT * FROM TrendInfoTable WHERE ShowFlag = 1 ORDER BY WaveIndex ASC",
                {}, rows);
            for (const auto& row : rows)
                if (row && row->WaveIndex != "20")
                    AddTrend(*row, main, vtlt.IsOpen() ? &vtlt : nullptr);
            // Done after the loop, when the whole set of curves is in place.
            m_trendArea->HypodispersionCurves();
            m_trendArea->RecalculateCurves();
            CloseAnalysisDb();
        } else {
            QEL_LOG_ERROR("TrendWnd: the analysis database did not open");
        }

        m_context.m_db.SelectSysSetting(m_settings);
        // front() needs at least one row; with no settings row both strips turn white.
        if (!m_settings.empty()) {
            m_navigator->SetBackgroundColor(
                static_cast<Curve::COLORREF>(m_settings.front().TrendNavigatorWndBkColor));
            m_trendArea->SetBackgroundColor(static_cast<Curve::COLORREF>(m_settings.front().TrendWndBkColor));
        } else {
            m_navigator->SetBackgroundColor(kWhite);
            m_trendArea->SetBackgroundColor(kWhite);
        }
        main.Close();
        vtlt.Close();
    } catch (const std::exception& e) {
        // The exception may have come between opening and closing the database, so the close is
        // made up for here. Curves built before it stay in the strips.
        CloseAnalysisDb();
        QEL_LOG_ERROR("TrendWnd Create failed: %s", e.what());
    }
    QEL_LOG_INFO("TrendWnd Create end");
    return 0;
}

void CTrendPane::BuildNavigator() {
    CKXContainer& n = *m_navigator;
    n.SetHandler(m_navigatorHandler.get());
    n.SetRefreshLineColorAndWidth(kPositionLine, 1);
    n.SetTitleWidth(0);
    n.EnableTooltip(0);
    n.EnableEvent(1);
    n.EnableRefreshLine(1);
    n.EnableTrackLine(0);
    n.EnableTitle(0);
    n.EnableDrawBackground(0);
    n.SetHAxisRange(0, m_span.last - m_span.first);
    n.SetRefreshLine(0);
    // 0x101 is also the type of the single event added below, so the two numbers must stay the
    // same for these attributes to reach it.
    n.SetElementAttr(0x101, 0x0000FF, "");
    // The curve carries one event over the whole span. Adding events is off and changing them is
    // on, so that one can be altered but gets no second beside it.
    if (CKXCurve* curve = n.AddCurve(0, CKXCurve::TypeStage, 1)) {
        curve->EnableAddEvent(0);
        curve->EnableChangeEvent(1);
        curve->EnableZoom(0);
        curve->EnableTooltip(0);
        curve->AddEvent(CKXCurve::EventGroup0, 0x101, 1, m_span.time.DeviceToX(m_span.first),
                        m_span.time.DeviceToX(m_span.last));
    }
}

void CTrendPane::BuildTrendArea() {
    CKXContainer& a = *m_trendArea;
    a.SetHandler(&m_handler);
    a.SetRefreshLineColorAndWidth(kPositionLine, 1);
    a.SetTitleWidth(165);
    a.EnableTooltip(0);
    a.EnableTrackLine(0);
    a.EnableEvent(0);
    a.EnableDrawBackground(0);
    a.EnableDrawStage(0);
    a.EnableDrawTime(1);
    a.EnableMoveCurve(0);
    // The same range as the navigator's, so at first the area shows the whole span;
    // UWM_TREND_NAVIGATOR_CHANGED narrows it later.
    a.SetHAxisRange(0, m_span.last - m_span.first);
    a.SetRefreshLine(0);
}

void CTrendPane::Layout(int cx, int cy) {
    const Curve::CKXRect top(0, 0, cx, kNavigatorHeight);
    // The bottom edge never lies above the top edge: a pane 20 high gives a bottom of 30, an empty
    // rectangle instead of an inverted one.
    const Curve::CKXRect rest(0, kNavigatorHeight, cx, std::max(kNavigatorHeight, cy));
    m_navigator->SetDrawRect(&top);
    m_trendArea->SetDrawRect(&rest);
    m_trendArea->RecalculateCurves();
    m_navigator->InvalRect();
    m_trendArea->InvalRect();
}

void CTrendPane::AddTrend(const TrendInfoRow& row, CKXBuffer& main, CKXBuffer* vtlt) {
    // A recording that is not open leaves its channel test empty in sources. The lambdas refer to
    // the caller's buffers, which is sound because sources lives no longer than this call.
    TrendSources sources;
    if (main.IsOpen())
        sources.hasChannel = [&main](int code) {
            return main.HasChannel(static_cast<std::uint32_t>(code)) != 0;
        };
    if (vtlt)
        sources.hasVtltChannel = [vtlt](int code) {
            return vtlt->HasChannel(static_cast<std::uint32_t>(code)) != 0;
        };
    const TrendKind kind = ChooseTrendKind(row, sources);
    // Kinds read from a channel also need m_hasTimes, because their builders walk m_span; the
    // database kinds do without it.
    switch (kind) {
        case TrendKind::None:
            break;
        case TrendKind::SleepStage:
            AddStageTrend(*m_trendArea, row, m_context.m_db, m_context.m_nAdultMarker, m_span.time, m_levels);
            break;
        case TrendKind::Position:
            // The id is kept only when a curve was really made, so UpdateUI does not look for one
            // that is absent.
            if (m_hasTimes && AddPositionTrend(*m_trendArea, row, main, m_span))
                m_positionTrendId = CNumericText::LeadingInt(row.WaveIndex);
            break;
        case TrendKind::Spo2:
            if (m_hasTimes)
                AddSpo2Trend(*m_trendArea, row, main, m_span);
            break;
        case TrendKind::Ptt:
        case TrendKind::BloodPressure:
        case TrendKind::StRatio:
        case TrendKind::StValue:
            // The row is not passed on: the kind alone decides which of the fixed ids 14 to 17 the
            // curve gets.
            AddValueTrend(*m_trendArea, kind, m_context.m_db, m_span.last);
            break;
        case TrendKind::VtltPressure:
            if (m_hasTimes && vtlt)
                AddVtltPressureTrend(*m_trendArea, row, main, *vtlt, m_span);
            break;
        case TrendKind::VtltLeak:
            if (m_hasTimes && vtlt)
                AddVtltLeakTrend(*m_trendArea, row, main, *vtlt, m_span);
            break;
        case TrendKind::EventCount:
            AddEventCountTrend(*m_trendArea, row, m_context.m_db, m_span.time, m_counts);
            break;
    }
}

void CTrendPane::UpdateUI() {
    // Turns away the -1 that stands for no position trend, and ids above 63.
    if (m_positionTrendId < 0 || m_positionTrendId > 63)
        return;
    // The cast gives null both when the curve is gone and when it is of another class; either way
    // there are no levels to rename.
    auto* curve = dynamic_cast<Curve::CKXCurveDiscrete*>(
        m_trendArea->GetCurveByID(static_cast<unsigned>(m_positionTrendId)));
    if (!curve)
        return;
    // The first argument is the level being named. The numbers are not consecutive: 3 gets no name
    // here.
    curve->AddOrUpdateScale(0, Text("POSITION_UNSURE"), 0);
    curve->AddOrUpdateScale(1, Text("POSITION_PRONE"), 0);
    curve->AddOrUpdateScale(2, Text("POSITION_SUPINE"), 0);
    curve->AddOrUpdateScale(4, Text("POSITION_LEFT"), 0);
    curve->AddOrUpdateScale(5, Text("POSITION_RIGHT"), 0);
}

void CTrendPane::ReloadCounts(const std::vector<ReloadTarget>& targets) {
    // The empty list is tested first, so a message without targets does not open the database at
    // all.
    if (targets.empty() || !OpenAnalysisDb())
        return;
    for (const ReloadTarget& t : targets)
        ReloadEventCounts(*m_trendArea, t.trendId, t.type, t.subtype, m_context.m_db, m_span.time, m_counts);
    CloseAnalysisDb();
}

void CTrendPane::ReloadStages() {
    if (!OpenAnalysisDb())
        return;
    LoadStages(*m_trendArea, m_context.m_db, m_span.time);
    CloseAnalysisDb();
}

void CTrendPane::RebuildStageLevels() {
    // The levels are rebuilt only while the area has a curve with id 0; without it the database is
    // not opened.
    if (!m_trendArea->GetCurveByID(0) || !OpenAnalysisDb())
        return;
    SetStageLevels(*m_trendArea, m_context.m_db, m_context.m_nAdultMarker, m_levels);
    CloseAnalysisDb();
}

void CTrendPane::RedrawValues(TrendKind first, TrendKind second) {
    // The closing point needs the recording's last second, read anew.
    int last = m_span.last;
    CKXBuffer local(kReadCacheSeconds, 1, 0);
    // If the recording does not open, or has no times from 2000 ms on, last keeps the value from
    // Create and the curves are still redrawn. m_span itself is not changed.
    if (local.Open(m_context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0) == 1) {
        int count = 0;
        const int* times = local.GetDeviceTime(2000, count);
        if (times && count > 0)
            last = times[count - 1];
    } else {
        if (m_errorBox)
            m_errorBox("ANALYSIS_OPEN_WAVE_DATA_FAILED");
        QEL_LOG_INFO("m_bufferTrend open wave data failed! Current RawDataPath is %s",
                     m_context.m_strRawDataPath.string().c_str());
    }
    if (!OpenAnalysisDb())
        return;
    for (TrendKind kind : {first, second}) {
        // The last branch takes any kind that is not named, so this function is only for the four
        // value kinds; OnMessage passes no others.
        const unsigned id = kind == TrendKind::Ptt             ? 14
                            : kind == TrendKind::BloodPressure ? 15
                            : kind == TrendKind::StRatio       ? 16
                                                               : 17;
        // A trend that is not in the area is passed over, and the other one of the pair is still
        // redrawn.
        if (CKXCurve* curve = m_trendArea->GetCurveByID(id)) {
            // Emptied before refilling, so that no old value remains among the new ones.
            curve->RemoveAllPoints();
            FillValueTrend(*curve, kind, m_context.m_db, last);
            m_trendArea->InvalRect();
        }
    }
    CloseAnalysisDb();
}

void CTrendPane::HideTrend(int id) {
    // A negative id means no trend, and the test comes before the database is opened.
    if (id < 0 || !OpenAnalysisDb())
        return;
    if (m_context.m_db.ExecuteSql("UPDATE TrendInfoTable SET ShowFlag = 2 WHERE WaveIndex = ?1", {id}) != 1)
        QEL_LOG_ERROR("TrendWnd: trend %d could not be stored as hidden", id);
    CloseAnalysisDb();
}

void CTrendPane::StoreOrder() {
    if (!OpenAnalysisDb())
        return;
    int count = 0;
    CKXCurve* const* curves = m_trendArea->GetAllCurves(count);
    // The stored number is the position among all curves, not just the visible ones. With three
    // curves and the middle one invisible, 0 and 2 are stored and the middle row keeps its old
    // WaveOrder.
    for (int i = 0; curves && i < count; ++i)
        if (curves[i] && curves[i]->IsVisible())
            m_context.m_db.ExecuteSql("UPDATE TrendInfoTable SET WaveOrder = ?1 WHERE WaveIndex = ?2",
                                      {i, static_cast<int>(curves[i]->GetID())});
    CloseAnalysisDb();
}

void CTrendPane::OnCommand(int id) {
    if (id == kCommandHideAndStore) {
        const int trend = m_handler.LastRightClickTrend();
        if (trend >= 0 && m_trendArea->GetCurveByID(static_cast<unsigned>(trend))) {
            // The curve is hidden before StoreOrder runs below, as that writes positions for
            // visible curves only. HideTrend closes the database again before StoreOrder opens it.
            m_trendArea->HideCurve(static_cast<unsigned>(trend));
            HideTrend(trend);
            // Forgotten after use, so repeating the command without a new right-click hides
            // nothing more.
            m_handler.SetLastRightClickTrend(-1);
        }
    }
    // The hide command stores the order even when there was no trend to hide.
    if (id == kCommandStoreOrder || id == kCommandHideAndStore)
        StoreOrder();
}

// No std::exception gets out to the window that forwards the message; it is logged and answered
// with 0, as are messages the pane does not know.
Win32::LRESULT CTrendPane::OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam) {
    try {
        switch (message) {
            case UWM_TREND_STAGES_CHANGED:
                ReloadStages();
                break;
            case UWM_TREND_EVENTS_CHANGED:
                ReloadCounts(
                    ReloadTargets(message, static_cast<int>(wParam), static_cast<long long>(lParam)));
                break;
            case UWM_TREND_UPDATE_SNORE:
            case UWM_TREND_UPDATE_RESPIRATION:
            case UWM_TREND_UPDATE_SPO2:
            case UWM_TREND_UPDATE_AROUSAL:
            case UWM_TREND_UPDATE_ECG:
                // For these messages ReloadTargets gets zeros, so the message number alone picks
                // the curves; the event and leg messages pass their parameters along.
                ReloadCounts(ReloadTargets(message, 0, 0));
                break;
            case UWM_TREND_UPDATE_LEG:
                ReloadCounts(
                    ReloadTargets(message, static_cast<int>(wParam), static_cast<long long>(lParam)));
                break;
            case UWM_UPDATE_TREND_WND_PTT:
                RedrawValues(TrendKind::Ptt, TrendKind::BloodPressure);
                break;
            case UWM_UPDATE_TREND_WND_ST_WAVES:
                RedrawValues(TrendKind::StRatio, TrendKind::StValue);
                break;
            case UWM_TREND_STAGE_SCALE_CHANGED:
                RebuildStageLevels();
                break;
            case UWM_TREND_NAVIGATOR_CHANGED:
                // An empty or reversed range is ignored, for example 5000 to 5000. WPARAM is
                // unsigned, so both sides are made signed first; otherwise an lParam of -1 would
                // count as a huge end and pass the test.
                if (static_cast<long long>(wParam) < static_cast<long long>(lParam)) {
                    m_trendArea->SetHAxisRange(static_cast<int>(wParam), static_cast<int>(lParam));
                    m_trendArea->InvalRect();
                }
                break;
            case UWM_TREND_BKCOLOR:
                m_trendArea->SetBackgroundColor(static_cast<Curve::COLORREF>(lParam));
                m_trendArea->InvalRect();
                break;
            case UWM_TREND_NAVIGATOR_BKCOLOR:
                m_navigator->SetBackgroundColor(static_cast<Curve::COLORREF>(lParam));
                m_navigator->InvalRect();
                break;
            case UWM_TREND_REFRESH_LINE:
                m_trendArea->SetRefreshLine(static_cast<int>(lParam));
                m_trendArea->InvalRect();
                break;
            case UWM_TREND_HIDE_CURVE:
                // Matches the 2 sent by CTrendKXHandler::RemoveCurve; with any other value nothing
                // is stored.
                if (lParam == 2)
                    HideTrend(static_cast<int>(wParam));
                break;
            case WM_SAVE_TREND_GRAPHS:
                // The whole result is kept for LastPictures, as the answer itself tells only
                // success (0) or failure (-1).
                m_lastPictures =
                    SaveTrendPictures(*m_trendArea, PictureFolder(), static_cast<unsigned long long>(wParam));
                return m_lastPictures.ok ? 0 : -1;
            default:
                break;
        }
    } catch (const std::exception& e) {
        // As in Create, the step that threw may have left the database open, and the next message
        // opens it anew.
        CloseAnalysisDb();
        QEL_LOG_ERROR("TrendWnd message %u failed: %s", message, e.what());
    }
    return 0;
}

} // namespace QEL::VY7::Analysis::Panes
