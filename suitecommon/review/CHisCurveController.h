#pragma once
// Shows a stored recording page by page in a history-mode curve container
// beside a hypnogram container: the review range, paging and jumps, loading
// samples from the recording (only the new tail when a page grows), auto-
// scroll, stages, analyses, and which curves hold which scored events in
// which colours (event display, channel binding, bad-data mode, reactions to
// rule changes).
//
// Positions are ms from the recording's device start (the containers' base);
// an epoch is 30000 ms; pages and epochs count from the review minimum.
// Epochs are 0-based here and 1-based in the databases (FrameIndex). The
// live flag is set while the recording still grows. Nothing is owned but the
// rules. UI thread only.

#include "studystore/entity/EventsLog.h"
#include "studystore/entity/TechnMarkerLog.h"
#include "suitecommon/review/CAnalysisRules.h"
#include "suitecommon/review/CCurveController.h"
#include "suitecommon/review/CIAnalysisRuleHandler.h"
#include "suitecommon/review/internal/CLoadRange.h"
#include "suitecommon/suitecommon_export.h"

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CVY7ChannelHistory;

namespace QEL::VY7::Buffer {
class CKXBuffer;
}

namespace QEL::VY7::Common {

class SUITECOMMON_EXPORT CHisCurveController : public CCurveController, public CIAnalysisRuleHandler {
public:
    using CKXBuffer = QEL::VY7::Buffer::CKXBuffer;
    using WaveSelectList = std::vector<Entity::CharacteristicWaveSelect>;

    static constexpr int kEpochMs = 30000;
    // A page loads its span plus this much beyond its end.
    static constexpr int kLoadMarginMs = 2000;
    // Auto-scroll loads at most three pages, and never more than an hour.
    static constexpr int kMaxScrollChunkMs = 3600000;
    static constexpr unsigned kBadDataType = 0x101;
    static constexpr int kLegChannel = 3856;

    // What the most recent load read and redrew (tools and tests).
    struct LoadRecord {
        int from = 0;
        int to = 0;
        // 1: only the tail of a growing page was read.
        int tail = 0;
        // Pixel columns of the strip redrawn; both 0 when the window was repainted or not drawn.
        int stripLeft = 0;
        int stripRight = 0;
        int count = 0; // loads so far
    };

    CHisCurveController();
    ~CHisCurveController() override;

    // Opening: builds the curves, stores the channel table, the stages, the
    // rules, the element attributes and the event bindings. Always 1.
    int Init(int live, CVY7ChannelHistory* channels, CKXContainer* signal, CKXContainer* hypnogram,
             CKXBuffer* recording, CKXBuffer* ventRecording);
    // Stage colours and levels of the hypnogram from the personal database; 0 when unreadable.
    int InitStage(CKXContainer* hypnogram);
    // Loads the rules of the current analysis database; always 1.
    int InitRules();
    // The protocol's channel definitions into the analysis database, replacing the rows
    // of the same channels (every open saves them); 0 (logged) on failure.
    int SaveSingleChannelInfoTable(CVY7Channel* channels);
    // Rows the channel set knows, stored with the set's K value.
    int SaveSingleChannelInfoTable(const std::vector<ChannelInfo>& rows);
    // A new analysis folder and database of the record; the name must be one
    // plain folder name inside the record folder. 0 (no analysis selected) otherwise.
    int CreateAnalysis(const std::string& name, unsigned model);
    int CreateDefaultAnalysis(unsigned model);
    int OpenAnalysis(const std::string& name);

    // Time and range.
    int SetReviewRange(int min, int max);
    int GetReviewMin() const { return m_reviewMin; }
    int GetReviewMax() const;
    double GetBaseTime() const;
    int GetOffsetTime(double date) const;
    double GetCurActualTime() const;
    double GetCurOffsetTime() const;
    int GetPageSpan() const;
    int GetCurPage() const;
    int GetCurEpoch() const;
    int GetTotalPage() const;
    int GetTotalEpoch() const;

    // Jumps; each ends in JumpToTime.
    void JumpToFirstPage();
    void JumpToPrePage();
    void JumpToNextPage();
    void JumpToPage(int page);
    void JumpToEpoch(int epoch);
    void JumpToLastPage();
    // 1 when the page was loaded; 0 when the position lies outside the review range.
    int JumpToTime(int ms);
    int JumpToTime(double date);
    int CanJumpToLastPage();

    // Loading. redraw 0 none, 1 strip, 2 full.
    void FillData(int start, int end, CKXCurve* curve, unsigned mode, unsigned redraw);
    int GetMinRange(int start, int end, int& from, int& to);

    // Auto-scroll. A step of 0 starts nothing.
    void StartAutoScroll(int period, int step);
    void AutoForward();
    void AutoBackward();
    void StopAutoScroll();
    int GetAutoScrollState() const;
    int AutoScrollRequireData(int direction, int& edge);
    virtual void OnAutoScrollStop(int direction, int reason);
    int GetScrollDirection() const { return m_scrollDirection; }

    // Span and display.
    void SetCurveSpan(int milliseconds) override;
    void SetMaxAndDelPoints(int spanMs, int scrolling);
    void OnViewFilterChange(CKXCurve* curve, const double* lowPass, const double* highPass, int notch,
                            int mains) override;
    void OnDispalyChange() override;
    // 10 x this width is what a page's points are reduced to; the primary
    // screen's available width unless set.
    void SetScreenWidth(int pixels);
    int GetScreenWidth() const { return m_screenWidth; }

    // Stages and lookups.
    void SetStage(int epoch, unsigned code);
    void SetStageCursor(int ms);
    int AddorUpdateSleepStageDB(int frameIndex, int stage);
    int HotKeySleepStage(const std::string& key, int& stage) const;
    int ListSelectEvent(int id);
    int ListSelectMarker(int id);

    // Event display, channel binding, bad-data mode and rule changes.
    void UpdateElementAttr() override;
    void UpdateCurveEvent();
    int BindResCurveEvent(int op);
    void SetVtltCurveEvent();
    int AddVtltFlowtoRuleResDB();
    void BadDataSelect(int on);
    int IsBadDataMode() const { return m_badDataMode; }
    void OnEventDisplayChange(unsigned code) override;
    void OnEventWaveSelectChange(unsigned code) override;

    // Editing commands of the curve menus. Every change to an event or a
    // marker reaches the curve and the change box only after its database
    // write succeeded; a refused write is logged and changes nothing.
    static constexpr unsigned ID_CURVE_DELETE_EVENT = 2245;
    static constexpr unsigned ID_CURVE_DELETE_MARKER = 3625;
    static constexpr unsigned ID_CURVE_ADD_USER_MARKER = 3626;
    static constexpr unsigned kMenuCommandBase = 1024;
    // The last MessageID a user-defined marker type may take.
    static constexpr int kLastUserMarkerMessageID = 4123;
    static constexpr int kLightsOn = 101;
    static constexpr int kLightsOff = 102;
    // The change box: kind 0 empty, 1 event, 2 marker; action 1 added,
    // 2 edited, 3 deleted, 4 selected.
    enum BoxKind { BoxEmpty = 0, BoxEvent = 1, BoxMarker = 2 };
    enum BoxAction { BoxAdded = 1, BoxEdited = 2, BoxDeleted = 3, BoxSelected = 4 };
    // Asks for the text of a new user marker type: 1 with the text, 0 cancelled.
    using MarkerTextAsker = std::function<int(std::string& text)>;

    void OnMenuEventChange(void* curve, void* event, unsigned command);
    void OnMenuLabelChange(void* label, int timeMs, unsigned command);
    void DeleteSelectedElement();
    int AddUserTechnicianMarker(int timeMs);
    // 1 when a marker of this sub-type may stand at this time (lights order).
    int CheckTechnicianAdd(int subType, int timeMs);
    int GetTechnicianMarkerDef();
    int GetEventSubTypeDef();
    int SetEventorMarkerChange(int kind, int action, void* record);
    int GetEventorMarkerChange(int& kind, int& action, void*& record) const;
    // The add-marker dialog by default; tests and tools answer instead.
    void SetMarkerTextAsker(MarkerTextAsker asker) { m_askMarkerText = std::move(asker); }
    // Gives the keyboard focus back to the signal container's listener window.
    void FocusListener() const;

    CAnalysisRules& GetRules() { return m_rules; }
    CKXBuffer* GetRecording() const { return m_recording; }
    CKXContainer* GetHypnogram() const { return m_hypnogram; }
    const LoadRecord& GetLastLoad() const { return m_lastLoad; }
    const CLoadRange& GetLoadedRange() const { return m_loaded; }
    int IsLive() const { return m_live; }

protected:
    int BindCurvesEvent(WaveSelectList& list, unsigned type);
    int SetCurvesEvent(WaveSelectList& list, unsigned type);
    int UpdateEventDisplay(const std::vector<Entity::EventTypetoSubType>& rows);
    int UpdateEventWave(WaveSelectList& list, unsigned code);
    int UpdateCharacterWave(WaveSelectList& list, unsigned code);

private:
    // Reads [from, to) into the container (curve null) or one curve.
    void Load(int from, int to, int tail, CKXCurve* curve, unsigned mode);
    // Redraws the strip from a little before `oldEnd` to `end`.
    void DrawStrip(int oldEnd, int end);
    void Repaint();
    int TotalPages(int unit) const;
    const int* StoredSeconds(int& count) const;
    CKXBuffer* OpenVentilator() const;
    std::vector<CKXCurve*> Curves() const;

    int AskMarkerText(std::string& text);

    CAnalysisRules m_rules;
    std::map<int, Entity::EventTypetoSubType> m_subTypeByMessage;
    std::map<int, Entity::TechnMarker> m_markerByMessage;
    int m_boxKind = BoxEmpty;
    int m_boxAction = 0;
    void* m_boxRecord = nullptr;
    Entity::EventsLog m_boxEvent;
    Entity::TechnMarkerLog m_boxMarker;
    MarkerTextAsker m_askMarkerText;
    CKXBuffer* m_recording = nullptr;
    int m_live = 0;
    int m_scrollDirection = 0;
    int m_reviewMin = INT_MIN;
    int m_reviewMax = INT_MAX;
    CLoadRange m_loaded;
    CKXContainer* m_hypnogram = nullptr;
    CKXBuffer* m_ventRecording = nullptr;
    int m_stoppedAtEnd = 0;
    std::map<unsigned, unsigned> m_savedEventTypes;
    int m_badDataMode = 0;
    CVY7ChannelHistory* m_history = nullptr;
    int m_screenWidth = 1920;
    LoadRecord m_lastLoad;
};

} // namespace QEL::VY7::Common
