#pragma once
// The trend pane without its window: the navigator strip and the trend area
// (two curve containers), the trends built from the analysis's trend table,
// and every message and command the pane answers. The docking window only
// hosts the two containers and forwards its messages here.
//
// Data: the analysis database through the context's CStudyDatabase (opened
// and closed inside each step), the 1-per-second channels through
// CKXBuffer(3600, 1, 0) on the raw-data folder and, for a titration, its
// "Vtlt_RawData" sub-folder. GUI thread only.

#include "analysis/panes/CTrendBuilders.h"
#include "analysis/panes/CTrendPictures.h"
#include "analysis/panes/analysispanes_export.h"
#include "curve/CKXHandler.h"
#include "curve/CKXRect.h"
#include "platform/win32/Win32Types.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QEL::VY7::Curve {
class CKXContainer;
}
namespace QEL::VY7::Analysis {
struct AnalysisContext;
}

namespace QEL::VY7::Analysis::Panes {

// Sends a window message synchronously to another window of the review.
using MessageSender = std::function<Win32::LRESULT(Win32::UINT, Win32::WPARAM, Win32::LPARAM)>;

// Where the trend area's handler sends.
struct TrendSenders {
    MessageSender toTrendPane; // the trend pane of the active child frame
    MessageSender toView;      // the active view
    MessageSender toNavigator; // the hypnogram navigator of the main frame
    MessageSender toVideo;     // the video pane of the active child frame
};

// The trend area's handler: removing a trend stores it as hidden; moving
// the position line moves the view, the hypnogram navigator and the video.
class ANALYSISPANES_EXPORT CTrendKXHandler : public Curve::CKXHandler {
public:
    explicit CTrendKXHandler(TrendSenders senders) : m_senders(std::move(senders)) {}
    int RemoveCurve(void* curve, int remove) override;
    void RefreshLineChange(void* window, int oldTime, int newTime) override;
    void MouseWheelOnCurve(void*, QPoint, int) override {}
    void ContextMenuOnCurve(void* curve, QPoint point, int flags) override;
    // The trend under the last right-click of the trend area, -1 for none.
    int LastRightClickTrend() const { return m_lastRightClick; }
    void SetLastRightClickTrend(int id) { m_lastRightClick = id; }

private:
    TrendSenders m_senders;
    int m_lastRightClick = -1;
};

class ANALYSISPANES_EXPORT CTrendPane {
public:
    static constexpr int kCommandStoreOrder = 3027;
    static constexpr int kCommandHideAndStore = 3028;
    static constexpr int kNavigatorHeight = 30;

    // Makes the navigator strip (0) and the trend area (1): curve windows in
    // the docking pane, plain containers off screen.
    using ContainerFactory = std::function<std::unique_ptr<Curve::CKXContainer>(int which)>;

    // `errorBox` shows a message box of a text key (the recording did not open).
    CTrendPane(AnalysisContext& context, std::filesystem::path tmpDir, TrendSenders senders,
               std::function<void(const std::string& key)> errorBox = {}, ContainerFactory factory = {});
    ~CTrendPane();
    CTrendPane(const CTrendPane&) = delete;
    CTrendPane& operator=(const CTrendPane&) = delete;

    // Opens the recordings, builds both strips and every shown trend, closes
    // the recordings. No exception leaves it; returns 0.
    int Create();
    // Lays the two off-screen strips out as in a pane of that size (curve
    // windows take their size from their widgets instead).
    void Layout(int cx, int cy);

    // Every window message of the pane; 0 as the pane answers, except the
    // picture request, which answers -1 when it failed.
    Win32::LRESULT OnMessage(Win32::UINT message, Win32::WPARAM wParam, Win32::LPARAM lParam);
    void OnCommand(int id);
    // Renames the position levels in the current language.
    void UpdateUI();

    Curve::CKXContainer& Navigator() { return *m_navigator; }
    Curve::CKXContainer& TrendArea() { return *m_trendArea; }
    CTrendKXHandler& Handler() { return m_handler; }
    const TrendSpan& Span() const { return m_span; }
    bool HasDeviceTimes() const { return m_hasTimes; }
    int PositionTrendId() const { return m_positionTrendId; }
    const TrendPictureResult& LastPictures() const { return m_lastPictures; }
    std::filesystem::path PictureFolder() const { return m_tmpDir / "TrendGraphCatche"; }

private:
    void BuildNavigator();
    void BuildTrendArea();
    void AddTrend(const TrendInfoRow& row, Buffer::CKXBuffer& main, Buffer::CKXBuffer* vtlt);
    void ReloadCounts(const std::vector<ReloadTarget>& targets);
    void ReloadStages();
    void RebuildStageLevels();
    void RedrawValues(TrendKind first, TrendKind second);
    void HideTrend(int id);
    void StoreOrder();
    bool OpenAnalysisDb();
    void CloseAnalysisDb();

    AnalysisContext& m_context;
    std::filesystem::path m_tmpDir;
    std::function<void(const std::string&)> m_errorBox;
    std::unique_ptr<Curve::CKXContainer> m_navigator;
    std::unique_ptr<Curve::CKXContainer> m_trendArea;
    std::unique_ptr<Curve::CKXHandler> m_navigatorHandler;
    CTrendKXHandler m_handler;
    std::vector<SleepStageTypeRow> m_levels;
    std::vector<EpochEventCount> m_counts;
    std::vector<SysSettingRow> m_settings;
    TrendSpan m_span;
    bool m_hasTimes = false;
    int m_positionTrendId = -1;
    TrendPictureResult m_lastPictures;
};

} // namespace QEL::VY7::Analysis::Panes
