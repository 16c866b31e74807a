/*
 * Fills a curve container with one stage curve and keeps it in step with the study. Create sets up
 * an empty curve; BuildScale then reads the stage types, turns them into levels and calls
 * LoadStages for the scored epochs. Handle maps the window messages to these steps, and clicks
 * travel the other way, through the handler, to the view, the trend pane and the video. Times on
 * the axis are milliseconds.
 */
#include "analysis/panes/CStageNavigator.h"

#include "analysis/shell/AnalysisMessages.h"

#include "curve/CKXContainer.h"
#include "curve/CKXCurveStage.h"
#include "platform/log/CQelLog.h"
#include "studystore/CSleepStageLogDao.h"

#include <cstdlib>

namespace QEL::VY7::Analysis::Panes {

namespace {

// Text without leading digits gives 0 rather than an error.
int Number(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

void CSleepStageNavigatorKXHandler::RefreshLineChange(void*, int oldTime, int newTime) {
    // Checks the callback itself first, since calling an empty std::function throws. Without an
    // active review window the click moves nothing else.
    if (!m_links.hasActiveFrame || !m_links.hasActiveFrame())
        return;
    // Only the view is told the old time as well; the trend pane and the video get just the new
    // one.
    PaneLinks::Send(m_links.toView, UWM_VIEW_GOTO_POSITION, static_cast<Win32::WPARAM>(oldTime), newTime);
    PaneLinks::Send(m_links.toTrendPane, UWM_TREND_REFRESH_LINE, 0, newTime);
    PaneLinks::Send(m_links.toVideo, UWM_VIDEO_SEEK, 0, newTime);
}

// Members are initialised in declaration order, so m_links copies `links` before the handler takes
// it by move. The handler also exists before the container that Create will point at it.
CStageNavigator::CStageNavigator(AnalysisContext& context, PaneLinks links, ContainerFactory factory)
    : m_context(context), m_links(links),
      m_handler(std::make_unique<CSleepStageNavigatorKXHandler>(std::move(links))),
      m_container(factory ? factory() : std::make_unique<Curve::CKXContainer>()) {}

// The container goes before the handler it points at.
CStageNavigator::~CStageNavigator() {
    m_container.reset();
}

void CStageNavigator::Create() {
    Curve::CKXContainer& c = *m_container;
    std::vector<SysSettingRow> settings;
    m_context.m_db.SelectSysSetting(settings);
    c.SetBackgroundColor(settings.empty()
                             ? kWhite
                             : static_cast<Curve::COLORREF>(settings.front().SleepStageNavigatorWndBkColor));
    c.SetHandler(m_handler.get());
    c.SetRefreshLineColorAndWidth(kPositionLine, 1);
    c.SetTitleWidth(40);
    c.EnableTooltip(0);
    c.EnableTrackLine(0);
    c.EnableMoveCurve(0);
    c.EnableEvent(0);
    c.EnableDrawBackground(0);
    c.EnableDrawStage(0);
    c.SetRefreshLine(0);
    c.EnableRefreshLine(1);
    c.SetHAxisRange(0, 30000);
    // Makes a repeated Create keep the existing curve instead of adding the same id twice.
    if (c.GetCurveByID(kStageCurveId) == nullptr)
        c.AddCurve(kStageCurveId, Curve::CKXCurve::TypeStage, 1);
    if (auto* stage = StageCurve())
        stage->SetBaseLine(-1);
}

// Null when the curve is absent or is not a stage curve; callers test for it.
Curve::CKXCurveStage* CStageNavigator::StageCurve() const {
    return dynamic_cast<Curve::CKXCurveStage*>(m_container->GetCurveByID(kStageCurveId));
}

bool CStageNavigator::ReadTypes(bool ordered) {
    // Before a study is open (marker -1) there is no query: an empty scale.
    const int adult = m_context.m_nAdultMarker;
    if (adult != 0 && adult != 1)
        return false;
    // Remembers who opened the connection. It is closed again below on the same condition, whether
    // or not the query succeeded.
    const bool wasOpen = m_context.m_db.IsOpen(StudyDb::Analysis);
    if (!wasOpen &&
        m_context.m_db.OpenAnalysisDb(m_context.m_strPatientFolder / m_context.m_strAnalysisName) != 1) {
        QEL_LOG_ERROR("Hypnogram navigator: the analysis database of %s cannot be opened",
                      m_context.m_strAnalysisName.c_str());
        return false;
    }
    std::string sql = "SELECT * FROM SleepStageTypeTable";
    // Marker 0 narrows the list to its own types; marker 1 reads the whole table.
    if (adult == 0)
        sql += " WHERE AdultMarker = 0";
    if (ordered)
        sql += " ORDER BY SleepType_SubtypeNumber ASC";
    std::vector<SleepStageTypeRow> rows;
    const int read = m_context.m_db.SelectSleepStageTypes(StudyDb::Analysis, sql, {}, rows);
    if (!wasOpen)
        m_context.m_db.CloseAnalysisDb();
    if (read != 1)
        return false;
    // Replaced only after a successful read, so a failure leaves the previous types in place for
    // the caller to keep or clear.
    m_types = std::move(rows);
    return true;
}

void CStageNavigator::ApplyLevels(bool withGap) {
    Curve::CKXCurveStage* stage = StageCurve();
    if (stage == nullptr)
        return;
    stage->SetMainTitleText("");
    int k = 0;
    for (const SleepStageTypeRow& row : m_types) {
        ++k;
        const int sub = Number(row.SleepType_SubtypeNumber) & 0xFF;
        const int type = Number(row.SleepType_Number) & 0xFF;
        const auto colour = static_cast<Curve::COLORREF>(row.SleepType_SubtypeColor);
        stage->AddOrUpdateScale(0x200 + sub, row.SleepType_SubtypeLabel, colour);
        // The scale level has the fixed base 0x200, while the element attribute carries the row's
        // own type in the high byte. Type 2 with sub-type 5 gives 0x205 for both; type 1 with
        // sub-type 5 gives level 0x205 but attribute 0x105.
        m_container->SetElementAttr(static_cast<unsigned>(type << 8 | sub), colour,
                                    row.SleepType_SubtypeLabel);
        // "Second" has a meaning only for rows sorted by sub-type number, which is why
        // RefreshScale, reading unsorted, asks for no gap.
        if (withGap && k == 2)
            stage->AddOrUpdateScale(kGapLevel, "", 0);
    }
}

void CStageNavigator::BuildScale() {
    if (ReadTypes(true)) {
        ApplyLevels(true);
    } else {
        // Types of an earlier study must not linger. The axis, the base line and the stages are
        // still set below, so the pane works without a scale.
        m_types.clear();
        if (auto* stage = StageCurve())
            stage->SetMainTitleText("");
    }
    m_container->SetHAxisRange(0, m_context.m_nDurationSeconds * 1000);
    if (auto* stage = StageCurve())
        stage->SetBaseLine(kGapLevel);
    LoadStages();
}

void CStageNavigator::LoadStages() {
    std::vector<Entity::SleepStageLog> epochs;
    // With no path the DAO is not touched; after a failed read a partly filled list is dropped, so
    // the hypnogram is either complete or blank.
    if (!m_context.m_strAnalysisDbPath.empty() &&
        DAL::CSleepStageLogDao(m_context.m_strAnalysisDbPath).GetAllEventLog(epochs) != 1)
        epochs.clear();
    // Covers the whole time line with -1 first, which removes the runs of epochs that are no
    // longer scored.
    m_container->AddOrUpdateStage(0, 0x7FFFFFFF, -1);
    for (const auto& epoch : epochs) {
        // Frames count from 1 and last 30 s: frame 1 covers 0 to 30000, frame 3 covers 60000 to
        // 90000.
        const int end = epoch.FrameIndex * 30000;
        m_container->AddOrUpdateStage(end - 30000, end, 0x200 + (epoch.SleepStage & 0xFF));
    }
}

void CStageNavigator::RefreshScale() {
    // Unlike BuildScale, a failed read changes nothing here: the levels and m_types stay as they
    // were.
    if (ReadTypes(false))
        ApplyLevels(false);
}

Win32::LRESULT CStageNavigator::Handle(Win32::UINT message, Win32::WPARAM, Win32::LPARAM lParam,
                                       bool& handled) {
    // Assumed true and taken back in the default branch, so a new case needs no line of its own
    // for it.
    handled = true;
    switch (message) {
        case UWM_INIT_STAGE_NAVIGATOR:
            BuildScale();
            break;
        case UWM_STAGES_CHANGED:
            LoadStages();
            break;
        case UWM_STAGE_NAVIGATOR_BKCOLOR:
            m_container->SetBackgroundColor(static_cast<Curve::COLORREF>(lParam));
            break;
        case UWM_STAGE_NAVIGATOR_REFRESH_LINE:
            m_container->SetRefreshLine(static_cast<int>(lParam));
            break;
        case UWM_STAGE_SCALE_CHANGED:
            RefreshScale();
            break;
        default:
            handled = false;
    }
    return 0;
}

} // namespace QEL::VY7::Analysis::Panes
